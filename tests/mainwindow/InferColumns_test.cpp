// The main window's Infer Columns...: a real table's inferred columns land in the columns
// box and its row count in the rows box, read beside the event loop; a file that cannot be
// read says why and leaves the columns as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "MainFormTestSupport.h"
#include "ui/Memo.h"

namespace {

class InferColumnsTest : public TScratchSettingsTest {
 protected:
  std::unique_ptr<TMainForm> NewForm() { return ShownMainForm(); }
};

TEST_F(InferColumnsTest, ATableFillsTheColumnsAndTheRows) {
  auto f = NewForm();
  QSignalSpy done(f.get(), &TMainForm::ColumnsInferred);
  f->InferColumnsFrom(QStringLiteral(QUORVANE_TEST_DATA "/infer/people.csv"), {});
  EXPECT_FALSE(f->InferButton->isEnabled());  // until the table is read
  ASSERT_TRUE(done.wait(60000));
  EXPECT_TRUE(f->InferButton->isEnabled());
  const QStringList lines = f->ColumnsMemo->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 12) << f->ColumnsMemo->toPlainText().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("id=%%ROW%%"));
  EXPECT_EQ(lines[4], QStringLiteral("age=%%NUM:18,87,normal:42.15,11.65%%"));
  EXPECT_TRUE(lines[7].startsWith(QStringLiteral("status=%%PICK:active=1790,")))
      << lines[7].toStdString();
  EXPECT_EQ(f->RowsEdit->text(), QStringLiteral("3000"));
}

TEST_F(InferColumnsTest, AFileThatDoesNotReadSaysWhy) {
  auto f = NewForm();
  const QString before = f->ColumnsMemo->toPlainText();
  QSignalSpy done(f.get(), &TMainForm::ColumnsInferred);
  TBoxSeen seen;
  CloseNextBox(seen);
  f->InferColumnsFrom(QStringLiteral("/no/such/folder/people.csv"), {});
  ASSERT_TRUE(done.wait(60000));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Cannot read \"/no/such/folder/people.csv\"")))
      << seen.text.toStdString();
  EXPECT_EQ(f->ColumnsMemo->toPlainText(), before);
  EXPECT_TRUE(f->InferButton->isEnabled());
}

}  // namespace
