/*
 * Drives the main window end to end through its widgets. Each test builds a window on a scratch
 * settings folder, sets inputs through the controls, runs Generate through GenerateAndWait, and
 * then reads the result views, the files written, the clipboard and the message boxes that
 * CloseNextBox or AnswerNextBox catch. Settings that survive are checked by closing or destroying
 * one window and building another on the same folder. Long runs are stopped by BreakWhenRunning,
 * whose timer acts from inside the event loop Generate waits in. Modal dialogs are handled through
 * WhenModal, which is armed before the click that opens them.
 */
#include "mainwindow/MainForm.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include "../ui/QtTestSupport.h"
#include "mainwindow/LivePreview.h"
#include "mainwindow/MainFormTestSupport.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/Version.h"
#include "run/OutputChoices.h"
#include "settings/StoredSettings.h"
#include "ui/ClickLabel.h"
#include "ui/DesktopLauncher.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/MultiInputBox.h"
#include "ui/PatternHelpWindow.h"
#include "ui/PreviewTable.h"
#include "ui/QtText.h"
#include "ui/ThemeColors.h"
#include "viewer/ViewCSVFileForm.h"

namespace {

// Short name for GenerateAndWait, used by every test below that clicks Generate and waits for the
// result.
void Generate(TMainForm& f) { GenerateAndWait(f); }

// The statements the SQL page shows, one per line as a text box would hold them.
QString SqlText(const TMainForm& f) {
  // Each SQLLines entry becomes one line, so the tests can compare the joined text with whole
  // expected scripts.
  QStringList lines;
  for (int i = 0; i < f.SQLLines().Count(); ++i) lines += QS(f.SQLLines()[i]);
  return lines.join(QLatin1Char('\n'));
}

// Splits the file's raw bytes on CRLF only, which is the default Windows line ending. A final CRLF
// ends the last line without adding an empty one, so a CRLF b CRLF gives two lines. A missing file
// gives no lines. Bytes stay as written, so lines compare with StringToUtf8.
std::vector<std::string> FileLines(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = all.str(), line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The scratch folder is both the settings folder and the place where Path puts output files, so
// tests can read qvrn.ini beside their outputs.
class MainFormTest : public TScratchSettingsTest {
 protected:
  std::unique_ptr<TMainForm> NewForm() { return ShownMainForm(); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  static void SetColumns(TMainForm& f, const QString& text) { f.ColumnsMemo->setPlainText(text); }
  // Reads the model's display text for a cell, as the view draws it.
  static QString Cell(TListViewEx* view, int row, int column) {
    return view->model()->data(view->model()->index(row, column)).toString();
  }
};

// Runs with no settings file in the scratch folder, so every box shows its built-in value and the
// run-only controls are hidden.
TEST_F(MainFormTest, StartWithoutSettingsFileShowsTheDesignedDefaults) {
  auto f = NewForm();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Quorvane ") + QLatin1String(kQuorvaneVersion) +
                                  QStringLiteral(" [x64]"));
  EXPECT_EQ(f->EditionLabel->text(), QStringLiteral("64-Bit Edition"));
  EXPECT_TRUE(f->CopyrightLabel->text().startsWith(QStringLiteral("Copyright \u00A9 2013-")));
  EXPECT_EQ(f->LinkLabel->text(), QStringLiteral("Quorvane on the web"));
  EXPECT_EQ(f->ColumnsMemo->toPlainText(), QStringLiteral("Column1=[0-9]{6}\nColumn2=[A-Z]{5,10}"));
  EXPECT_TRUE(f->MacroMemo->toPlainText().isEmpty());
  EXPECT_TRUE(f->RotateMemo->toPlainText().isEmpty());
  EXPECT_FALSE(f->RotateAsPatternsCheckBox->isChecked());
  EXPECT_EQ(f->RowsEdit->text(), QStringLiteral("1000"));
  EXPECT_EQ(f->DelimiterEdit->text(), QStringLiteral(","));
  EXPECT_TRUE(f->QuoteCheckBox->isChecked());
  EXPECT_EQ(f->QuoteEdit->text(), QStringLiteral("\""));
  EXPECT_TRUE(f->HeadersCheckBox->isChecked());
  EXPECT_TRUE(f->AliasSymbolCheckBox->isChecked());
  EXPECT_EQ(f->AliasSymbolComboBox->currentText(), QStringLiteral("@"));
  EXPECT_EQ(f->AliasSymbolComboBox->count(), 2);
  EXPECT_TRUE(f->PredefinedTagsCheckBox->isChecked());
  // Page 0 is Result List; page 1 is the file page and page 2 the SQL page, as the tab captions
  // checked in the next test show.
  EXPECT_EQ(f->ResultPages->currentIndex(), 0);
  EXPECT_EQ(f->GenerateButton->text(), QStringLiteral("&Generate List >>"));
  EXPECT_TRUE(f->OutputFileEdit->text().isEmpty());
  EXPECT_EQ(f->OutFileFormatComboBox->currentIndex(), 0);
  EXPECT_EQ(f->OutFileEndingsComboBox->currentIndex(), 0);
  EXPECT_TRUE(f->SQLTableNameEdit->text().isEmpty());
  EXPECT_FALSE(f->SQLEscapeNamesCheckBox->isChecked());
  EXPECT_EQ(f->SQLQuotesComboBox->currentIndex(), 0);
  // While the stored-set name box is empty, none of the three stored-set buttons can be used.
  EXPECT_FALSE(f->ColumnsSaveButton->isEnabled());
  EXPECT_FALSE(f->ColumnsLoadButton->isEnabled());
  EXPECT_FALSE(f->ColumnsDeleteButton->isEnabled());
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           f->BreakButton, f->RunProgressBar, f->ElapsedLabel, f->ElapsedTitleLabel,
           f->ProcessedLabel, f->ProcessedTitleLabel, f->FileCompletedLabel, f->FileWaitLabel,
           f->SQLCompletedLabel, f->SQLWaitLabel})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  EXPECT_FALSE(f->ResultView->isHidden());
  EXPECT_TRUE(f->ResultTextView->isHidden());
  EXPECT_EQ(f->ResultView->ColumnsCount(), 0);
  EXPECT_EQ(f->ResultLabel->text(), QStringLiteral("Result list (0):"));

  // The ten predefined tags, the seven value tags, %%UNIQUE%%, a %%LIST%% line per built-in
  // list, and a transformed reference.
  const QStringList templates = f->PredefinedTagsMemo->toPlainText().split(QLatin1Char('\n'));
  // The 25 lines are: ten predefined tags at 0 to 9, seven value tags at 10 to 16, %%UNIQUE%% at
  // 17, six %%LIST%% lines at 18 to 23, and the transformed reference at 24.
  ASSERT_EQ(templates.size(), 25);
  EXPECT_EQ(templates[0], QStringLiteral("%%=Name%%"));
  EXPECT_EQ(templates[9], QStringLiteral("%%FORMATDT:yyyy-mm-dd hh:nn:ss,Start,End%%"));
  EXPECT_EQ(
      templates.mid(10, 7),
      QStringList({QStringLiteral("%%NUM:Min,Max%%"), QStringLiteral("%%NULL:Percent%%"),
                   QStringLiteral("%%LIST:Name%%"), QStringLiteral("%%UUID%%"),
                   QStringLiteral("%%PICK:Value=Weight,...%%"),
                   QStringLiteral("%%REF:Table.Column%%"), QStringLiteral("%%PARENT:Column%%")}));
  EXPECT_EQ(templates[17], QStringLiteral("%%UNIQUE%%"));
  EXPECT_EQ(templates[18], QStringLiteral("%%LIST:first_names%%"));
  EXPECT_EQ(templates[23], QStringLiteral("%%LIST:companies%%"));
  EXPECT_EQ(templates[24], QStringLiteral("%%=Name:ascii:lower%%"));
  // Their explanations are in the help F1 opens, as the list's tooltip says.
  EXPECT_TRUE(f->PredefinedTagsMemo->toolTip().contains(QStringLiteral("F1")));
  EXPECT_TRUE(TPatternHelpWindow::HelpHtml().contains(QStringLiteral("%%=Name:lower%%")));
  EXPECT_TRUE(f->PredefinedTagsMemo->isReadOnly());
  EXPECT_TRUE(TPatternHelpWindow::HelpHtml().contains(QStringLiteral("%%UUID%%")));
  EXPECT_TRUE(f->PatternWarningsLabel->isHidden());

  // Control names.
  EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("GenerateButton")), f->GenerateButton);
  EXPECT_EQ(f->findChild<QPlainTextEdit*>(QStringLiteral("ColumnsMemo")), f->ColumnsMemo);
}

// The pages and drop-down lists show the captions users know, in their order, and each item
// stands for its value both ways.
TEST_F(MainFormTest, ChoiceListsShowTheirCaptionsAndStandForTheirValues) {
  auto f = NewForm();
  const auto items = [](QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts += box->itemText(i);
    return texts;
  };
  QStringList pages;
  for (int i = 0; i < f->ResultPages->count(); ++i) pages += f->ResultPages->tabText(i);
  EXPECT_EQ(pages, QStringList({QStringLiteral("Result List"), QStringLiteral("Result File"),
                                QStringLiteral("SQL Insert")}));
  EXPECT_EQ(items(f->OutFileFormatComboBox),
            QStringList({QStringLiteral("UTF-8 without BOM"), QStringLiteral("UTF-8")}));
  EXPECT_EQ(items(f->OutFileEndingsComboBox),
            QStringList({QStringLiteral("Windows"), QStringLiteral("Unix")}));
  EXPECT_EQ(items(f->OutFileRowsComboBox),
            QStringList({QStringLiteral("Delimited"), QStringLiteral("JSON Lines")}));
  EXPECT_EQ(items(f->SQLQuotesComboBox),
            QStringList({QStringLiteral("Double Quotes"), QStringLiteral("Backticks"),
                         QStringLiteral("Square Brackets")}));

  // Each case sets one value per choice list through WriteInputs and expects the shown captions;
  // ReadInputs must then give the same values back.
  struct Case {
    TOutFileFormat format;
    TLineEnds endings;
    TFileRows rows;
    TSQLQuoting quoting;
    QStringList shown;  // format, endings, rows, quoting
  };
  // The first case pairs JSON Lines with plain UTF8, which the window shows as "UTF-8 without
  // BOM"; TOutFileFormat::UTF8BOM is the one shown as "UTF-8".
  const Case cases[] = {
      // JSON Lines never with a byte-order mark.
      {TOutFileFormat::UTF8,
       TLineEnds::Unix,
       TFileRows::JSONLines,
       TSQLQuoting::SquareBrackets,
       {QStringLiteral("UTF-8 without BOM"), QStringLiteral("Unix"), QStringLiteral("JSON Lines"),
        QStringLiteral("Square Brackets")}},
      {TOutFileFormat::UTF8,
       TLineEnds::Windows,
       TFileRows::Delimited,
       TSQLQuoting::Backticks,
       {QStringLiteral("UTF-8 without BOM"), QStringLiteral("Windows"), QStringLiteral("Delimited"),
        QStringLiteral("Backticks")}},
      {TOutFileFormat::UTF8BOM,
       TLineEnds::Windows,
       TFileRows::Delimited,
       TSQLQuoting::DoubleQuotes,
       {QStringLiteral("UTF-8"), QStringLiteral("Windows"), QStringLiteral("Delimited"),
        QStringLiteral("Double Quotes")}},
  };
  for (const Case& c : cases) {
    TGenerateInputs in;
    in.OutFileFormat = c.format;
    in.OutFileEndings = c.endings;
    in.FileRows = c.rows;
    in.SQLEscapeNames = true;
    in.SQLQuotes = c.quoting;
    f->WriteInputs(in);
    EXPECT_EQ(
        QStringList({f->OutFileFormatComboBox->currentText(),
                     f->OutFileEndingsComboBox->currentText(),
                     f->OutFileRowsComboBox->currentText(), f->SQLQuotesComboBox->currentText()}),
        c.shown);
    const TGenerateInputs back = f->ReadInputs();
    EXPECT_EQ(back.OutFileFormat, c.format);
    EXPECT_EQ(back.OutFileEndings, c.endings);
    EXPECT_EQ(back.FileRows, c.rows);
    EXPECT_EQ(back.SQLQuotes, c.quoting);
  }
}

TEST_F(MainFormTest, PatternWarningsShowUnderTheColumnsWithoutBlockingGenerate) {
  auto f = NewForm();
  QLabel* label = f->PatternWarningsLabel;
  // The live preview has shown its rows and found its place.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !f->LivePreview->Busy() && !f->LivePreview->isHidden(); }, 5000));
  // Makes the layout take the preview's size now rather than on a later event, so columnsHeight is
  // final when it is read.
  f->LivePreview->updateGeometry();
  f->layout()->activate();
  QApplication::processEvents();
  const int columnsHeight = f->ColumnsMemo->height();
  // Both lines draw a warning: \d is not a digit class here, and + after a bracket is an ordinary
  // character.
  SetColumns(*f, QStringLiteral("Phone=\\d{3}\nCode=[A-Z]+"));
  // Shown a moment after the typing stops.
  EXPECT_TRUE(label->isHidden());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !label->isHidden(); }, 5000));
  EXPECT_EQ(label->text(), QStringLiteral("2 warnings (all in the tooltip). column Phone: \\d is a "
                                          "literal d here; use [0-9]"));
  EXPECT_EQ(label->toolTip(),
            QStringLiteral("column Phone: \\d is a literal d here; use [0-9]\n"
                           "column Code: + after \"[A-Z]\" is an ordinary character here; repeat "
                           "with a count, such as [A-Z]{1,10}"));
  // The label takes the bottom of the memo's room, beside the preview's switch.
  EXPECT_EQ(f->ColumnsMemo->height() + label->height(),
            columnsHeight + f->LivePreviewCheckBox->height());
  EXPECT_EQ(label->y(), f->LivePreviewCheckBox->y());
  EXPECT_LT(label->geometry().right(), f->LivePreviewCheckBox->x());
  EXPECT_LE(f->ColumnsMemo->geometry().bottom(), label->geometry().top());

  // Generate runs as typed.
  EXPECT_TRUE(f->GenerateButton->isEnabled());
  // Two rows give three preview lines, header included; \d{3} writes the letters ddd, quoted and
  // followed by the delimiter.
  f->RowsEdit->setText(QStringLiteral("2"));
  Generate(*f);
  ASSERT_EQ(f->PreviewLines().Count(), 3);
  EXPECT_EQ(f->PreviewLines()[1].substr(0, 6), u"\"ddd\",");

  // Other inputs count too: the SQL page with a semicolon between values.
  SetColumns(*f, QStringLiteral("Zip=[0-9]{5}"));
  f->DelimiterEdit->setText(QStringLiteral(";"));
  f->ResultPages->setCurrentIndex(pgSQL);
  f->UpdatePatternWarnings();
  EXPECT_FALSE(label->isHidden());
  EXPECT_TRUE(label->text().startsWith(QStringLiteral("delimiter: SQL statements join")));
  f->DelimiterEdit->setText(QStringLiteral(","));
  // Putting the comma back clears the warning after the delay, and the memo gets its full height
  // back.
  ASSERT_TRUE(QTest::qWaitFor([&] { return label->isHidden(); }, 5000));
  EXPECT_EQ(f->ColumnsMemo->height(), columnsHeight);
}

TEST_F(MainFormTest, ResizeGivesTheRoomToTheBoxesAndMovesTheBottomControls) {
  auto f = NewForm();
  // The live preview's room is looked at below, after the boxes' places without it.
  f->LivePreviewCheckBox->setChecked(false);
  // The file page is shown so that the width growth of OutputFileEdit can be measured.
  f->ResultPages->setCurrentIndex(1);
  f->resize(f->minimumSize());
  QApplication::processEvents();
  const QRect pages = f->ResultPages->geometry(), macros = f->MacroMemo->geometry(),
              predefinedTags = f->PredefinedTagsMemo->geometry(),
              rotate = f->RotateMemo->geometry(), close = f->CloseButton->geometry(),
              edition = f->EditionLabel->geometry(), regexp = f->ColumnsMemo->geometry(),
              list = f->ColumnsListBox->geometry(), rows = f->RowsEdit->geometry();
  const int outputWidth = f->OutputFileEdit->width();
  // Shrunk to its least size, the macro memo keeps a few lines.
  EXPECT_GE(f->MacroMemo->height(), 4 * f->MacroMemo->fontMetrics().lineSpacing());
  EXPECT_LT(f->MacroMemo->geometry().bottom(), f->RotateLinesLabel->geometry().top());

  f->resize(f->width() + 100, f->height() + 300);
  QApplication::processEvents();
  // The pages take all the new height, and share the new width with the inputs; the
  // options between them keep their place.
  const int pagesGrowth = f->ResultPages->width() - pages.width();
  const int inputsGrowth = f->ColumnsMemo->width() - regexp.width();
  // The pages move right by the inputs' growth and take all 300 extra pixels of height. For
  // example, 100 extra width split as 60 to the pages and 40 to the inputs puts the pages 40
  // pixels further right.
  EXPECT_EQ(f->ResultPages->geometry(), QRect(pages.x() + inputsGrowth, pages.y(),
                                              pages.width() + pagesGrowth, pages.height() + 300));
  EXPECT_GT(pagesGrowth, inputsGrowth);
  EXPECT_GT(inputsGrowth, 0);
  EXPECT_EQ(pagesGrowth + inputsGrowth, 100);
  // The options column keeps its width and only moves right by the inputs' growth.
  EXPECT_EQ(f->RowsEdit->geometry(), rows.translated(inputsGrowth, 0));
  EXPECT_EQ(f->OutputFileEdit->width(), outputWidth + pagesGrowth);
  // The columns memo and the macro memo share the new height alike, the stored sets take a
  // smaller part, the rotate lists move down unchanged.
  const int columnsGrowth = f->ColumnsMemo->height() - regexp.height();
  const int macroGrowth = f->MacroMemo->height() - macros.height();
  const int listGrowth = f->ColumnsListBox->height() - list.height();
  // Only the columns memo, the macro memo and the stored-set list share the 300 extra pixels;
  // everything below them, such as the rotate memo, only moves down.
  EXPECT_EQ(columnsGrowth + macroGrowth + listGrowth, 300);
  EXPECT_GT(listGrowth, 0);
  EXPECT_LT(listGrowth, columnsGrowth);
  EXPECT_EQ(f->ColumnsListBox->y(), list.y() + columnsGrowth);
  // Moved down by 300 and widened by the inputs' growth; its height does not change.
  EXPECT_EQ(f->RotateMemo->geometry(), rotate.adjusted(0, 300, inputsGrowth, 300));
  EXPECT_EQ(f->PredefinedTagsMemo->geometry(),
            predefinedTags.adjusted(inputsGrowth, 0, inputsGrowth, 300));
  // Close keeps to the bottom right corner, the edition to the bottom.
  EXPECT_EQ(f->CloseButton->geometry(), close.translated(100, 300));
  EXPECT_EQ(f->EditionLabel->geometry(), edition.translated(inputsGrowth, 300));
  // Once both are above their least, the two memos grow alike.
  {
    // Equal within one pixel, which allows for rounding when the extra height does not split
    // evenly.
    const int columnsBefore = f->ColumnsMemo->height(), macroBefore = f->MacroMemo->height();
    f->resize(f->width(), f->height() + 200);
    QApplication::processEvents();
    EXPECT_LE(
        std::abs(f->ColumnsMemo->height() - columnsBefore - (f->MacroMemo->height() - macroBefore)),
        1);
  }

  // The live preview stands below the columns box and above the stored sets. It takes the
  // first of the column's extra height, up to the height it asks for; where the column has
  // no room for its least height it is hidden and the boxes keep the room.
  f->resize(f->minimumSize());
  QApplication::processEvents();
  const QSize least = f->size();
  const QRect storedLabel = f->StoredColumnsLabel->geometry();
  f->LivePreviewCheckBox->setChecked(true);
  const int leastHeight = f->LivePreview->LeastHeight();
  int lastHeight = 0;
  bool wasHidden = false;
  // The steps lie on both sides of the preview's least height: none, half of it, just above it,
  // twice it, and far past it.
  for (const int grow : {0, leastHeight / 2, leastHeight + 20, 2 * leastHeight, 400}) {
    f->resize(least.width(), least.height() + grow);
    QApplication::processEvents();
    const QRect preview = f->LivePreview->geometry();
    EXPECT_EQ(f->ColumnsMemo->geometry().top(), regexp.top()) << grow;
    if (f->LivePreview->isVisible()) {
      EXPECT_GE(preview.height(), leastHeight) << grow;
      EXPECT_LE(preview.height(), f->LivePreview->PreferredHeight()) << grow;
      EXPECT_GE(preview.height(), lastHeight) << grow;  // a taller window, a taller preview
      lastHeight = preview.height();
      EXPECT_GT(preview.top(), f->ColumnsMemo->geometry().bottom()) << grow;
      EXPECT_LT(preview.bottom(), f->StoredColumnsLabel->geometry().top()) << grow;
    } else {
      wasHidden = true;
      // lastHeight is still 0 only if the preview was not visible at any smaller step, so once it
      // shows it stays shown as the window grows.
      EXPECT_EQ(lastHeight, 0) << grow;  // hidden only below the heights it shows at
      EXPECT_EQ(f->ColumnsMemo->geometry().top(), regexp.top()) << grow;
      EXPECT_LE(f->StoredColumnsLabel->y(), storedLabel.y() + grow) << grow;
    }
    EXPECT_EQ(f->size(), QSize(least.width(), least.height() + grow)) << grow;
    // At every step the macro memo keeps at least four lines and stays clear of the rotate label.
    EXPECT_GE(f->MacroMemo->height(), 4 * f->MacroMemo->fontMetrics().lineSpacing()) << grow;
    EXPECT_LT(f->MacroMemo->geometry().bottom(), f->RotateLinesLabel->geometry().top()) << grow;
  }
  // Too short at the window's least size, shown whole once the window is tall enough.
  EXPECT_TRUE(wasHidden);
  // At the largest step the preview has reached the height it asks for and grows no further.
  EXPECT_EQ(lastHeight, f->LivePreview->PreferredHeight());
  // Turned off, it gives its room back to the boxes.
  const int columnsHeight = f->ColumnsMemo->height();
  f->LivePreviewCheckBox->setChecked(false);
  QApplication::processEvents();
  EXPECT_FALSE(f->LivePreview->isVisible());
  // The columns memo takes back the height the preview had used.
  EXPECT_GT(f->ColumnsMemo->height(), columnsHeight);
}

TEST_F(MainFormTest, ListRunWithHeaderFillsTableAndLineView) {
  auto f = NewForm();
  f->RowsEdit->setText(QStringLiteral("3"));
  Generate(*f);
  // Four lines: the header plus three rows.
  ASSERT_EQ(f->PreviewLines().Count(), 4);
  EXPECT_EQ(f->PreviewLines()[0], u"\"Column1\",\"Column2\"");
  EXPECT_EQ(f->ResultView->ItemsCount(), 3);
  EXPECT_EQ(f->ResultTextView->ItemsCount(), 4);
  // Three table columns: the row-number column captioned #, then the two pattern columns.
  ASSERT_EQ(f->ResultView->ColumnsCount(), 3);
  EXPECT_EQ(QS(f->ResultView->ColumnCaption(0)), QStringLiteral("#"));
  EXPECT_EQ(QS(f->ResultView->ColumnCaption(1)), QStringLiteral("Column1"));
  EXPECT_EQ(QS(f->ResultView->ColumnCaption(2)), QStringLiteral("Column2"));
  // The row-number column gets the minimum width from the preview's size rules.
  EXPECT_EQ(f->ResultView->ColumnWidth(0), f->Preview().Sizes().MinWidth);
  EXPECT_EQ(Cell(f->ResultView, 0, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(f->ResultView, 2, 0), QStringLiteral("3"));
  // The table shows the values without their quotes; the line view the lines as written.
  const QString value = Cell(f->ResultView, 2, 1);
  // Column1 is [0-9]{6}, so the unquoted value has exactly six characters.
  EXPECT_EQ(value.size(), 6);
  EXPECT_EQ(Cell(f->ResultTextView, 3, 0), QS(f->PreviewLines()[3]));
  EXPECT_TRUE(Cell(f->ResultTextView, 3, 0)
                  .startsWith(QStringLiteral("\"") + value + QStringLiteral("\",")));
  EXPECT_EQ(Cell(f->ResultTextView, 0, 0), QStringLiteral("\"Column1\",\"Column2\""));
  EXPECT_EQ(f->ResultLabel->text(), QStringLiteral("Result list (3):"));  // rows, not the header
  EXPECT_TRUE(f->GenerateButton->isEnabled());
  EXPECT_TRUE(f->RunProgressBar->isHidden());
  for (const int width : f->PreviewColumnWidths()) {
    EXPECT_GE(width, f->Preview().Sizes().MinWidth);
    EXPECT_LE(width, f->Preview().Sizes().MaxWidth);
  }

  // Tab 1 of the result tabs swaps the table for the line view in the same place.
  f->ResultTabSet->setCurrentIndex(1);
  EXPECT_TRUE(f->ResultView->isHidden());
  EXPECT_FALSE(f->ResultTextView->isHidden());
}

TEST_F(MainFormTest, ListRunWithoutHeaderStillHasColumnCaptions) {
  auto f = NewForm();
  f->RowsEdit->setText(QStringLiteral("3"));
  f->HeadersCheckBox->setChecked(false);
  // x{400} gives a 400-character value, wider than any column may be; [ab] gives a one-character
  // value; and the @ prefix keeps Hidden out of both the output and the table.
  SetColumns(*f, QStringLiteral("Wide=x{400}\nTiny=[ab]\n@Hidden=[0-9]"));
  Generate(*f);
  EXPECT_EQ(f->PreviewLines().Count(), 3);
  EXPECT_EQ(f->ResultView->ItemsCount(), 3);
  EXPECT_EQ(f->ResultTextView->ItemsCount(), 3);
  ASSERT_EQ(f->ResultView->ColumnsCount(), 3);
  EXPECT_EQ(QS(f->ResultView->ColumnCaption(1)), QStringLiteral("Wide"));
  EXPECT_EQ(QS(f->ResultView->ColumnCaption(2)), QStringLiteral("Tiny"));
  // PreviewColumnWidths counts pattern columns only, so index 0 is Wide and index 1 is Tiny.
  EXPECT_EQ(f->PreviewColumnWidths().at(0), f->Preview().Sizes().MaxWidth);  // capped
  EXPECT_EQ(f->PreviewColumnWidths().at(1), f->Preview().Sizes().MinWidth);  // never below
  EXPECT_EQ(f->ResultLabel->text(), QStringLiteral("Result list (3):"));
  EXPECT_EQ(Cell(f->ResultView, 0, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(f->ResultView, 0, 1), QString(400, QLatin1Char('x')));
}

// A NULL shows as a greyed "NULL" in the table; the line written and a copy of the row keep the
// empty field. Empty text is no NULL.
TEST_F(MainFormTest, NullValuesShowGreyedInTheListAndCopyAsEmptyFields) {
  auto f = NewForm();
  f->RowsEdit->setText(QStringLiteral("2"));
  // %%NULL:100%% makes every Phone value NULL; x{0} makes Empty an empty string, which must not be
  // shown as NULL.
  SetColumns(*f, QStringLiteral("Name=abc\nPhone=%%NULL:100%%[0-9]{3}\nEmpty=x{0}"));
  Generate(*f);
  ASSERT_EQ(f->ResultView->ItemsCount(), 2);
  const auto foreground = [&f](int column) {
    return f->ResultView->model()->data(f->ResultView->model()->index(0, column),
                                        Qt::ForegroundRole);
  };
  EXPECT_EQ(Cell(f->ResultView, 0, 1), QStringLiteral("abc"));
  EXPECT_EQ(Cell(f->ResultView, 0, 2), QStringLiteral("NULL"));
  // The NULL text takes the palette's disabled text colour, while real values keep the default
  // foreground.
  EXPECT_EQ(foreground(2).value<QBrush>().color(),
            f->ResultView->palette().color(QPalette::Disabled, QPalette::Text));
  EXPECT_NE(foreground(2), foreground(1));
  EXPECT_EQ(Cell(f->ResultView, 0, 3), QString());  // empty text, not NULL
  EXPECT_EQ(foreground(3), foreground(1));

  f->ResultView->selectionModel()->select(f->ResultView->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(f->ResultView, Qt::Key_C, Qt::ControlModifier);
  // The copied line is written as the file would be: abc in quotes, an unquoted empty field for
  // the NULL, two quotes for the empty string, then CRLF.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\"abc\",,\"\"\r\n"));

  // Without quoted columns a NULL and empty text are the same empty field: no NULL is shown.
  f->QuoteCheckBox->setChecked(false);
  Generate(*f);
  EXPECT_EQ(Cell(f->ResultView, 0, 2), QString());
  EXPECT_FALSE(foreground(2).isValid());
}

TEST_F(MainFormTest, FileRunWritesTheFileAndReportsTheRows) {
  auto f = NewForm();
  // Page 1 is the file page, and its Generate caption says File.
  f->ResultPages->setCurrentIndex(1);
  EXPECT_EQ(f->GenerateButton->text(), QStringLiteral("&Generate File >>"));
  f->OutputFileEdit->setText(Path("out.csv"));
  f->RowsEdit->setText(QStringLiteral("5"));
  // ^t is entered for a tab, as the tab-separated lines below show.
  f->DelimiterEdit->setText(QStringLiteral("^t"));
  Generate(*f);
  EXPECT_FALSE(f->FileCompletedLabel->isHidden());
  EXPECT_TRUE(f->FileWaitLabel->isHidden());
  // The completion text counts the rows written, not the header.
  EXPECT_EQ(f->FileCompletedLabel->text(), QStringLiteral("Completed. 5 rows generated."));
  const auto lines = FileLines(Path("out.csv"));
  // Six lines: the header plus five rows, split on CRLF by FileLines.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\"Column1\"\t\"Column2\"");
  const QRegularExpression row(QStringLiteral("^\"[0-9]{6}\"\t\"[A-Z]{5,10}\"$"));
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_TRUE(row.match(QString::fromStdString(lines[i])).hasMatch()) << lines[i];
}

TEST_F(MainFormTest, SqlRunShowsTheStatements) {
  auto f = NewForm();
  // On the SQL page Generate keeps the List caption, as on page 0.
  f->ResultPages->setCurrentIndex(2);
  EXPECT_EQ(f->GenerateButton->text(), QStringLiteral("&Generate List >>"));
  f->SQLTableNameEdit->setText(QStringLiteral("dbo.T"));
  f->SQLEscapeNamesCheckBox->setChecked(true);
  // Quote index 2 is Square Brackets, so with escaping on, the dotted name dbo.T becomes [dbo].[T]
  // and each column name is bracketed.
  f->SQLQuotesComboBox->setCurrentIndex(2);
  f->RowsEdit->setText(QStringLiteral("3"));
  Generate(*f);
  const QStringList lines = SqlText(*f).split(QLatin1Char('\n'));
  // This page has no header, so three rows give three statements.
  ASSERT_EQ(lines.size(), 3);
  // The page shows the statements as stored, one per row.
  ASSERT_EQ(f->SQLMemo->ItemsCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Cell(f->SQLMemo, i, 0), lines[i]);
  for (const QString& line : lines) {
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("INSERT INTO [dbo].[T] ([Column1],[Column2]) VALUES (N'")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("');"))) << line.toStdString();
  }
  EXPECT_FALSE(f->SQLCompletedLabel->isHidden());
  EXPECT_TRUE(f->SQLWaitLabel->isHidden());
  // The count is of statements; with one row per statement it equals the rows.
  EXPECT_EQ(f->SQLCompletedLabel->text(), QStringLiteral("3 SQL statements generated."));
}

TEST_F(MainFormTest, JsonLinesAndTheSqlChoicesAreRunAndSurviveANewWindow) {
  {
    auto f = NewForm();
    // Defaults: delimited text, one row per INSERT, no CREATE TABLE, no transaction.
    EXPECT_EQ(f->OutFileRowsComboBox->currentText(), QStringLiteral("Delimited"));
    EXPECT_EQ(f->SQLBatchRowsSpinBox->value(), 1);
    EXPECT_FALSE(f->SQLCreateTableCheckBox->isChecked() || f->SQLTransactionCheckBox->isChecked());
    // %%ROW%% is written to JSON as a bare number, and the quotes in q are escaped inside a JSON
    // string.
    SetColumns(*f, QStringLiteral("id=%%ROW%%\nq=say \"hi\""));
    f->RowsEdit->setText(QStringLiteral("3"));

    f->ResultPages->setCurrentIndex(1);
    f->OutputFileEdit->setText(Path("out.jsonl"));
    f->OutFileRowsComboBox->setCurrentIndex(1);
    Generate(*f);
    EXPECT_EQ(f->FileCompletedLabel->text(), QStringLiteral("Completed. 3 rows generated."));
    EXPECT_EQ(FileLines(Path("out.jsonl")),
              (std::vector<std::string>{"{\"id\":1,\"q\":\"say \\\"hi\\\"\"}",
                                        "{\"id\":2,\"q\":\"say \\\"hi\\\"\"}",
                                        "{\"id\":3,\"q\":\"say \\\"hi\\\"\"}"}));
    // With a byte-order mark chosen: refused, the file left alone.
    f->OutFileFormatComboBox->setCurrentIndex(1);
    TBoxSeen seen;
    CloseNextBox(seen);
    Generate(*f);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(
        seen.text,
        QStringLiteral(
            "JSON Lines are written without a byte-order mark: choose \"UTF-8 without BOM\"."));
    EXPECT_EQ(FileLines(Path("out.jsonl")).size(), 3u);
    f->OutFileFormatComboBox->setCurrentIndex(0);

    f->ResultPages->setCurrentIndex(2);
    f->SQLTableNameEdit->setText(QStringLiteral("t"));
    f->SQLCreateTableCheckBox->setChecked(true);
    f->SQLTransactionCheckBox->setChecked(true);
    // Two rows per INSERT over three rows gives two statements, one of two rows and one of one,
    // wrapped by CREATE TABLE, BEGIN and COMMIT.
    f->SQLBatchRowsSpinBox->setValue(2);
    Generate(*f);
    EXPECT_EQ(
        SqlText(*f),
        QStringLiteral("CREATE TABLE IF NOT EXISTS t (id BIGINT, q TEXT);\nBEGIN;\n"
                       "INSERT INTO t (id,q) VALUES ('1','say \"hi\"'),\n('2','say \"hi\"');\n"
                       "INSERT INTO t (id,q) VALUES ('3','say \"hi\"');\nCOMMIT;"));
    EXPECT_EQ(f->SQLCompletedLabel->text(),
              QStringLiteral("3 rows generated in 2 INSERT statements."));
    // Closing saves the JSON and SQL choices, which the second window reads back from the same
    // folder.
    f->close();
  }
  auto g = NewForm();
  EXPECT_EQ(g->OutFileRowsComboBox->currentIndex(), 1);
  EXPECT_TRUE(g->SQLCreateTableCheckBox->isChecked());
  EXPECT_TRUE(g->SQLTransactionCheckBox->isChecked());
  EXPECT_EQ(g->SQLBatchRowsSpinBox->value(), 2);
}

TEST_F(MainFormTest, RefusedInputsShowTheirMessages) {
  auto f = NewForm();
  // Each case sets the page, rows, table name and file name, then expects one message box with the
  // given icon, title and text.
  struct Case {
    int page;
    const char* rows;
    const char* table;
    const char* file;
    QMessageBox::Icon icon;
    QString title;
    QString text;
  } cases[] = {
      {2, "10", "", "", QMessageBox::Warning, QStringLiteral("Generate List"),
       QStringLiteral("Please, enter SQL Table Name.")},
      {1, "10", "", "", QMessageBox::Warning, QStringLiteral("Generate List"),
       QStringLiteral("Please, enter Output File Name.")},
      // The row count is checked first.
      {1, "12a", "", "", QMessageBox::Critical, QStringLiteral("Quorvane"),
       QStringLiteral("'12a' is not a valid integer value")},
  };
  for (const Case& c : cases) {
    f->ResultPages->setCurrentIndex(c.page);
    f->RowsEdit->setText(QString::fromLatin1(c.rows));
    f->SQLTableNameEdit->setText(QString::fromLatin1(c.table));
    f->OutputFileEdit->setText(QString::fromLatin1(c.file));
    TBoxSeen seen;
    CloseNextBox(seen);
    Generate(*f);
    ASSERT_TRUE(seen.shown) << c.text.toStdString();
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.icon, c.icon);
    // After each refusal the window is idle again: Generate is enabled, and no waiting text,
    // completion text or Break is shown.
    EXPECT_TRUE(f->GenerateButton->isEnabled());
    EXPECT_TRUE(f->FileWaitLabel->isHidden());
    EXPECT_TRUE(f->SQLWaitLabel->isHidden());
    EXPECT_TRUE(f->FileCompletedLabel->isHidden());
    EXPECT_TRUE(f->BreakButton->isHidden());
  }
  EXPECT_FALSE(QFile::exists(Path("10")));
}

TEST_F(MainFormTest, RowsThatWillNotFitInMemoryAreRefusedOrStoppedWithAMessage) {
  auto f = NewForm();
  f->SQLTableNameEdit->setText(QStringLiteral("t"));
  EXPECT_GT(f->MemoryBudget(), 0);       // four fifths of what the system has available
  // 3 << 29 is 1,610,612,736 bytes, a budget the cases below go past.
  f->SetMemoryBudget(int64_t{3} << 29);  // 1.5 GB
  // The first two cases get a Warning that states what 300,000,000 rows need at least. The third
  // asks for 20,000,000 values of 200 letters, which is 4,000,000,000 characters, and gets a
  // Critical box saying they do not fit.
  struct Case {
    int page;
    const char* rows;
    const char* column;
    QMessageBox::Icon icon;
    const char* says;
  } cases[] = {
      {pgList, "300000000", "a=[0-9]{6}", QMessageBox::Warning, "300000000 rows need at least"},
      {pgSQL, "300000000", "a=[0-9]{6}", QMessageBox::Warning, "300000000 rows need at least"},
      {pgList, "20000000", "a=[a-z]{200}", QMessageBox::Critical, "do not fit in memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    f->ResultPages->setCurrentIndex(c.page);
    f->RowsEdit->setText(QString::fromLatin1(c.rows));
    SetColumns(*f, QString::fromLatin1(c.column));
    TBoxSeen seen;
    CloseNextBox(seen);
    Generate(*f);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_TRUE(seen.text.contains(QString::fromLatin1(c.says))) << seen.text.toStdString();
    EXPECT_TRUE(f->GenerateButton->isEnabled());
    // In every case, far fewer than 1,000,000 lines are left in the list and SQL stores.
    EXPECT_LT(f->PreviewLines().Count() + f->SQLLines().Count(), 1000000);
  }
}

TEST_F(MainFormTest, WriteErrorInTheWorkerIsReportedWithTheRowsWritten) {
  // On Linux every write to /dev/full fails for lack of space, so the worker's write-error path is
  // taken.
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(QStringLiteral("/dev/full"));
  f->RowsEdit->setText(QStringLiteral("200000"));
  TBoxSeen seen;
  CloseNextBox(seen);
  Generate(*f);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(seen.text.contains(QStringLiteral("/dev/full"))) << seen.text.toStdString();
  // The message names the output path and how many rows were written before the failure.
  EXPECT_TRUE(seen.text.contains(QStringLiteral("rows were written"))) << seen.text.toStdString();
  EXPECT_TRUE(f->FileCompletedLabel->isHidden());
  EXPECT_TRUE(f->GenerateButton->isEnabled());
}

TEST_F(MainFormTest, MacroTagsGrowingPastTheValueCapAreRefusedAndNothingIsWritten) {
  auto f = NewForm();
  QString macros = QStringLiteral("<T0>=ab\n");
  // Each tag doubles the one before it: <T0> has two characters and <T24> has 2 × 2^24 =
  // 33,554,432. The refusal names one of the <T...> tags, and out.csv is never created.
  for (int i = 1; i <= 24; ++i) macros += QStringLiteral("<T%1>=<T%2><T%2>\n").arg(i).arg(i - 1);
  f->MacroMemo->setPlainText(macros);
  f->ColumnsMemo->setPlainText(QStringLiteral("a=<T24>"));
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("out.csv"));
  TBoxSeen seen;
  CloseNextBox(seen);
  Generate(*f);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(seen.text.contains(QStringLiteral("macro tag <T"))) << seen.text.toStdString();
  EXPECT_FALSE(QFile::exists(Path("out.csv")));
  EXPECT_TRUE(f->GenerateButton->isEnabled());
}

// Clicks Break once the worker has written some rows.
void BreakWhenRunning(TMainForm& f, std::function<void()> action) {
  // The timer belongs to the window and checks every 5 ms. Once the progress reaches 1000 rows it
  // stops itself and calls the action. It must be armed before Generate, because its timeout fires
  // inside the event loop that GenerateAndWait runs.
  auto* timer = new QTimer(&f);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, &f, action] {
    if (f.Progress().Position() < 1000) return;
    timer->stop();
    action();
  });
  timer->start();
}

TEST_F(MainFormTest, BreakStopsALongFileRunAfterACompleteRow) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("long.csv"));
  // 2,000,000,000 rows cannot finish during the test, so the run always ends by Break.
  f->RowsEdit->setText(QStringLiteral("2000000000"));
  bool pageRefused = false;
  bool breakVisible = false;
  QString counterSeen;
  // Wait for the display's first refresh during the run (about a second in).
  auto* ticked = new QTimer(f.get());
  ticked->setInterval(20);
  QObject::connect(ticked, &QTimer::timeout, [&, ticked] {
    // Until the first refresh the label still reads 0.
    if (f->ProcessedLabel->text() == QStringLiteral("0")) return;
    ticked->stop();
    counterSeen = f->ProcessedLabel->text();
  });
  ticked->start();
  BreakWhenRunning(*f, [&] {
    while (counterSeen.isEmpty()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    breakVisible = !f->BreakButton->isHidden() && f->BreakButton->isEnabled();
    // Page changes are refused while the run lasts.
    QTabBar* tabs = f->ResultPages->tabBar();
    // A click on the SQL tab during the run must leave page 1 as the current page.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    pageRefused = f->ResultPages->currentIndex() == 1;
    QTest::mouseClick(f->BreakButton, Qt::LeftButton);
  });
  Generate(*f);
  EXPECT_TRUE(breakVisible);
  EXPECT_TRUE(pageRefused);
  EXPECT_GT(counterSeen.toLongLong(), 0);  // the row counter ticked while the rows were written
  const int64_t rows = f->Progress().Position();
  // At least the 1000 rows the Break timer waited for, and fewer than were asked for.
  EXPECT_GE(rows, 1000);
  EXPECT_LT(rows, 2000000000);
  EXPECT_EQ(f->FileCompletedLabel->text(),
            QStringLiteral("Completed. %1 rows generated.").arg(rows));
  const auto lines = FileLines(Path("long.csv"));
  // The file holds the header plus exactly the counted rows, and its last line starts and ends
  // with a quote, so Break stopped the run after a complete row.
  EXPECT_EQ(static_cast<int64_t>(lines.size()), rows + 1);
  EXPECT_EQ(lines.back().front(), '"');
  EXPECT_EQ(lines.back().back(), '"');
  // After the run the page can change again.
  QTabBar* tabs = f->ResultPages->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
  EXPECT_EQ(f->ResultPages->currentIndex(), 2);
}

TEST_F(MainFormTest, ClosingDuringARunBreaksItAndClosesAfterwards) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("closing.csv"));
  f->RowsEdit->setText(QStringLiteral("2000000000"));
  bool stayedOpen = false;
  // close() during the run must leave the window open until the worker has ended.
  BreakWhenRunning(*f, [&] {
    f->close();
    stayedOpen = f->isVisible();
  });
  Generate(*f);
  EXPECT_TRUE(stayedOpen);  // the close waited for the worker
  // The waiting close is carried out from the event loop once the run is over.
  QApplication::processEvents();
  EXPECT_FALSE(f->isVisible());
  const int64_t rows = f->Progress().Position();
  f.reset();  // saves the settings
  // The file holds the header plus every row counted before the close.
  EXPECT_EQ(static_cast<int64_t>(FileLines(Path("closing.csv")).size()), rows + 1);
  auto again = NewForm();
  // The destroyed window saved the output path, and the new one reads it.
  EXPECT_EQ(again->OutputFileEdit->text(), Path("closing.csv"));
}

TEST_F(MainFormTest, SettingsSurviveCloseAndNewWindow) {
  {
    auto f = NewForm();
    // The empty line between a=1 and b is dropped on save, "0012" is stored as 12, and an empty
    // delimiter is not stored, so the new window shows the default comma.
    SetColumns(*f, QStringLiteral("a=1\n\nb=[x-z]{2}"));
    f->MacroMemo->setPlainText(QStringLiteral("TAG=[0-9]"));
    f->RowsEdit->setText(QStringLiteral("0012"));
    f->DelimiterEdit->setText(QString());
    f->QuoteCheckBox->setChecked(false);
    f->HeadersCheckBox->setChecked(false);
    f->AliasSymbolComboBox->setEditText(QStringLiteral("#"));
    f->ResultPages->setCurrentIndex(2);
    f->OutFileFormatComboBox->setCurrentIndex(1);
    f->OutFileEndingsComboBox->setCurrentIndex(1);
    f->SQLTableNameEdit->setText(QStringLiteral("people"));
    f->SQLQuotesComboBox->setCurrentIndex(1);
    f->RotateAsPatternsCheckBox->setChecked(true);
    f->close();
  }
  auto g = NewForm();
  EXPECT_EQ(g->ColumnsMemo->toPlainText(), QStringLiteral("a=1\nb=[x-z]{2}"));
  EXPECT_EQ(g->MacroMemo->toPlainText(), QStringLiteral("TAG=[0-9]"));
  EXPECT_EQ(g->RowsEdit->text(), QStringLiteral("12"));
  EXPECT_EQ(g->DelimiterEdit->text(), QStringLiteral(","));  // empty is not stored
  EXPECT_FALSE(g->QuoteCheckBox->isChecked());
  EXPECT_FALSE(g->HeadersCheckBox->isChecked());
  EXPECT_EQ(g->AliasSymbolComboBox->currentText(), QStringLiteral("#"));
  EXPECT_EQ(g->ResultPages->currentIndex(), 2);
  EXPECT_EQ(g->GenerateButton->text(), QStringLiteral("&Generate List >>"));
  EXPECT_EQ(g->OutFileFormatComboBox->currentIndex(), 1);
  EXPECT_EQ(g->OutFileEndingsComboBox->currentIndex(), 1);
  EXPECT_EQ(g->SQLTableNameEdit->text(), QStringLiteral("people"));
  EXPECT_EQ(g->SQLQuotesComboBox->currentIndex(), 1);
  EXPECT_TRUE(g->RotateAsPatternsCheckBox->isChecked());
}

TEST_F(MainFormTest, GenerateSavesTheSettingsFirst) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(1);
  f->RowsEdit->setText(QStringLiteral("77"));
  TBoxSeen seen;
  CloseNextBox(seen);  // no output file: refused, but saved before
  Generate(*f);
  ASSERT_TRUE(seen.shown);
  rtl::TStringList saved;
  // The refusal comes after the save, so qvrn.ini already holds Rows 77 and Mode 1 for the file
  // page.
  saved.LoadFromFile(RS(Path("qvrn.ini")));
  EXPECT_EQ(saved.Values(u"Rows"), u"77");
  EXPECT_EQ(saved.Values(u"Mode"), u"1");
}

TEST_F(MainFormTest, StoredColumnSetsAreSavedLoadedAndDeleted) {
  {
    auto f = NewForm();
    EXPECT_FALSE(f->ColumnsSaveButton->isEnabled());
    f->ColumnsNameEdit->setText(QStringLiteral("ABC"));
    // Any non-empty name enables all three stored-set buttons, whether or not a set with that name
    // exists.
    EXPECT_TRUE(f->ColumnsSaveButton->isEnabled());
    EXPECT_TRUE(f->ColumnsLoadButton->isEnabled());
    EXPECT_TRUE(f->ColumnsDeleteButton->isEnabled());
    SetColumns(*f, QStringLiteral("x=1\n\ny=2"));
    f->ColumnsSaveButton->click();
    EXPECT_EQ(f->ColumnsListBox->model()->rowCount(), 1);
    // Another case of the same name overwrites the set; its name stays as first given.
    f->ColumnsNameEdit->setText(QStringLiteral("abc"));
    SetColumns(*f, QStringLiteral("x=1\n\ny=3"));
    f->ColumnsSaveButton->click();
    ASSERT_EQ(f->StoredColumnsList().Count(), 1);
    EXPECT_EQ(f->StoredColumnsList().GetSettings(0).Name(), u"ABC");
    EXPECT_EQ(f->StoredColumnsList().GetSettings(0).Settings().Count(), 3);
    f->ColumnsNameEdit->setText(QStringLiteral("Other"));
    SetColumns(*f, QStringLiteral("o=[a-z]"));
    f->ColumnsSaveButton->click();
    EXPECT_EQ(f->ColumnsListBox->model()->rowCount(), 2);
    EXPECT_EQ(f->ColumnsListBox->model()->data(f->ColumnsListBox->model()->index(1, 0)).toString(),
              QStringLiteral("Other"));
  }
  auto g = NewForm();
  ASSERT_EQ(g->StoredColumnsList().Count(), 2);
  EXPECT_EQ(g->ColumnsListBox->model()->rowCount(), 2);
  // Clicking a name puts it into the name box; Load replaces the whole memo.
  const QModelIndex first = g->ColumnsListBox->model()->index(0, 0);
  // Clicking a row of the list copies its name into the name box.
  QTest::mouseClick(g->ColumnsListBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                    g->ColumnsListBox->visualRect(first).center());
  EXPECT_EQ(g->ColumnsNameEdit->text(), QStringLiteral("ABC"));
  g->ColumnsLoadButton->click();
  EXPECT_EQ(g->ColumnsMemo->toPlainText(), QStringLiteral("x=1\ny=3"));  // empty line not stored

  // Delete asks first; No keeps the set.
  TBoxSeen asked;
  // AnswerNextBox answers the confirmation before it blocks; No leaves both sets stored.
  AnswerNextBox(asked, QMessageBox::No);
  g->ColumnsDeleteButton->click();
  ASSERT_TRUE(asked.shown);
  EXPECT_EQ(asked.icon, QMessageBox::Question);
  EXPECT_EQ(asked.title, QStringLiteral("Delete Settings"));
  EXPECT_EQ(asked.text, QStringLiteral("Delete the stored columns \"ABC\"?"));
  EXPECT_EQ(g->StoredColumnsList().Count(), 2);
  TBoxSeen confirmed;
  AnswerNextBox(confirmed, QMessageBox::Yes);
  g->ColumnsDeleteButton->click();
  ASSERT_TRUE(confirmed.shown);
  EXPECT_EQ(g->StoredColumnsList().Count(), 1);
  EXPECT_EQ(g->ColumnsListBox->model()->rowCount(), 1);
  // After a delete the name box keeps the deleted name, so Load and Delete below look it up and
  // find nothing.
  EXPECT_EQ(g->ColumnsNameEdit->text(), QStringLiteral("ABC"));

  for (QPushButton* button : {g->ColumnsLoadButton, g->ColumnsDeleteButton}) {
    TBoxSeen seen;
    CloseNextBox(seen);
    button->click();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, button == g->ColumnsLoadButton ? QStringLiteral("Load Settings")
                                                         : QStringLiteral("Delete Settings"));
    // A name that no set has gives the same not-found warning from Load and from Delete, each with
    // its own title.
    EXPECT_EQ(seen.text, QStringLiteral("Settings \"ABC\" not found"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
  }
  EXPECT_EQ(g->ColumnsMemo->toPlainText(), QStringLiteral("x=1\ny=3"));
  // An empty name box disables Save again.
  g->ColumnsNameEdit->clear();
  EXPECT_FALSE(g->ColumnsSaveButton->isEnabled());
}

TEST_F(MainFormTest, TwoWindowsOnOneSettingsFolderKeepEachOthersColumnSets) {
  auto a = NewForm();
  auto b = NewForm();
  a->ColumnsNameEdit->setText(QStringLiteral("FromA"));
  // Window a writes FromA, and its settings on reset, after window b has already loaded the
  // folder.
  SetColumns(*a, QStringLiteral("a=1"));
  a->ColumnsSaveButton->click();
  a.reset();  // saves
  b->ColumnsNameEdit->setText(QStringLiteral("FromB"));
  SetColumns(*b, QStringLiteral("b=2"));
  b->ColumnsSaveButton->click();
  // Generate saves first: B's list now shows A's set too.
  TBoxSeen seen;
  CloseNextBox(seen);
  // A rows text of x is refused after the save step, so the run stops but the merged list stays.
  b->RowsEdit->setText(QStringLiteral("x"));  // refused after the save
  Generate(*b);
  EXPECT_EQ(b->ColumnsListBox->model()->rowCount(), 2);
  b.reset();
  auto c = NewForm();
  ASSERT_EQ(c->StoredColumnsList().Count(), 2);
  // Sets are kept in the order they were saved.
  EXPECT_EQ(c->StoredColumnsList().GetSettings(0).Name(), u"FromA");
  EXPECT_EQ(c->StoredColumnsList().GetSettings(1).Name(), u"FromB");
  // Stored set lines end in CRLF, so the single line a=1 reads back with CRLF after it.
  EXPECT_EQ(c->StoredColumnsList().GetSettings(0).Settings().Text(), u"a=1\r\n");
}

TEST_F(MainFormTest, CopyPutsTheSelectedLinesOnTheClipboard) {
  auto f = NewForm();
  f->RowsEdit->setText(QStringLiteral("6"));
  Generate(*f);
  const auto& lines = f->PreviewLines();
  ASSERT_EQ(lines.Count(), 7);
  const QString expected = QS(lines[2] + u"\r\n" + lines[5] + u"\r\n");

  f->ResultView->clearSelection();
  f->ResultView->selectionModel()->select(f->ResultView->model()->index(1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  f->ResultView->selectionModel()->select(f->ResultView->model()->index(4, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(f->ResultView, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

  // The line view shows the header first, so the same lines are one row further down.
  f->ResultTabSet->setCurrentIndex(1);
  f->ResultTextView->selectionModel()->select(
      f->ResultTextView->model()->index(2, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  f->ResultTextView->selectionModel()->select(
      f->ResultTextView->model()->index(5, 0),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QGuiApplication::clipboard()->clear();
  // CopySelectedRows is called directly on the line view, where rows 2 and 5 hold the same lines.
  f->CopySelectedRows(*f->ResultTextView);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

  f->ResultTextView->clearSelection();
  QGuiApplication::clipboard()->setText(QStringLiteral("old"));
  f->CopySelectedRows(*f->ResultTextView);
  // With nothing selected, the clipboard is set to empty text and does not keep the old value.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(MainFormTest, ViewOutputFileOpensTheViewerModally) {
  auto f = NewForm();
  TViewCSVFileForm viewer;
  // The test supplies the viewer so that its rows can be read while it is open.
  f->SetViewer(&viewer);
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("view.csv"));
  f->RowsEdit->setText(QStringLiteral("4"));
  Generate(*f);
  // At the screen's corner the viewer, smaller than the window, fits on the screen when
  // centred over it (a viewer without an owner would open at the corner).
  f->move(0, 0);
  QApplication::processEvents();
  QString title;
  int rows = -1;
  QWindow* owner = nullptr;
  QPoint viewerCentre;
  // WhenModal is armed before the click, because the viewer opens modally and the click returns
  // only after it closes.
  WhenModal([&](QWidget* w) {
    title = w->windowTitle();
    rows = viewer.SourceView->ItemsCount();
    owner = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    viewerCentre = w->frameGeometry().center();
    w->close();
  });
  f->ViewOutputFileButton->click();
  // The viewer's title is the file path followed by " - Output File".
  EXPECT_EQ(title, Path("view.csv") + QStringLiteral(" - Output File"));
  EXPECT_EQ(rows, 4);
  // It opens over the main window and belongs to it.
  EXPECT_EQ(owner, f->windowHandle());
  // A Manhattan distance of up to 4 pixels between the two frame centres allows for rounding.
  EXPECT_LE((viewerCentre - f->frameGeometry().center()).manhattanLength(), 4);
  EXPECT_FALSE(viewer.NoHeaderCheckBox->isChecked());
}

// A compressed output is shown as the rows it holds, not as its compressed bytes.
TEST_F(MainFormTest, ViewOutputFileShowsACompressedOutputsRows) {
  for (const char* name : {"view.csv.gz", "view.jsonl.zst"}) {
    SCOPED_TRACE(name);
    auto f = NewForm();
    TViewCSVFileForm viewer;
    f->SetViewer(&viewer);
    f->ResultPages->setCurrentIndex(1);
    f->OutputFileEdit->setText(Path(name));
    // The .zst file is written as JSON Lines and the .gz file as delimited text, so both row
    // formats are read back from a compressed file.
    f->OutFileRowsComboBox->setCurrentIndex(
        QString::fromLatin1(name).endsWith(QStringLiteral(".zst")) ? 1 : 0);
    SetColumns(*f, QStringLiteral("id=%%ROW%%\nword=(alpha|beta)"));
    f->RowsEdit->setText(QStringLiteral("7"));
    Generate(*f);
    QStringList cells;
    int rows = -1;
    WhenModal([&](QWidget* w) {
      rows = viewer.SourceView->ItemsCount();
      const QAbstractItemModel* m = viewer.SourceView->model();
      // Reads columns 1 and 2 of the seventh row: the row number 7 and one of the two words.
      for (int column = 1; column < 3; ++column) cells << m->data(m->index(6, column)).toString();
      w->close();
    });
    f->ViewOutputFileButton->click();
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(cells.value(0), QStringLiteral("7"));
    EXPECT_TRUE(cells.value(1) == QStringLiteral("alpha") ||
                cells.value(1) == QStringLiteral("beta"))
        << cells.value(1).toStdString();
  }
}

TEST_F(MainFormTest, SaveToFileWritesEveryCollectedLine) {
  auto f = NewForm();
  f->RowsEdit->setText(QStringLiteral("3"));
  Generate(*f);
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // The name has no extension, so the dialog's default suffix makes it saved.csv.
    dialog->selectFile(Path("saved"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  f->SaveListButton->click();
  const auto lines = FileLines(Path("saved.csv"));  // the default extension was added
  ASSERT_EQ(lines.size(), 4u);
  // Each saved line is the UTF-8 form of the matching collected line, header included.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i], rtl::StringToUtf8(f->PreviewLines()[i]));

  // Closing the dialog cancels it, so no saved.sql must appear.
  WhenModal([](QWidget* w) { w->close(); });  // cancelled: nothing written
  f->SaveSQLButton->click();
  EXPECT_FALSE(QFile::exists(Path("saved.sql")));
}

TEST_F(MainFormTest, ExploreWithoutAFileNameDoesNothing) {
  auto f = NewForm();
  f->OutputFileEdit->clear();
  // A file-manager call would add a child object to the window, so an unchanged count shows that
  // none was made.
  const int children = f->children().size();
  f->ExploreButton->click();
  EXPECT_EQ(f->children().size(), children);  // no call to the file manager was started
}

TEST_F(MainFormTest, EveryWayOfChoosingAStoredSetKeepsTheNameBoxInStep) {
  auto f = NewForm();
  for (const char* name : {"First", "Second", "Third"}) {
    f->ColumnsNameEdit->setText(QString::fromLatin1(name));
    // Each name is saved in turn with the same columns; the last set saved is the one selected.
    f->ColumnsSaveButton->click();
  }
  QListView* list = f->ColumnsListBox;
  // The row of the first selected index, or -1 when nothing is selected.
  const auto selectedRow = [list] {
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
  };
  // A saved set is the one selected; a typed name selects its set (the text stays as
  // typed) or nothing.
  EXPECT_EQ(selectedRow(), 2);
  // A typed name selects its set without regard to case, but the text stays as typed; a prefix
  // such as Fir selects nothing.
  f->ColumnsNameEdit->setText(QStringLiteral("second"));
  EXPECT_EQ(selectedRow(), 1);
  EXPECT_EQ(f->ColumnsNameEdit->text(), QStringLiteral("second"));
  f->ColumnsNameEdit->setText(QStringLiteral("Fir"));
  EXPECT_EQ(selectedRow(), -1);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualRect(list->model()->index(0, 0)).center());
  // A mouse click on row 0 sets the name to First, the starting point for the key steps.
  EXPECT_EQ(f->ColumnsNameEdit->text(), QStringLiteral("First"));
  const struct {
    Qt::Key key;
    const char* name;
  } steps[] = {{Qt::Key_Down, "Second"},
               {Qt::Key_Down, "Third"},
               {Qt::Key_Up, "Second"},
               {Qt::Key_Home, "First"},
               {Qt::Key_End, "Third"}};
  // Down, Up, Home and End move the list's current row, and the name box follows each move.
  for (const auto& step : steps) {
    QTest::keyClick(list, step.key);
    EXPECT_EQ(f->ColumnsNameEdit->text(), QString::fromLatin1(step.name)) << step.name;
  }

  // Delete acts on the set chosen with the keys, once confirmed.
  TBoxSeen asked;
  AnswerNextBox(asked, QMessageBox::Yes);
  f->ColumnsDeleteButton->click();
  ASSERT_TRUE(asked.shown);
  // The question names the set the keys reached.
  EXPECT_EQ(asked.text, QStringLiteral("Delete the stored columns \"Third\"?"));
  ASSERT_EQ(f->StoredColumnsList().Count(), 2);
  EXPECT_EQ(f->StoredColumnsList().GetSettings(0).Name(), u"First");
  EXPECT_EQ(f->StoredColumnsList().GetSettings(1).Name(), u"Second");
}

TEST_F(MainFormTest, TabInAMemoMovesTheFocusAndCtrlTabTypesATab) {
  auto f = NewForm();
  QApplication::setActiveWindow(f.get());
  // The same rule holds for all three memos: plain Tab leaves the text alone and moves the focus,
  // while Ctrl+Tab types a tab character.
  for (TMemo* memo : {f->ColumnsMemo, f->MacroMemo, f->RotateMemo}) {
    memo->setFocus();
    // Focus changes arrive through events, so the test waits until the memo really holds the
    // focus.
    ASSERT_TRUE(QTest::qWaitFor([memo] { return QApplication::focusWidget() == memo; }, 5000))
        << memo->objectName().toStdString();
    memo->setPlainText(QStringLiteral("a=1"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a=1")) << memo->objectName().toStdString();
    EXPECT_NE(QApplication::focusWidget(), memo) << memo->objectName().toStdString();

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab adds the tab at the end and keeps the focus in the memo.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a=1\t")) << memo->objectName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), memo);
  }
}

// Calls AOnPress with every mouse press that reaches AWidget (before the widget sees it).
class TPressWatch : public QObject {
 public:
  TPressWatch(QWidget* AWidget, std::function<void()> AOnPress) : FOnPress(std::move(AOnPress)) {
    AWidget->installEventFilter(this);
  }
  // Returns false so the press still reaches the button; the callback sees the window as it is
  // when the press is delivered.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) FOnPress();
    return false;
  }

 private:
  std::function<void()> FOnPress;
};

TEST_F(MainFormTest, AClickOnTheGreyedGenerateWhileTheResultIsShownStartsNoRun) {
  for (int page : {pgList, pgSQL}) {
    SCOPED_TRACE(page);
    auto f = NewForm();
    // Runs on the list page and on the SQL page, whose views are filled at the end of a run.
    f->ResultPages->setCurrentIndex(page);
    f->SQLTableNameEdit->setText(QStringLiteral("t"));
    f->RowsEdit->setText(QStringLiteral("1000"));
    int runs = 0;
    // Counts the runs started through the progress object; only one may start.
    f->Progress().OnStart = [&runs](TProgress&) { ++runs; };
    // While the window fills its view with the rows (the long step of a large run), the
    // user clicks the greyed Generate: the click waits in the window's queue.
    TListViewEx* view = page == pgList ? f->ResultView : f->SQLMemo;
    bool clicked = false;
    // When the first rows are put into the view, that is while the window fills its result after
    // the worker, a press and a release are posted to Generate; they wait in the queue until
    // events are handled.
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, f.get(), [&] {
      if (clicked) return;
      clicked = true;
      const QPoint centre = f->GenerateButton->rect().center();
      const QPoint global = f->GenerateButton->mapToGlobal(centre);
      QCoreApplication::postEvent(f->GenerateButton,
                                  new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(f->GenerateButton,
                                  new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    bool pressed = false, greyed = false, busy = false;
    TPressWatch watch(f->GenerateButton, [&] {
      pressed = true;
      greyed = !f->GenerateButton->isEnabled();
      // A QProgressBar with maximum 0 shows Qt's busy indicator instead of a percentage.
      busy = f->RunProgressBar->isVisible() && f->RunProgressBar->maximum() == 0;
    });
    Generate(*f);
    // Gives a late click time to start a second run, which runs == 1 then rules out.
    QTest::qWait(100);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(greyed);  // the click reached Generate while it was still disabled
    EXPECT_TRUE(busy);    // and the bar said the window was busy
    EXPECT_EQ(runs, 1);
    // Afterwards the window is idle: not running, Generate enabled and the bar hidden.
    EXPECT_FALSE(f->IsRunning());
    EXPECT_TRUE(f->GenerateButton->isEnabled());
    EXPECT_FALSE(f->RunProgressBar->isVisible());
    if (page == pgList)
      EXPECT_EQ(f->ResultLabel->text(), QStringLiteral("Result list (1000):"));
    else
      EXPECT_EQ(f->SQLMemo->ItemsCount(), 1000);
  }
}

TEST_F(MainFormTest, AfterARunTheFocusIsWhereItWasBeforeIt) {
  auto f = NewForm();
  QApplication::setActiveWindow(f.get());
  // Twenty rows keep each run short.
  f->RowsEdit->setText(QStringLiteral("20"));
  const auto focusOn = [](QWidget* w) {
    w->setFocus();
    return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; }, 5000);
  };
  // Starts the run with a key on the given widget and allows 60 seconds.
  const auto runByKey = [&f](QWidget* w, Qt::Key key) {
    return RunAndWait(
        *f, [w, key] { QTest::keyClick(w, key); }, 60000);
  };

  // Space on Generate: the focus is back on Generate, and a second Space would run again
  // instead of unticking the predefined tags.
  ASSERT_TRUE(focusOn(f->GenerateButton));
  ASSERT_TRUE(runByKey(f->GenerateButton, Qt::Key_Space));
  EXPECT_EQ(QApplication::focusWidget(), f->GenerateButton);
  EXPECT_TRUE(f->PredefinedTagsCheckBox->isChecked());

  // Generate started from elsewhere (as a program or shortcut would): the focus stays there.
  ASSERT_TRUE(focusOn(f->RowsEdit));
  Generate(*f);
  EXPECT_EQ(QApplication::focusWidget(), f->RowsEdit);

  // The user moved the focus during the run: it stays where the user put it.
  ASSERT_TRUE(focusOn(f->GenerateButton));
  // OnStop moves the focus while the run ends, as a user might; the window must not take it back
  // to Generate.
  f->Progress().OnStop = [&f](TProgress&) { f->MacroMemo->setFocus(); };
  ASSERT_TRUE(runByKey(f->GenerateButton, Qt::Key_Space));
  EXPECT_EQ(QApplication::focusWidget(), f->MacroMemo);
}

TEST_F(MainFormTest, ARunEndsWhileADialogIsOpen) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("under.csv"));
  // 3,000,000 rows take long enough for the box to open while the run is still going; the ASSERT
  // below checks this.
  const int64_t rows = 3000000;
  f->RowsEdit->setText(QString::number(rows));
  // Flags set inside the box: that the run ended beneath it, that the file was complete, that
  // Break was off, that the result was shown, that Generate was enabled and that the elapsed time
  // had stopped.
  bool runningWhenOpened = false, endedUnder = false, breakOff = false, completedShown = false;
  bool generateEnabled = false, counterStill = false;
  size_t linesUnder = 0;
  // Once rows flow, a message box opens over the window and stays open until the run has
  // ended underneath it (or a minute has passed).
  BreakWhenRunning(*f, [&] {
    runningWhenOpened = f->IsRunning();
    WhenModal([&](QWidget* box) {
      // Inside the box's own event loop the run must still end; up to a minute is allowed.
      endedUnder = QTest::qWaitFor([&] { return !f->IsRunning(); }, 60000);
      linesUnder = FileLines(Path("under.csv")).size();
      breakOff = f->BreakButton->isHidden() || !f->BreakButton->isEnabled();
      completedShown = !f->FileCompletedLabel->isHidden();
      generateEnabled = f->GenerateButton->isEnabled();
      const int64_t elapsed = f->Progress().Elapsed();
      // 1.2 s with no change in Elapsed shows that the elapsed clock stopped when the run ended.
      QTest::qWait(1200);
      counterStill = f->Progress().Elapsed() == elapsed;
      box->close();
    });
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvane"), QStringLiteral("open"),
                    QMessageBox::Ok, f.get());
    // exec opens a nested event loop inside the Break timer's callback; WhenModal, armed just
    // above, runs the checks and closes the box.
    box.exec();
  });
  Generate(*f);
  ASSERT_TRUE(runningWhenOpened) << "the run ended before the dialog opened";
  EXPECT_TRUE(endedUnder);
  // 3,000,000 rows plus the header.
  EXPECT_EQ(static_cast<int64_t>(linesUnder), rows + 1);  // the file complete and in place
  EXPECT_TRUE(breakOff);
  EXPECT_TRUE(completedShown);
  EXPECT_TRUE(generateEnabled);
  EXPECT_TRUE(counterStill);
  EXPECT_EQ(f->FileCompletedLabel->text(),
            QStringLiteral("Completed. %1 rows generated.").arg(rows));
}

TEST_F(MainFormTest, SqlTextIsSelectedAndCopiedWhole) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(2);
  f->SQLTableNameEdit->setText(QStringLiteral("t"));
  f->RowsEdit->setText(QStringLiteral("4"));
  Generate(*f);
  ASSERT_EQ(f->SQLMemo->ItemsCount(), 4);
  // Ctrl+A then Ctrl+C copies every statement, matching the Text of the stored lines.
  QTest::keyClick(f->SQLMemo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(f->SQLMemo, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QS(f->SQLLines().Text()));
  // The statements are shown whole: the column is wide enough for the longest one.
  int longest = 0;
  for (int i = 0; i < 4; ++i)
    longest = std::max(longest, f->SQLMemo->fontMetrics().horizontalAdvance(QS(f->SQLLines()[i])));
  // The column is measured against the widest statement in the view's font, so no statement is
  // cut.
  EXPECT_GT(f->SQLMemo->ColumnWidth(0), longest);

  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(Path("saved"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  f->SaveSQLButton->click();
  const auto lines = FileLines(Path("saved.sql"));
  ASSERT_EQ(lines.size(), 4u);
  // The saved SQL file holds the same four statements, one per line.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i], rtl::StringToUtf8(f->SQLLines()[i]));
}

// Launches nothing and says so.
class TFailingLauncher : public TDesktopLauncher {
 public:
  // Records the file, then reports failure through ADone before returning.
  void ShowFile(const QString& AFile, QObject*, TDone ADone) override {
    asked = AFile;
    ADone(false);
  }
  QString asked;
};

TEST_F(MainFormTest, ExploreSaysSoWhenNothingCanBeLaunched) {
  auto f = NewForm();
  auto launcher = std::make_unique<TFailingLauncher>();
  TFailingLauncher* seenBy = launcher.get();
  // The window takes ownership of the launcher; the raw pointer is kept to read what it was asked
  // to show.
  f->SetDesktopLauncher(std::move(launcher));
  f->OutputFileEdit->setText(Path("out.csv"));
  TBoxSeen seen;
  CloseNextBox(seen);
  f->ExploreButton->click();
  // The test waits for the warning, because the failure is reported through a callback.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.shown; }, 5000));
  EXPECT_EQ(seenBy->asked, Path("out.csv"));
  EXPECT_EQ(seen.title, QStringLiteral("Explore to file"));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  // The warning names the file that could not be shown.
  EXPECT_TRUE(seen.text.contains(Path("out.csv"))) << seen.text.toStdString();
}

// Widgets of one container that share pixels, other than the pairs that take turns in one
// place.
QStringList Overlaps(QWidget* container, const QSet<QString>& takingTurns) {
  QStringList found;
  // Direct children only, so each container is checked against its own layout; each pair is
  // compared once.
  const QList<QWidget*> children =
      container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < children.size(); ++i) {
    for (int j = i + 1; j < children.size(); ++j) {
      const QString a = children[i]->objectName(), b = children[j]->objectName();
      // Menus and other windows do not take room in the container, nor do hidden controls
      // (their layout places them when they are shown).
      if (a.isEmpty() || b.isEmpty() || children[i]->isWindow() || children[j]->isWindow() ||
          children[i]->isHidden() || children[j]->isHidden())
        continue;
      // Pairs listed as taking turns are skipped in either order of their names.
      if (takingTurns.contains(a + QLatin1Char('/') + b) ||
          takingTurns.contains(b + QLatin1Char('/') + a))
        continue;
      if (children[i]->geometry().intersects(children[j]->geometry()))
        found += a + QStringLiteral(" and ") + b;
    }
  }
  return found;
}

TEST_F(MainFormTest, NoControlOverlapsAnotherOrCutsItsCaption) {
  auto f = NewForm();
  // Long results: an eight-digit count on the file page and on the SQL page.
  f->FileCompletedLabel->setText(QStringLiteral("Completed. 12345678 rows generated."));
  f->FileCompletedLabel->show();
  f->SQLCompletedLabel->setText(QStringLiteral("12345678 SQL statements generated."));
  // adjustSize fits the SQL label to its new text before it is shown.
  f->SQLCompletedLabel->adjustSize();
  f->SQLCompletedLabel->show();
  // Pairs that share one place on purpose: each completion label with its waiting label, and the
  // columns memo with the warnings label.
  const QSet<QString> takingTurns{QStringLiteral("FileCompletedLabel/FileWaitLabel"),
                                  QStringLiteral("SQLCompletedLabel/SQLWaitLabel"),
                                  QStringLiteral("ColumnsMemo/PatternWarningsLabel")};
  // Checked at the window's starting size and at its least size.
  for (const QSize size : {f->size(), f->minimumSize()}) {
    f->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(Overlaps(f.get(), takingTurns).join(QStringLiteral(", ")).toStdString(), "")
        << size.width() << "x" << size.height();
    // Each page shown in turn: its controls apart and inside it.
    for (QWidget* page : {f->FileTabSheet, f->SQLOptionsPanel}) {
      // FileTabSheet is on page 1 and SQLOptionsPanel on page 2.
      f->ResultPages->setCurrentIndex(page == f->SQLOptionsPanel ? 2 : 1);
      QApplication::processEvents();
      EXPECT_EQ(Overlaps(page, takingTurns).join(QStringLiteral(", ")).toStdString(), "")
          << size.width() << "x" << size.height();
      // No direct child of the page reaches past its right edge.
      for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_LE(w->geometry().right(), page->width()) << w->objectName().toStdString();
    }
    f->ResultPages->setCurrentIndex(0);
  }
  // Every caption has the room it needs, the Profile tab's too (laid out once it shows).
  f->ResultTabSet->setCurrentIndex(2);
  QApplication::processEvents();
  // Buttons, combo boxes and labels that do not wrap must be at least as wide as their size hints;
  // word-wrapping labels are left to the check below.
  for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
    if (b->objectName().isEmpty() || b->text().isEmpty()) continue;
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
  }
  for (QComboBox* c : f->findChildren<QComboBox*>())
    EXPECT_GE(c->width(), c->sizeHint().width()) << c->objectName().toStdString();
  for (QLabel* l : f->findChildren<QLabel*>()) {
    if (l->objectName().isEmpty() || l->wordWrap()) continue;
    EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
  }
  // The completion text wraps before the format labels instead of running under them.
  EXPECT_LT(f->FileCompletedLabel->geometry().right(), f->OutFileEndingsLabel->x());
  // The completion label is tall enough for its wrapped text at its current width.
  EXPECT_GE(f->FileCompletedLabel->height(),
            f->FileCompletedLabel->heightForWidth(f->FileCompletedLabel->width()));
}

TEST_F(MainFormTest, ColoursFollowTheTheme) {
  auto f = NewForm();
  // A dark palette with a green link colour, so the link's pixels can be told apart from the light
  // theme's blue.
  QPalette dark = f->palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::Link, QColor(0x60, 0xd0, 0x60));
  f->setPalette(dark);
  QApplication::processEvents();
  // The link is drawn in the palette's link colour; nothing of it stays the light theme's
  // blue.
  const QImage link = f->LinkLabel->grab().toImage();
  bool linkColour = false, blue = false;
  for (int y = 0; y < link.height(); ++y) {
    for (int x = 0; x < link.width(); ++x) {
      const QColor c = link.pixelColor(x, y);
      // A pixel counts as link colour when green is strong and red and blue are weak, and as
      // light-theme blue when blue is strong and the other two are near zero.
      linkColour |= c.green() > 0xa0 && c.red() < 0x90 && c.blue() < 0x90;
      blue |= c.blue() > 0xc0 && c.red() < 0x40 && c.green() < 0x40;
    }
  }
  EXPECT_TRUE(linkColour);
  EXPECT_FALSE(blue);
  // The pattern warnings are light on the dark ground.
  f->PatternWarningsLabel->ensurePolished();
  // A lightness above 128, the middle of Qt's 0 to 255 scale, counts as light.
  EXPECT_GT(f->PatternWarningsLabel->palette().color(QPalette::WindowText).lightness(), 128);
}

TEST_F(MainFormTest, DISABLED_TimeTheSqlTextOfAMillionRows) {
  // A measurement, not a check of speed: run with --gtest_also_run_disabled_tests. It times
  // the SQL page from the end of a 1,000,000-row run to the statements shown, and a
  // select-all and copy there, beside the same lines put into a plain text box.
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(2);
  f->SQLTableNameEdit->setText(QStringLiteral("people"));
  f->RowsEdit->setText(QStringLiteral("1000000"));
  QElapsedTimer shown;
  qint64 showMs = -1;
  // RunFinished stops the clock; the poll timer below starts it when the worker's completion event
  // is set, so showMs covers only the window's own work.
  const auto c =
      QObject::connect(f.get(), &TMainForm::RunFinished, [&] { showMs = shown.elapsed(); });
  // From the worker's end: the watch timer notices it, Finish runs, the page shows.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Starts the clock once, on the first poll after the completion event is set.
    if (f->CompleteEvent().IsSet() && !shown.isValid()) shown.start();
  });
  // A 1 ms poll keeps the start close to the worker's end.
  poll.start(1);
  Generate(*f);
  QObject::disconnect(c);
  ASSERT_EQ(f->SQLMemo->ItemsCount(), 1000000);
  QElapsedTimer t;
  t.start();
  // Select-all and copy on the SQL page are timed separately.
  QTest::keyClick(f->SQLMemo, Qt::Key_A, Qt::ControlModifier);
  const qint64 selectMs = t.elapsed();
  t.restart();
  QTest::keyClick(f->SQLMemo, Qt::Key_C, Qt::ControlModifier);
  const qint64 copyMs = t.elapsed();
  // 1,000,000 line breaks on the clipboard show that every statement was copied.
  EXPECT_EQ(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 1000000);

  // The same lines in a plain text box.
  QPlainTextEdit box;
  box.resize(500, 400);
  box.show();
  t.restart();
  QString text;
  for (int i = 0; i < f->SQLLines().Count(); ++i) {
    if (i) text += QLatin1Char('\n');
    text += QS(f->SQLLines()[i]);
  }
  // The plain text box gets the same 1,000,000 lines joined by line breaks, for comparison.
  box.setPlainText(text);
  QApplication::processEvents();
  const qint64 boxFillMs = t.elapsed();
  t.restart();
  box.selectAll();
  box.copy();
  const qint64 boxCopyMs = t.elapsed();
  std::printf(
      "SQL page, 1,000,000 statements: shown %lld ms after the worker ended, "
      "select-all %lld ms, copy %lld ms; a text box: filled %lld ms, select-all and copy %lld ms\n",
      static_cast<long long>(showMs), static_cast<long long>(selectMs),
      static_cast<long long>(copyMs), static_cast<long long>(boxFillMs),
      static_cast<long long>(boxCopyMs));
}

// Saves pictures of the windows in a light and a dark palette, for the documentation:
//   mainwindow_tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// writes docs/screenshots/*.png of this source tree (or QUORVANE_SCREENSHOT_DIR).
TEST_F(MainFormTest, DISABLED_SaveScreenshots) {
  QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
  // Without the environment variable, the pictures go to docs/screenshots, found relative to the
  // test data folder.
  if (folder.isEmpty()) folder = QStringLiteral(QUORVANE_TEST_DATA "/../../docs/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto save = [&folder](QWidget* w, const QString& name) {
    // The main window's live preview shows the rows of its current columns.
    if (auto* form = qobject_cast<TMainForm*>(w)) {
      EXPECT_TRUE(QTest::qWaitFor([form] { return !form->LivePreview->Busy(); }, 20000));
    }
    QApplication::processEvents();
    // Opaque RGB at the strongest compression: every pixel kept, the file small.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(image.save(file, "PNG", 0)) << file.toStdString();
  };
  // The Fusion style looks the same on every platform; the light theme is that style's standard
  // palette.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QPalette dark = DarkPalette();
  const std::pair<QString, QPalette> themes[] = {
      {QStringLiteral("light"), QApplication::style()->standardPalette()},
      {QStringLiteral("dark"), dark}};
  for (const auto& [theme, palette] : themes) {
    QApplication::setPalette(palette);
    auto f = NewForm();
    // The list page after 1,000,000 rows, scrolled to the end; a pattern warning shows.
    SetColumns(*f, QStringLiteral("id=%%ROW%%\nPhone=\\d{3}-[0-9]{4}\nName=[A-Z][a-z]{3,8}"));
    f->RowsEdit->setText(QStringLiteral("1000000"));
    Generate(*f);
    // Called directly so the warning shows without waiting for the delay.
    f->UpdatePatternWarnings();
    f->ResultView->scrollToBottom();
    // Scrolling to the bottom and selecting the last row shows the end of the million rows.
    f->ResultView->selectRow(f->ResultView->ItemsCount() - 1);
    save(f.get(), QStringLiteral("main-list-") + theme);
    // The file page after an eight-digit run.
    SetColumns(*f, QStringLiteral("a=[0-9]"));
    f->ResultPages->setCurrentIndex(1);
    // A name relative to the scratch folder, as a user might type it.
    const QString current = QDir::currentPath();
    // The current folder is set to the scratch folder so that the relative name big.csv lands
    // there; it is restored afterwards.
    QDir::setCurrent(dir.path());
    f->OutputFileEdit->setText(QStringLiteral("big.csv"));
    f->RowsEdit->setText(QStringLiteral("10000000"));
    Generate(*f);
    save(f.get(), QStringLiteral("main-file-") + theme);
    // The 10,000,000-row file is removed once it has been pictured.
    QFile::remove(Path("big.csv"));
    QDir::setCurrent(current);
    // The SQL page.
    SetColumns(*f, QStringLiteral("id=%%ROW%%\nName=[A-Z][a-z]{3,8}"));
    f->ResultPages->setCurrentIndex(2);
    f->SQLTableNameEdit->setText(QStringLiteral("people"));
    f->RowsEdit->setText(QStringLiteral("1000000"));
    Generate(*f);
    save(f.get(), QStringLiteral("main-sql-") + theme);
    // Grown, the columns memo and the macro memo share the new height.
    f->resize(f->width(), f->height() + 240);
    save(f.get(), QStringLiteral("main-grown-") + theme);
    // The least size the window takes.
    f->resize(f->minimumSize());
    save(f.get(), QStringLiteral("main-minimum-") + theme);

    // The viewer on the list's lines, and its row-limit dialog.
    f->ResultPages->setCurrentIndex(0);
    const rtl::String file = RS(Path("view.csv"));
    TLineStore head;
    // The viewer gets the first 40 lines of the list's result, header included, saved to view.csv.
    for (int i = 0; i < 40; ++i) head.Add(f->PreviewLines()[i]);
    head.SaveToFile(file);
    TViewCSVFileForm viewer;
    viewer.Prepare(u"Output File", file, false);
    viewer.show();
    save(&viewer, QStringLiteral("viewer-") + theme);
    // A number input preset to 1000 and limited to 1 through 2147483647, the largest 32-bit int.
    auto dialog = TMultiInputBox::BuildNumInputForm(
        &viewer, u"Max. View Rows", u"Please, enter Max. View Rows", 1000, 1, 2147483647);
    dialog->show();
    save(dialog.get(), QStringLiteral("input-") + theme);
  }
}

// --- The keyboard ----------------------------------------------------------------------------

// Makes the window the active one and waits until it is, so that its shortcuts act.
void Activate(TMainForm& f) {
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitFor([&f] { return QApplication::activeWindow() == &f; }, 5000));
}

// F1 and the Help button open the pattern help beside the window (the window stays usable); an
// example's Insert puts its line into the columns box where the cursor is.
TEST_F(MainFormTest, F1OpensTheHelpAndItsExamplesGoIntoTheColumns) {
  auto f = NewForm();
  // No help window exists until it is first asked for.
  EXPECT_EQ(f->HelpWindow(), nullptr);
  Activate(*f);
  f->ColumnsMemo->setFocus();
  QTest::keyClick(f->ColumnsMemo, Qt::Key_F1);
  ASSERT_NE(f->HelpWindow(), nullptr);
  EXPECT_TRUE(f->HelpWindow()->isVisible());
  // The help opens non-modal and no modal widget is active, so the main window still takes input.
  EXPECT_EQ(f->HelpWindow()->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  f->HelpWindow()->close();
  // The Help button shows the same window again after it was closed.
  f->HelpButton->click();
  EXPECT_TRUE(f->HelpWindow()->isVisible());
  EXPECT_TRUE(f->PredefinedTagsMemo->toolTip().contains(QStringLiteral("F1")));

  // Finds the example's index in the help's example list; the index is the number in the example:
  // link.
  const int example =
      static_cast<int>(TPatternHelpWindow::Examples().indexOf(QStringLiteral("Id=%%ROW%%")));
  ASSERT_GE(example, 0);
  const struct {
    const char* text;
    int cursor;  // where the cursor stands
    // In A=a, line break, B=b: position 2 is inside the first line, 4 is the start of the second
    // line and 7 is the end. In A=a with a trailing line break, 4 is the empty last line.
    const char* after;
  } cases[] = {
      {"A=a\nB=b", 2, "A=a\nId=%%ROW%%\nB=b"},  // inside a line: after it
      {"A=a\nB=b", 4, "A=a\nId=%%ROW%%\nB=b"},  // at a line's start: before it
      {"A=a\nB=b", 7, "A=a\nB=b\nId=%%ROW%%"},  // at the end
      {"A=a\n", 4, "A=a\nId=%%ROW%%"},          // on an empty line: there
      {"", 0, "Id=%%ROW%%"},
  };
  for (const auto& c : cases) {
    SetColumns(*f, QString::fromLatin1(c.text));
    QTextCursor cursor = f->ColumnsMemo->textCursor();
    cursor.setPosition(c.cursor);
    f->ColumnsMemo->setTextCursor(cursor);
    // Activates the link as a click in the help would; the example line is inserted by the rule
    // each case names, and the cursor is left on the inserted line.
    f->HelpWindow()->ActivateLink(QUrl(QStringLiteral("example:%1").arg(example)));
    EXPECT_EQ(f->ColumnsMemo->toPlainText(), QString::fromLatin1(c.after)) << c.text;
    EXPECT_EQ(f->ColumnsMemo->textCursor().block().text(), QStringLiteral("Id=%%ROW%%")) << c.text;
  }
  // The live preview follows the inserted column.
  EXPECT_TRUE(QTest::qWaitFor(
      [&f] {
        // The preview then shows a table whose column 1 is Id.
        return f->LivePreview->Table()->ColumnsCount() == 2 &&
               QS(f->LivePreview->Table()->ColumnCaption(1)) == QStringLiteral("Id");
      },
      20000));
}

TEST_F(MainFormTest, CtrlReturnAndF5GenerateAndEscBreaksOnlyARun) {
  // The keypad's Enter key carries KeypadModifier, so Ctrl+Enter is sent with that modifier.
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier},
               {"Ctrl+Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
               {"F5", Qt::Key_F5, Qt::NoModifier}};
  auto f = NewForm();
  Activate(*f);
  f->RowsEdit->setText(QStringLiteral("7"));
  for (const Case& c : cases) {
    // From a memo too: the key does not type a line break there.
    for (QWidget* focus : std::initializer_list<QWidget*>{f->ColumnsMemo, f->RowsEdit}) {
      SetColumns(*f, QStringLiteral("a=[0-9]"));
      // Cleared before each key, so the eight lines counted (header plus 7 rows) come from this
      // run.
      f->ClearPreview();
      focus->setFocus();
      ASSERT_TRUE(RunAndWait(
          *f, [&] { QTest::keyClick(focus, c.key, c.modifiers); }, 20000))
          << c.what << " in " << focus->objectName().toStdString();
      EXPECT_EQ(f->PreviewLines().Count(), 8) << c.what;
      // Ctrl+Return in the memo must not type a line break there.
      EXPECT_EQ(f->ColumnsMemo->toPlainText(), QStringLiteral("a=[0-9]")) << c.what;
    }
  }

  // Esc while idle starts and stops nothing; while a run goes it breaks it.
  QTest::keyClick(f->RowsEdit, Qt::Key_Escape);
  EXPECT_FALSE(f->IsRunning());
  EXPECT_TRUE(f->isVisible());
  f->ResultPages->setCurrentIndex(1);
  f->OutputFileEdit->setText(Path("long.csv"));
  f->RowsEdit->setText(QStringLiteral("2000000000"));
  // Esc goes to whatever has the focus once 1000 rows are written; the run started with F5 must
  // then stop with only whole rows in the file.
  BreakWhenRunning(*f, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
  ASSERT_TRUE(RunAndWait(*f, [&] { QTest::keyClick(f->RowsEdit, Qt::Key_F5); }));
  const int64_t rows = f->Progress().Position();
  EXPECT_GE(rows, 1000);
  EXPECT_LT(rows, 2000000000);
  // The file holds the header plus every row counted before Esc.
  EXPECT_EQ(static_cast<int64_t>(FileLines(Path("long.csv")).size()), rows + 1);
}

// The letter a caption underlines ('&' before it), or 0.
QChar Mnemonic(const QString& caption) {
  const QKeySequence keys = QKeySequence::mnemonic(caption);
  // QKeySequence::mnemonic gives Alt plus the letter after a single &; the key is turned into an
  // upper-case character, so a and A count as one letter.
  return keys.isEmpty() ? QChar() : QChar(keys[0].key()).toUpper();
}

TEST_F(MainFormTest, MnemonicsAreUniqueAndEachLabelsLetterFocusesItsBox) {
  auto f = NewForm();
  // Every caption in the window, the result pages' included: no letter twice.
  QMap<QChar, QString> owners;
  // Records the first owner of each letter and fails on any second owner, naming both controls.
  auto claim = [&owners](const QString& caption, const QString& name) {
    const QChar letter = Mnemonic(caption);
    if (letter.isNull()) return;
    EXPECT_FALSE(owners.contains(letter))
        << "Alt+" << QString(letter).toStdString() << ": " << owners.value(letter).toStdString()
        << " and " << name.toStdString();
    owners.insert(letter, name);
  };
  // Buttons and labels of the whole window are searched, those on the result pages included.
  for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) claim(b->text(), b->objectName());
  for (QLabel* l : f->findChildren<QLabel*>()) {
    claim(l->text(), l->objectName());
    if (!Mnemonic(l->text()).isNull()) {
      // A label with a letter must have a buddy, or Alt and that letter would reach nothing.
      EXPECT_NE(l->buddy(), nullptr) << l->objectName().toStdString();
    }
  }

  // The form's captions read as before, with a letter to reach each control.
  const std::pair<QWidget*, const char*> captions[] = {
      {f->ColumnsLabel, "Columns (ColumnName=RegExp):"},
      {f->StoredColumnsLabel, "Save, Load or Delete stored Columns:"},
      {f->ColumnsSaveButton, "Save"},
      {f->ColumnsLoadButton, "Load"},
      {f->ColumnsDeleteButton, "Delete"},
      {f->MacroTagsLabel, "RegExp Macro Tags (TagName=RegExp):"},
      {f->RotateLinesLabel, "Rotate Lines (TagName=FilePath):"},
      {f->RotateAsPatternsCheckBox, "Regular Expressions"},
      {f->RowsLabel, "Rows:"},
      {f->SeedLabel, "Seed:"},
      {f->DelimiterLabel, "Delimiter:"},
      {f->QuoteCheckBox, "Quoted Columns"},
      {f->QuoteCharLabel, "Quote Char:"},
      {f->HeadersCheckBox, "Output Header"},
      {f->findChild<QLabel*>(QStringLiteral("AliasSymbolCheckBoxCaption")),
       "Don't output Columns that start with:"},
      {f->GenerateButton, "Generate List >>"},
      {f->BreakButton, "Break"},
      {f->PredefinedTagsCheckBox, "Predefined Macro Tags:"},
      {f->OutputFileLabel, "Output File:"},
      {f->ViewOutputFileButton, "View Output File..."},
      {f->CloseButton, "Close"},
      {f->DataSetButton, "Data Set..."},
  };
  // Each listed control must exist and have a letter, and it must read as expected once every & is
  // removed.
  for (const auto& [w, caption] : captions) {
    ASSERT_NE(w, nullptr) << caption;
    auto* button = qobject_cast<QAbstractButton*>(w);
    const QString text = button ? button->text() : qobject_cast<QLabel*>(w)->text();
    EXPECT_FALSE(Mnemonic(text).isNull()) << caption;
    EXPECT_EQ(QString(text).remove(QLatin1Char('&')), QLatin1String(caption));
  }

  // Alt and a label's letter put the focus into its box.
  Activate(*f);
  const std::pair<QLabel*, QWidget*> buddies[] = {
      {f->ColumnsLabel, f->ColumnsMemo},     {f->StoredColumnsLabel, f->ColumnsNameEdit},
      {f->MacroTagsLabel, f->MacroMemo},     {f->RotateLinesLabel, f->RotateMemo},
      {f->RowsLabel, f->RowsEdit},           {f->SeedLabel, f->SeedEdit},
      {f->DelimiterLabel, f->DelimiterEdit}, {f->QuoteCharLabel, f->QuoteEdit}};
  for (const auto& [label, box] : buddies) {
    // The focus starts on Close each time, so focus landing in the box can only come from the Alt
    // key.
    f->CloseButton->setFocus();
    const QChar letter = Mnemonic(label->text());
    // Alt and the label's letter are sent to the focused Close button.
    QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), box) << label->objectName().toStdString();
  }
  f->ResultPages->setCurrentIndex(1);
  f->CloseButton->setFocus();
  // Alt+F reaches the Output File box once its page is shown.
  QTest::keyClick(QApplication::focusWidget(), 'f', Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), f->OutputFileEdit);
}

TEST_F(MainFormTest, DeleteInTheStoredSetsAsksAsTheDeleteButton) {
  auto f = NewForm();
  for (const char* name : {"First", "Second"}) {
    f->ColumnsNameEdit->setText(QLatin1String(name));
    f->ColumnsSaveButton->click();
  }
  Activate(*f);
  // Setting the current row copies its name into the name box, and the Delete key then acts on
  // that name.
  f->ColumnsListBox->setCurrentIndex(f->ColumnsListBox->model()->index(1, 0));
  ASSERT_EQ(f->ColumnsNameEdit->text(), QStringLiteral("Second"));
  f->ColumnsListBox->setFocus();
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    TBoxSeen asked;
    AnswerNextBox(asked, answer);
    // The Delete key asks as the button does; No keeps both sets, and Yes removes Second.
    QTest::keyClick(f->ColumnsListBox, Qt::Key_Delete);
    ASSERT_TRUE(asked.shown);
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.title, QStringLiteral("Delete Settings"));
    EXPECT_EQ(asked.text, QStringLiteral("Delete the stored columns \"Second\"?"));
    EXPECT_EQ(f->StoredColumnsList().Count(), answer == QMessageBox::No ? 2 : 1);
  }
  // After Yes, only First remains, in the list and in the stored sets.
  EXPECT_EQ(f->ColumnsListBox->model()->rowCount(), 1);
  EXPECT_EQ(f->StoredColumnsList().GetSettings(0).Name(), u"First");
}

// --- The seed ---------------------------------------------------------------------------------

TEST_F(MainFormTest, TheSeedBoxRepeatsARunAndIsKeptInTheSettings) {
  // All lines of the last run, header included, for comparing runs.
  auto lines = [](TMainForm& f) {
    QStringList all;
    for (int i = 0; i < f.PreviewLines().Count(); ++i) all += QS(f.PreviewLines()[i]);
    return all;
  };
  {
    auto f = NewForm();
    SetColumns(*f, QStringLiteral("a=[0-9]{12}\nb=%%NUM:1,1000000000%%"));
    f->RowsEdit->setText(QStringLiteral("20"));
    Generate(*f);
    const QStringList clock1 = lines(*f);
    Generate(*f);
    // Twenty rows of 12 digits plus a number up to a billion make it practically impossible for
    // two unseeded runs to match by chance.
    EXPECT_NE(lines(*f), clock1);  // an empty box: a new seed each run

    // 18446744073709551615 is 2^64 − 1, the largest seed accepted. A seed repeats the same lines
    // on every run, and a different seed, 0, gives different lines.
    f->SeedEdit->setText(QStringLiteral("18446744073709551615"));
    Generate(*f);
    const QStringList seeded = lines(*f);
    ASSERT_EQ(seeded.size(), 21);
    Generate(*f);
    EXPECT_EQ(lines(*f), seeded);
    f->SeedEdit->setText(QStringLiteral("0"));
    Generate(*f);
    EXPECT_NE(lines(*f), seeded);
    f->SeedEdit->setText(QStringLiteral("18446744073709551615"));
  }
  auto g = NewForm();
  EXPECT_EQ(g->SeedEdit->text(), QStringLiteral("18446744073709551615"));
  Generate(*g);
  ASSERT_EQ(g->PreviewLines().Count(), 21);

  // Anything but a whole number of 64 bits is refused at Generate, naming the box.
  for (const char* text : {"-1", "abc", "18446744073709551616", " 7", "1.5"}) {
    g->SeedEdit->setText(QLatin1String(text));
    g->ClearPreview();
    TBoxSeen seen;
    CloseNextBox(seen);
    Generate(*g);
    ASSERT_TRUE(seen.shown) << text;
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Seed box"))) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QLatin1String(text))) << seen.text.toStdString();
    // ClearPreview before each try shows that the refused run adds no lines.
    EXPECT_EQ(g->PreviewLines().Count(), 0) << text;
  }
}

// --- The list page, the encodings, the places -----------------------------------------------

TEST_F(MainFormTest, TheListPageSaysWhenBreakStoppedTheRun) {
  auto f = NewForm();
  // 3,000,000 list rows give Break time to act before the run ends; the ASSERT below checks that
  // it did.
  f->RowsEdit->setText(QStringLiteral("3000000"));
  BreakWhenRunning(*f, [&] { QTest::mouseClick(f->BreakButton, Qt::LeftButton); });
  Generate(*f);
  // PreviewLines holds the header plus the rows made before Break.
  const int64_t rows = f->PreviewLines().Count() - 1;
  ASSERT_LT(rows, 3000000) << "the run ended before Break";
  EXPECT_EQ(f->ResultLabel->text(),
            QStringLiteral("Result list (%1, stopped early by Break):").arg(rows));
  // A whole run says nothing of the kind.
  f->RowsEdit->setText(QStringLiteral("10"));
  Generate(*f);
  // A run that made all its rows shows no Break note.
  EXPECT_EQ(f->ResultLabel->text(), QStringLiteral("Result list (10):"));
}

TEST_F(MainFormTest, JsonLinesDoNotOfferTheEncodingWithAByteOrderMark) {
  auto isOffered = [](QComboBox* box, int index) {
    // An item is offered when its model flags include ItemIsEnabled.
    return (box->model()->flags(box->model()->index(index, 0)) & Qt::ItemIsEnabled) != 0;
  };
  // CaptionIndex finds the combo index of each value, so the test does not depend on the order of
  // the items.
  const int withBOM = CaptionIndex(kFileEncodingChoices, TOutFileFormat::UTF8BOM);
  const int json = CaptionIndex(kFileRowChoices, TFileRows::JSONLines);
  const int delimited = CaptionIndex(kFileRowChoices, TFileRows::Delimited);
  {
    auto f = NewForm();
    f->ResultPages->setCurrentIndex(1);
    f->OutFileFormatComboBox->setCurrentIndex(withBOM);
    f->OutFileRowsComboBox->setCurrentIndex(json);
    // Picking JSON Lines after the with-BOM encoding reads back as plain UTF8, and the with-BOM
    // item is disabled.
    EXPECT_EQ(f->ReadInputs().OutFileFormat, TOutFileFormat::UTF8);
    EXPECT_FALSE(isOffered(f->OutFileFormatComboBox, withBOM));
    f->OutFileRowsComboBox->setCurrentIndex(delimited);
    EXPECT_TRUE(isOffered(f->OutFileFormatComboBox, withBOM));
    // Going back to delimited rows offers the item again, but the encoding stays plain UTF8.
    EXPECT_EQ(f->ReadInputs().OutFileFormat, TOutFileFormat::UTF8);
  }
  // Inputs that hold both (a settings file written by hand) show JSON Lines without a BOM.
  auto g = NewForm();
  TGenerateInputs in = g->ReadInputs();
  in.FileRows = TFileRows::JSONLines;
  in.OutFileFormat = TOutFileFormat::UTF8BOM;
  // WriteInputs given both values shows plain UTF8 with the BOM item disabled, just as if JSON
  // Lines had been picked in the window.
  g->WriteInputs(in);
  EXPECT_EQ(g->ReadInputs().OutFileFormat, TOutFileFormat::UTF8);
  EXPECT_FALSE(isOffered(g->OutFileFormatComboBox, withBOM));
}

TEST_F(MainFormTest, InTheFusionStyleTheFilePageControlsKeepApart) {
  // The current style is kept so it can be restored at the end.
  const QString was = QApplication::style()->name();
  QApplication::setStyle(QStringLiteral("Fusion"));
  {
    auto f = NewForm();
    // On the file page, the controls below the output file name and the three lists are checked
    // under Fusion.
    f->ResultPages->setCurrentIndex(1);
    QApplication::processEvents();
    const QRect name = f->OutputFileEdit->geometry();
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->BrowseButton, f->ExploreButton, f->ViewOutputFileButton, f->OutFileFormatComboBox})
      EXPECT_GT(w->y(), name.bottom() + 1) << w->objectName().toStdString();
    QComboBox* lists[] = {f->OutFileFormatComboBox, f->OutFileEndingsComboBox,
                          f->OutFileRowsComboBox};
    // Each list starts more than one pixel below the list above it.
    for (int i = 1; i < 3; ++i)
      EXPECT_GT(lists[i]->y(), lists[i - 1]->geometry().bottom() + 1)
          << lists[i]->objectName().toStdString();
    // Each label stays beside its list.
    QLabel* labels[] = {f->OutFileFormatLabel, f->OutFileEndingsLabel, f->OutFileRowsLabel};
    for (int i = 0; i < 3; ++i) {
      // A label may start up to 2 pixels above its list's top and end up to 2 pixels below its
      // bottom.
      EXPECT_GE(labels[i]->y(), lists[i]->y() - 2) << i;
      EXPECT_LE(labels[i]->geometry().bottom(), lists[i]->geometry().bottom() + 2) << i;
    }
  }
  // The style is restored for the tests that follow in the same program.
  QApplication::setStyle(was);
}

}  // namespace
