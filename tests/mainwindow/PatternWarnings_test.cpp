// The window's pattern warnings on start-up and while typing: a settings file with a column
// nested far deeper than the generator reads, and the inputs the check warns about.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <fstream>
#include <string>

#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormTestSupport.h"
#include "ui/Memo.h"
#include "ui/QtText.h"

namespace {

// The fixture's dir is where the window looks for qvrn.ini, since the first test writes the file
// there before it builds TMainForm.
class WindowPatternWarnings : public TScratchSettingsTest {};

TEST_F(WindowPatternWarnings, StartsWithADeeplyNestedColumnAndSaysWhy) {
  // One letter inside 20000 groups, twenty times the 1000-level limit the warning names;
  // deep.size() is 20000 + 1 + 20000 = 40001.
  const std::string deep = std::string(20000, '(') + "a" + std::string(20000, ')');
  // The file is written before the form exists, so the column reaches the window only through the
  // settings it reads at start-up.
  std::ofstream(dir.filePath(QStringLiteral("qvrn.ini")).toStdString(), std::ios::binary)
      << "Columns1=x=" << deep << "\r\nColumnsN=1\r\n";
  TMainForm f;
  f.show();
  // Lets the show and any queued start-up check run before the memo and label are read.
  QApplication::processEvents();
  // The memo must hold the whole line, "x=" plus 40001 characters, 40003 in all, so the deep text
  // is kept in full and not cut short.
  EXPECT_EQ(f.ColumnsMemo->toPlainText().size(), static_cast<qsizetype>(deep.size() + 2));
  EXPECT_FALSE(f.PatternWarningsLabel->isHidden());
  EXPECT_EQ(f.PatternWarningsLabel->text(),
            QStringLiteral("column x: groups nested deeper than 1000 levels count as unclosed: "
                           "the group and the rest of the group around it yield nothing; nest "
                           "fewer groups"));
}

TEST_F(WindowPatternWarnings, ShowWhatTheCheckFinds) {
  TMainForm f;
  f.show();
  QApplication::processEvents();
  f.ColumnsMemo->setPlainText(
      QStringLiteral("@h=[a-z]{4}\nm=%%=h%%\nn=%%LIST:firstnames%%\nd=%%DATE:2024-12-31,2024-01-"
                     "01%%\nu=[%%UUID%%]\np=%%NULL:10%%+1-[0-9]{3}"));
  // Called directly so that the label and its tooltip are current without waiting for whatever
  // typing would set off.
  f.UpdatePatternWarnings();
  // Six columns give exactly four warnings, one per tooltip line, in column order; h and p draw
  // none, so a new warning on either would change this list.
  EXPECT_EQ(f.PatternWarningsLabel->toolTip().split(QLatin1Char('\n')),
            QStringList({QStringLiteral("column m: %%=h%% names no column and yields the empty "
                                        "text; did you mean %%=@h%%?"),
                         QStringLiteral("column n: %%LIST:firstnames%% names no built-in list, "
                                        "and no file \"firstnames\" exists; did you mean "
                                        "%%LIST:first_names%%? (qvrn --lists shows the "
                                        "built-in lists)"),
                         QStringLiteral("column d: %%DATE:2024-12-31,2024-01-01%% ends before it "
                                        "starts: the distance is counted forward from the "
                                        "start, giving dates from 2024-12-31 to 2025-12-31; "
                                        "write the earlier date first: "
                                        "%%DATE:2024-01-01,2024-12-31%%"),
                         QStringLiteral("column u: [%%UUID%%] is a class: it yields one of its "
                                        "characters, never the value of \"%%UUID%%\"; write the "
                                        "tag outside the class")}));
}

}  // namespace
