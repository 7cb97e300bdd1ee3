/*
 * Checks the pattern help window through the QTextDocument its browser shows. FirstColumnCells
 * collects the first cell of each table row after the first, and Links collects each anchored
 * fragment's href in document order. The first test requires each tag template from the
 * generator's tables, and a few pattern-language pieces, to be such a cell, and each builtin list
 * name to appear somewhere in the text. The second pairs the links with
 * TPatternHelpWindow::Examples by position and checks that clicking one emits InsertLine with its
 * example, while other URLs emit nothing.
 */
#include "ui/PatternHelpWindow.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "QtTestSupport.h"
#include "generator/BuiltinLists.h"
#include "generator/PredefinedTags.h"
#include "generator/UniqueValues.h"
#include "generator/ValueTags.h"
#include "ui/QtText.h"

namespace {

// The text of the first cell of every row of every table in the document: what is written.
QStringList FirstColumnCells(QTextDocument& ADocument) {
  QStringList cells;
  // Only tables that are direct children of the root frame are visited; a table inside another
  // frame is not collected.
  for (QTextFrame* frame : ADocument.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    // Starting at 1 leaves each table's first row out of the list.
    for (int row = 1; row < table->rows(); ++row) {
      const QTextTableCell cell = table->cellAt(row, 0);
      QTextCursor from = cell.firstCursorPosition(), to = cell.lastCursorPosition();
      // Moving the start cursor to the cell's end with KeepAnchor selects the whole cell, so
      // selectedText returns its text.
      from.setPosition(to.position(), QTextCursor::KeepAnchor);
      cells += from.selectedText();
    }
  }
  return cells;
}

// Every link of the document, in order.
QStringList Links(QTextDocument& ADocument) {
  QStringList links;
  for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) links += it.fragment().charFormat().anchorHref();
  return links;
}

TEST(PatternHelpWindowTest, EveryTagTheEngineDefinesHasARowOfItsOwnTable) {
  TestApp();
  TPatternHelpWindow help;
  QTextDocument& document = *help.Browser()->document();
  const QStringList written = FirstColumnCells(document);
  // Stopping here keeps the tag checks below from all failing one by one when the document has no
  // tables.
  ASSERT_FALSE(written.isEmpty()) << "the items are laid out in tables";
  QStringList tags;
  for (rtl::StringView t : kPredefinedTagTemplates) tags += QS(rtl::String(t));
  for (rtl::StringView t : kValueTagTemplates) tags += QS(rtl::String(t));
  tags += QS(rtl::String(kUniqueTagTemplate));
  for (const QString& tag : tags) EXPECT_TRUE(written.contains(tag)) << tag.toStdString();
  const QString text = document.toPlainText();
  for (rtl::StringView name : kBuiltinListNames)
    EXPECT_TRUE(text.contains(QS(rtl::String(name)))) << QS(rtl::String(name)).toStdString();
  // The language's own pieces are rows too.
  for (const char* piece : {"[A-Z0-9_]", "(ab|cd|ef)", "x?"})
    EXPECT_TRUE(written.contains(QString::fromLatin1(piece))) << piece;
}

TEST(PatternHelpWindowTest, EachInsertLinkHandsOverItsExampleLine) {
  TestApp();
  TPatternHelpWindow help;
  EXPECT_FALSE(help.isModal());
  const QStringList links = Links(*help.Browser()->document());
  // The counts must match because the links and the examples are paired by position below.
  ASSERT_EQ(links.size(), TPatternHelpWindow::Examples().size());
  QSignalSpy inserted(&help, &TPatternHelpWindow::InsertLine);
  for (const QString& link : links) emit help.Browser()->anchorClicked(QUrl(link));
  ASSERT_EQ(inserted.size(), links.size());
  for (int i = 0; i < inserted.size(); ++i)
    EXPECT_EQ(inserted.at(i).at(0).toString(), TPatternHelpWindow::Examples().at(i));
  EXPECT_TRUE(TPatternHelpWindow::Examples().contains(QStringLiteral("Id=%%ROW%%")));
  // Anything else is no example.
  for (const char* other : {"example:999", "example:x", "https://example.com/", "example:-1"})
    help.ActivateLink(QUrl(QString::fromLatin1(other)));
  // The four URLs are an out-of-range number, a non-number, another scheme and a negative number;
  // none of them may emit InsertLine.
  EXPECT_EQ(inserted.size(), links.size());
}

}  // namespace
