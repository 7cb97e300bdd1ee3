#include "ui/PreviewTable.h"

#include <iterator>

#include <gtest/gtest.h>

#include <QBrush>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestSupport.h"
#include "ui/DesktopLauncher.h"
#include "ui/ListViewEx.h"
#include "ui/QtText.h"

namespace {

QString Cell(TListViewEx& view, int row, int column) {
  return view.model()->data(view.model()->index(row, column)).toString();
}

class PreviewTableTest : public ::testing::Test {
 protected:
  void AddLines(std::initializer_list<const char16_t*> lines) {
    for (const char16_t* line : lines) table.Lines().Add(line);
  }
  bool appReady = (TestApp(), true);  // before the table, which measures in the app's font
  TPreviewTable table{QApplication::font()};
};

TEST_F(PreviewTableTest, NamesComeFromTheFirstLineToReachAColumn) {
  table.MeasureLine(u"id;name", TPreviewTable::nmFieldText);
  table.MeasureLine(u"1;Ann;Oslo", TPreviewTable::nmNumbered);
  table.MeasureLine(u"2;Bob;Rome;x", TPreviewTable::nmFieldText);
  ASSERT_EQ(table.ColumnNames().Count(), 4);
  EXPECT_EQ(table.ColumnNames()[0], u"id");
  EXPECT_EQ(table.ColumnNames()[1], u"name");
  EXPECT_EQ(table.ColumnNames()[2], u"Column 3");
  EXPECT_EQ(table.ColumnNames()[3], u"x");
  EXPECT_EQ(table.ColumnWidths().size(), 4u);

  // Clear forgets the delimiter too: the next line finds its own.
  table.Clear();
  table.MeasureLine(u"a,b;c", TPreviewTable::nmFieldText);
  ASSERT_EQ(table.ColumnNames().Count(), 2);
  EXPECT_EQ(table.ColumnNames()[1], u"b;c");
}

TEST_F(PreviewTableTest, WidthsGrowWithTheTextWithinTheirBounds) {
  const TPreviewSizes& sizes = table.Sizes();
  EXPECT_GE(sizes.MinWidth, 50);
  EXPECT_GT(sizes.MaxWidth, sizes.MinWidth);
  const rtl::String middle(12, u'M');
  table.MeasureLine(u"a," + middle + u"," + rtl::String(400, u'W'), TPreviewTable::nmFieldText);
  EXPECT_EQ(table.ColumnWidths().at(0), sizes.MinWidth);
  EXPECT_EQ(table.ColumnWidths().at(1),
            QFontMetrics(QApplication::font()).horizontalAdvance(QS(middle)) + sizes.Padding);
  EXPECT_EQ(table.ColumnWidths().at(2), sizes.MaxWidth);
  // A narrower later line never narrows a column.
  table.MeasureLine(u"a,b,c", TPreviewTable::nmFieldText);
  EXPECT_EQ(table.ColumnWidths().at(2), sizes.MaxWidth);
}

TEST_F(PreviewTableTest, RowsShowTheirLinesBehindAHeaderAndAnOpenEnd) {
  AddLines({u"\"id\",\"name\"", u"\"1\",\"Ann\"", u"\"2\",\"Bob\""});
  table.MeasureLine(table.Lines()[0], TPreviewTable::nmFieldText);
  table.SetFirstRow(1);
  table.SetOpenEnd(true);
  EXPECT_EQ(table.DataRows(), 2);
  EXPECT_EQ(table.RowCount(), 3);
  TListViewEx view;
  view.OnData = [this](TListViewEx&, TListItem& item) { table.FillRow(item); };
  table.ShowIn(view);
  ASSERT_EQ(view.ItemsCount(), 3);
  ASSERT_EQ(view.ColumnsCount(), 3);
  const struct {
    int row;
    const char* number;
    const char* name;
    const char16_t* line;
  } rows[] = {
      {0, "1", "Ann", u"\"1\",\"Ann\""}, {1, "2", "Bob", u"\"2\",\"Bob\""}, {2, "...", "", u"..."}};
  for (const auto& r : rows) {
    EXPECT_EQ(Cell(view, r.row, 0), QString::fromLatin1(r.number)) << r.row;
    EXPECT_EQ(Cell(view, r.row, 2), QString::fromLatin1(r.name)) << r.row;
    EXPECT_EQ(table.RowLine(r.row), r.line) << r.row;
  }

  // After a failed load every row shows the status.
  table.SetStatus(u"cannot read");
  view.InvalidateData();
  EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("cannot read"));
  EXPECT_EQ(table.RowLine(1), u"cannot read");
}

// Lines written with quoted columns: an empty field without quotes is a NULL, shown as a greyed
// "NULL"; a quoted empty field is empty text. Without the setting both are empty cells.
TEST_F(PreviewTableTest, UnquotedEmptyFieldsOfQuotedLinesShowAsGreyedNull) {
  const struct {
    const char16_t* line;
    const char* cells[3];  // columns a, b, c with NULLs found ("N": a greyed NULL)
  } cases[] = {
      {u"\"x\",,\"\"", {"x", "N", ""}},
      {u",,", {"N", "N", "N"}},
      {u"\"NULL\",\"\",\"z\"", {"NULL", "", "z"}},  // the text NULL is no NULL
  };
  table.MeasureLine(u"a,b,c", TPreviewTable::nmFieldText);
  for (const auto& c : cases) table.Lines().Add(c.line);
  TListViewEx view;
  view.OnData = [this](TListViewEx&, TListItem& item) { table.FillRow(item); };
  for (const bool nulls : {true, false}) {
    table.SetUnquotedEmptyIsNull(nulls);
    table.ShowIn(view);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
      for (int k = 0; k < 3; ++k) {
        const QString expected = QString::fromLatin1(cases[row].cells[k]);
        const bool greyed = nulls && expected == QStringLiteral("N");
        const QString shown = expected == QStringLiteral("N")
                                  ? (nulls ? QStringLiteral("NULL") : QString())
                                  : expected;
        EXPECT_EQ(Cell(view, row, k + 1), shown) << row << "," << k << " nulls " << nulls;
        const QVariant colour =
            view.model()->data(view.model()->index(row, k + 1), Qt::ForegroundRole);
        if (greyed)
          EXPECT_EQ(colour.value<QBrush>().color(),
                    view.palette().color(QPalette::Disabled, QPalette::Text));
        else
          EXPECT_FALSE(colour.isValid()) << row << "," << k;  // the view's normal text
      }
      // The row's line is as stored: copying it gives the empty field, not the word.
      EXPECT_EQ(table.RowLine(row), cases[row].line);
    }
  }

  // A single column that is NULL leaves an empty line; quoted empty text does not.
  table.Clear();
  table.SetUnquotedEmptyIsNull(true);
  table.MeasureLine(u"only", TPreviewTable::nmFieldText);
  table.Lines().Add(u"");
  table.Lines().Add(u"\"\"");
  table.ShowIn(view);
  EXPECT_EQ(Cell(view, 0, 1), QStringLiteral("NULL"));
  EXPECT_TRUE(view.model()->data(view.model()->index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_EQ(Cell(view, 1, 1), QString());
  EXPECT_FALSE(view.model()->data(view.model()->index(1, 1), Qt::ForegroundRole).isValid());
}

TEST_F(PreviewTableTest, NumberColumnFitsTheLargestRowNumber) {
  table.MeasureLine(u"a", TPreviewTable::nmFieldText);
  EXPECT_EQ(table.NumberColumnWidth(), table.Sizes().MinWidth);
  for (int i = 0; i < 1000000; ++i) table.Lines().Add(u"a");
  TListViewEx view;
  view.OnData = [this](TListViewEx&, TListItem& item) { table.FillRow(item); };
  table.ShowIn(view);
  ASSERT_EQ(view.ItemsCount(), 1000000);
  EXPECT_EQ(Cell(view, 999999, 0), QStringLiteral("1000000"));
  const int digits = view.fontMetrics().horizontalAdvance(QStringLiteral("1000000"));
  EXPECT_GE(view.ColumnWidth(0), digits + table.Sizes().Padding);
  EXPECT_EQ(view.ColumnWidth(0), table.NumberColumnWidth());
}

// A launcher whose folder opener starts nothing.
class TNoFolderLauncher : public TDesktopLauncher {
 public:
  bool OpenFolder(const QString& AFolder) override {
    folder = AFolder;
    return false;
  }
  QString folder;
};

TEST(DesktopLauncherTest, NothingLaunchedIsReported) {
  // No session bus: no desktop's file manager is asked (the test must open no window).
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  TestApp();
  QTemporaryDir dir;
  TNoFolderLauncher launcher;
  QObject context;
  int calls = 0;
  bool launched = true;
  // Without a session bus the folder is opened instead; when that starts nothing either,
  // the caller hears so.
  launcher.ShowFile(dir.filePath(QStringLiteral("out.csv")), &context, [&](bool ok) {
    ++calls;
    launched = ok;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(launched);
  EXPECT_EQ(launcher.folder, dir.path());
}

}  // namespace
