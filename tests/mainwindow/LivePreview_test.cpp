/*
 * Checks the main window's live preview through the window's own boxes. Each test builds a shown
 * TMainForm on a scratch settings folder, changes the column, macro, row or seed boxes, and then
 * waits in WaitShown for the preview's Shown signal before it reads the preview table or its
 * message label. The preview runs a set delay after the last change and keeps only the newest
 * run's result. OnRunStarting lets a test hold one run to prove the newest result wins. The last
 * test compares the preview with a full seeded Generate, cell by cell.
 */
#include "mainwindow/LivePreview.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormTestSupport.h"
#include "ui/ListViewEx.h"
#include "ui/Memo.h"
#include "ui/PreviewTable.h"

namespace {

class LivePreviewTest : public TScratchSettingsTest {
 protected:
  // Unlike ShownMainForm, this waits until the preview of the starting columns is done, so that a
  // later WaitShown cannot take that Shown signal for the result of the test's own change.
  std::unique_ptr<TMainForm> NewForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    // The preview of the inputs the window starts with.
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form->LivePreview->Busy(); }, 20000));
    return form;
  }
  // Waits for the preview to show its next rows or message; false after ATimeoutMs.
  static bool WaitShown(TMainForm& f, const std::function<void()>& AChange,
                        int ATimeoutMs = 20000) {
    bool shown = false;
    // Connected before AChange runs, so a Shown sent during the change itself still counts;
    // disconnected afterwards because the lambda refers to a local flag.
    const auto c =
        QObject::connect(f.LivePreview, &TLivePreview::Shown, [&shown] { shown = true; });
    AChange();
    const bool ok = QTest::qWaitFor([&shown] { return shown; }, ATimeoutMs);
    QObject::disconnect(c);
    return ok;
  }
  static QString Cell(TListViewEx* view, int row, int column) {
    return view->model()->data(view->model()->index(row, column)).toString();
  }
  // Column 0 of the preview table comes before the pattern columns (two patterns give three
  // columns below), so the first pattern's caption is at 1.
  static QString Caption(TMainForm& f, int column) {
    return QS(f.LivePreview->Table()->ColumnCaption(column));
  }
};

TEST_F(LivePreviewTest, TypingChangesThePreviewAMomentAfterTheLastChange) {
  auto f = NewForm();
  ASSERT_FALSE(f->LivePreview->Table()->isHidden());
  const QString before = Caption(*f, 1);

  // Restarted at every stroke, so when Shown arrives it measures the time since the last change;
  // the check below allows 50 ms under kDelayMs.
  QElapsedTimer sinceLastChange;
  ASSERT_TRUE(WaitShown(*f, [&] {
    // Typed in three strokes: one preview follows, of the last text.
    for (const char* text : {"Co", "Code=A[0-9]", "Code=A[0-9]{2}\nTiny=z"}) {
      f->ColumnsMemo->setPlainText(QString::fromLatin1(text));
      sinceLastChange.start();
      // Delivers the text-change events at once; the caption is still the old one, which shows
      // that no run finished between strokes.
      QApplication::processEvents();
      EXPECT_EQ(Caption(*f, 1), before);  // not yet
    }
  }));
  EXPECT_GE(sinceLastChange.elapsed(), TLivePreview::kDelayMs - 50);
  ASSERT_EQ(f->LivePreview->Table()->ColumnsCount(), 3);
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Code"));
  EXPECT_EQ(Caption(*f, 2), QStringLiteral("Tiny"));
  EXPECT_EQ(f->LivePreview->Table()->ItemsCount(), TLivePreview::kRows);
  EXPECT_TRUE(Cell(f->LivePreview->Table(), 0, 1).contains(QRegularExpression("^A[0-9]{2}$")));
  EXPECT_EQ(Cell(f->LivePreview->Table(), 9, 2), QStringLiteral("z"));

  // The macro and rotate boxes count too; an alias column is made but not shown.
  ASSERT_TRUE(WaitShown(*f, [&] {
    // Both edits share one WaitShown because the delay folds them into one run. <D> expands to
    // [5], so Code=<D><D> gives 55 in every row, and @Hidden leaves only two table columns.
    f->ColumnsMemo->setPlainText(QStringLiteral("@Hidden=q\nCode=<D><D>"));
    f->MacroMemo->setPlainText(QStringLiteral("<D>=[5]"));
  }));
  ASSERT_EQ(f->LivePreview->Table()->ColumnsCount(), 2);
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Code"));
  EXPECT_EQ(Cell(f->LivePreview->Table(), 3, 1), QStringLiteral("55"));

  // Switched off, the preview is hidden and makes nothing.
  f->LivePreviewCheckBox->setChecked(false);
  EXPECT_TRUE(f->LivePreview->isHidden());
  f->ColumnsMemo->setPlainText(QStringLiteral("Other=o"));
  // Longer than the delay, so a run would have started by now if the switch did not stop it.
  QTest::qWait(TLivePreview::kDelayMs + 200);
  EXPECT_FALSE(f->LivePreview->Busy());
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Code"));
  ASSERT_TRUE(WaitShown(*f, [&] { f->LivePreviewCheckBox->setChecked(true); }));
  EXPECT_FALSE(f->LivePreview->isHidden());
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Other"));
}

TEST_F(LivePreviewTest, ARefusedRunShowsItsReasonInsteadOfRows) {
  auto f = NewForm();
  // Each case breaks a different rule: a list file that does not exist, a pick weight that is not
  // a number, a rows box that is not a number, and a unique column with only two possible values
  // ([ab]) for 100 rows.
  const struct {
    const char* columns;
    const char* rows;
    const char* said;  // a part of the message
  } cases[] = {
      {"A=%%LIST:no_such_folder/none.txt%%", "100", "none.txt"},
      {"A=%%PICK:x=heavy%%", "100", "heavy"},
      {"A=[a-z]{3}", "many", "many"},
      {"A=[ab]%%UNIQUE%%", "100", "fewer than the 100 rows"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WaitShown(*f, [&] {
      f->RowsEdit->setText(QString::fromLatin1(c.rows));
      f->ColumnsMemo->setPlainText(QString::fromLatin1(c.columns));
    })) << c.columns;
    // A refused run hides the table and shows its reason in the label, instead of keeping the last
    // rows.
    EXPECT_TRUE(f->LivePreview->Table()->isHidden()) << c.columns;
    EXPECT_FALSE(f->LivePreview->MessageLabel()->isHidden()) << c.columns;
    const QString message = f->LivePreview->MessageLabel()->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("No preview: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.said))) << message.toStdString();
  }
  // Put right, the rows are back.
  ASSERT_TRUE(WaitShown(*f, [&] {
    f->RowsEdit->setText(QStringLiteral("100"));
    f->ColumnsMemo->setPlainText(QStringLiteral("A=[ab]"));
  }));
  EXPECT_FALSE(f->LivePreview->Table()->isHidden());
  EXPECT_TRUE(f->LivePreview->MessageLabel()->isHidden());
  EXPECT_EQ(f->LivePreview->Table()->ItemsCount(), TLivePreview::kRows);
}

TEST_F(LivePreviewTest, ANewerChangeWinsOverASlowOlderRun) {
  auto f = NewForm();
  std::atomic<bool> slowStarted{false}, releaseSlow{false};
  // Holds only the run whose columns contain Slow=, in a sleep loop. The hook runs off the event
  // loop's thread, since qWaitFor below keeps handling events while it spins; this is why the
  // flags are atomics.
  f->LivePreview->OnRunStarting = [&](const TGenerateInputs& in) {
    if (in.Columns.Text().find(u"Slow=") == rtl::String::npos) return;
    slowStarted = true;
    while (!releaseSlow) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  f->ColumnsMemo->setPlainText(QStringLiteral("Slow=s"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return slowStarted.load(); }, 20000));
  // Typing goes on while the slow run is held, and the newer rows show first.
  ASSERT_TRUE(WaitShown(*f, [&] { f->ColumnsMemo->setPlainText(QStringLiteral("Fast=f")); }));
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Fast"));
  // The slow run ends later: its rows are dropped.
  releaseSlow = true;
  // Once the held run ends, the extra processEvents delivers anything it queued, so the checks
  // that follow see whether its rows replaced the newer ones.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f->LivePreview->Busy(); }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(Caption(*f, 1), QStringLiteral("Fast"));
  EXPECT_EQ(Cell(f->LivePreview->Table(), 0, 1), QStringLiteral("f"));
}

TEST_F(LivePreviewTest, NothingIsWrittenWhateverPageIsChosen) {
  auto f = NewForm();
  QTemporaryDir out;
  const QString file = out.filePath(QStringLiteral("rows.csv"));
  f->OutputFileEdit->setText(file);
  f->ResultPages->setCurrentIndex(pgFile);
  const QStringList settingsBefore = QDir(dir.path()).entryList(QDir::Files);
  ASSERT_TRUE(WaitShown(*f, [&] { f->ColumnsMemo->setPlainText(QStringLiteral("Id=%%ROW%%")); }));
  EXPECT_EQ(Cell(f->LivePreview->Table(), 1, 1), QStringLiteral("2"));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(
      QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  // The settings folder's file list must not change, since the preview does not save the settings
  // the way Generate does first.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), settingsBefore);
  EXPECT_TRUE(f->GenerateButton->isEnabled());
}

// The preview shows the first rows of the run Generate makes with the same inputs and seed:
// row numbers, random draws and values spread over the whole run's rows alike.
TEST_F(LivePreviewTest, ThePreviewIsTheFirstRowsOfTheSeededRun) {
  auto f = NewForm();
  f->ResultPages->setCurrentIndex(pgList);
  ASSERT_TRUE(WaitShown(*f, [&] {
    f->SeedEdit->setText(QStringLiteral("4242"));
    f->RowsEdit->setText(QStringLiteral("1000"));
    f->DelimiterEdit->setText(QStringLiteral(";"));
    f->ColumnsMemo->setPlainText(
        QStringLiteral("Id=%%ROW%%\nCode=[A-Z]{2}[0-9]{3}\nGrows=%%NUM:1,1000000,ordered%%\n"
                       "Maybe=%%NULL:40%%[a-z]{4}\nSame=%%=Code:lower%%"));
  }));
  TListViewEx* preview = f->LivePreview->Table();
  ASSERT_EQ(preview->ItemsCount(), TLivePreview::kRows);
  // Generate runs on the list page with the same seed 4242, so its first kRows rows must match the
  // preview cell by cell, the ordered NUM column included.
  GenerateAndWait(*f);
  ASSERT_EQ(f->ResultView->ItemsCount(), 1000);
  ASSERT_EQ(preview->ColumnsCount(), f->ResultView->ColumnsCount());
  int nulls = 0;
  for (int row = 0; row < TLivePreview::kRows; ++row) {
    for (int column = 0; column < preview->ColumnsCount(); ++column)
      EXPECT_EQ(Cell(preview, row, column), Cell(f->ResultView, row, column))
          << row << "," << column;
    // Column 4 is Maybe (Id is 1, Code 2, Grows 3). With a 40% NULL chance, the fixed seed gives
    // both NULL and non-NULL values among the first kRows, and the bounds below assert this.
    if (Cell(preview, row, 4) == QStringLiteral("NULL")) ++nulls;
  }
  EXPECT_GT(nulls, 0);  // the NULLs are greyed in both
  EXPECT_LT(nulls, TLivePreview::kRows);
}

}  // namespace
