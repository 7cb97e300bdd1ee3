/*
 * Drives the CSV viewer window on files written into a temporary folder. The fixture writes raw
 * bytes with Write or a compressed stream with WriteCompressed, loads them with Open, which calls
 * Prepare between hide and show as Execute does but without its modal loop, and reads results back
 * from the SourceView model through Cell, Caption and Rows. Column 0 of a row holds its number, or
 * "..." on the row marking an open end. The tests cover headers, JSON Lines, the row limit and its
 * label, status rows for unreadable files, column growth, the delimiter, the limit's input box and
 * Execute.
 */
#include "viewer/ViewCSVFileForm.h"

#include <fstream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../ui/QtTestSupport.h"
#include "rtl/CompressedStream.h"
#include "ui/ClickLabel.h"
#include "ui/ListViewEx.h"
#include "ui/MultiInputBox.h"
#include "ui/PreviewTable.h"
#include "ui/QtText.h"

namespace {

class ViewerTest : public ::testing::Test {
 protected:
  rtl::String Write(const char* name, const std::string& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    // Binary mode keeps the bytes as given, so the \r\n line ends reach the file unchanged.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return RS(path);
  }
  // Loads as Execute would, without the modal loop.
  void Open(const rtl::String& file, bool noHeader) {
    viewer.hide();
    viewer.Prepare(u"Output File", file, noHeader);
    viewer.show();
    // Runs the pending events so the view is current before the test reads it.
    QApplication::processEvents();
  }
  QString Cell(int row, int column) {
    return viewer.SourceView->model()
        ->data(viewer.SourceView->model()->index(row, column))
        .toString();
  }
  // Writes `text` compressed as the file name's ending asks (as a run's output is).
  rtl::String WriteCompressed(const char* name, const std::string& text) {
    const rtl::String path = RS(dir.filePath(QString::fromLatin1(name)));
    rtl::TFileStream file(path, rtl::fmCreate);
    // The compression is chosen from the path's ending.
    rtl::TCompressingStream out(file, rtl::CompressionOfFileName(path), path);
    out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Finish ends the compressed stream before the file stream goes out of scope.
    out.Finish();
    return path;
  }
  QString Caption(int column) { return QS(viewer.SourceView->ColumnCaption(column)); }
  int Rows() { return viewer.SourceView->ItemsCount(); }

  // Members are built in declaration order, so this initializer makes the QApplication exist
  // before the temporary folder and the viewer.
  bool appReady = (TestApp(), true);
  QTemporaryDir dir;
  TViewCSVFileForm viewer;
};

const char* const kFiveRows =
    "id,name,city\r\n1,Ann,Oslo\r\n2,Bob,Rome\r\n3,Cid,Lima\r\n4,Dee,Kiev\r\n5,Eve,Bern\r\n";

TEST_F(ViewerTest, HeaderLineGivesTheColumnNames) {
  const rtl::String file = Write("five.csv", kFiveRows);
  Open(file, false);
  EXPECT_EQ(viewer.windowTitle(), QS(file + u" - Output File"));
  // Four columns: the number column "#" and the three fields of the header.
  ASSERT_EQ(viewer.SourceView->ColumnsCount(), 4);
  EXPECT_EQ(Caption(0), QStringLiteral("#"));
  EXPECT_EQ(Caption(1), QStringLiteral("id"));
  EXPECT_EQ(Caption(3), QStringLiteral("city"));
  EXPECT_EQ(Rows(), 5);  // no "..." row: the end was reached
  EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("5"));
  // The row limit is 1000 unless set.
  EXPECT_EQ(viewer.MaxRowsLabel->text(), QStringLiteral("1000"));
  EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
  EXPECT_EQ(Cell(4, 2), QStringLiteral("Eve"));
  EXPECT_EQ(Cell(4, 3), QStringLiteral("Bern"));
}

TEST_F(ViewerTest, NoHeaderShowsTheFirstLineAsData) {
  Open(Write("five.csv", kFiveRows), true);
  // The header line is a data row here, so six rows and generated captions numbered from 1.
  EXPECT_EQ(Rows(), 6);
  EXPECT_EQ(Caption(1), QStringLiteral("Column 1"));
  EXPECT_EQ(Caption(3), QStringLiteral("Column 3"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("name"));
  EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("6"));

  // Ticking the box reloads (after the first load the handler is attached).
  viewer.NoHeaderCheckBox->click();
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(Caption(1), QStringLiteral("id"));
}

TEST_F(ViewerTest, JsonLinesShowEveryRecordAsARowWithTheKeysAsColumns) {
  // As the file page writes them: no header line, keys in the columns' order, NULL as null.
  const rtl::String file =
      Write("rows.jsonl",
            "{\"id\":\"1\",\"name\":\"Ann \\\"A\\\"\",\"note\":null}\r\n"
            "{\"id\":\"2\",\"name\":\"B\\u00f8b, \\ud83d\\ude00\",\"note\":\"x\"}\r\n"
            "{\"id\":\"3\",\"name\":\"Cid\",\"note\":\"\",\"extra\":7}\r\n");
  // The window passes "no header" as the opposite of its header box, which a JSON Lines run
  // leaves ticked: either way the first record is a row.
  for (bool noHeader : {false, true}) {
    SCOPED_TRACE(noHeader);
    Open(file, noHeader);
    // Five columns: the number column and the keys id, name, note and extra; extra comes only from
    // the third record.
    ASSERT_EQ(viewer.SourceView->ColumnsCount(), 5);
    EXPECT_EQ(Caption(1), QStringLiteral("id"));
    EXPECT_EQ(Caption(2), QStringLiteral("name"));
    EXPECT_EQ(Caption(3), QStringLiteral("note"));
    EXPECT_EQ(Caption(4), QStringLiteral("extra"));
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("3"));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));  // numbered from 1
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("Ann \"A\""));
    // A JSON null shows as the text null; the escapes for the quote, the ø and the surrogate pair
    // are decoded.
    EXPECT_EQ(Cell(0, 3), QStringLiteral("null"));
    EXPECT_EQ(Cell(1, 2), QString::fromUtf8("B\xc3\xb8"
                                            "b, \xf0\x9f\x98\x80"));
    // An empty string shows as an empty cell, unlike null.
    EXPECT_EQ(Cell(2, 3), QString());
    EXPECT_EQ(Cell(2, 4), QStringLiteral("7"));
    // The header box does not apply to JSON Lines and is disabled; opening a delimited file
    // enables it again.
    EXPECT_FALSE(viewer.NoHeaderCheckBox->isEnabled());
  }
  // A delimited file after it: the header box counts again.
  Open(Write("five.csv", kFiveRows), false);
  EXPECT_EQ(Caption(1), QStringLiteral("id"));
  EXPECT_EQ(Rows(), 5);
  EXPECT_TRUE(viewer.NoHeaderCheckBox->isEnabled());
}

TEST_F(ViewerTest, RowLimitShowsAnOpenEnd) {
  const rtl::String file = Write("five.csv", kFiveRows);
  struct Case {
    int limit;
    int rows;
    const char* label;
  } cases[] = {
      {3, 4, "3+"},
      {5, 6, "5+"},  // exactly the limit: the end is not seen yet
      {6, 5, "5"},
      {1, 2, "1+"},
  };
  // Limit 3 shows three rows and "...", labelled 3+; limit 5 stops at the fifth row before seeing
  // the end, so it also gets "..." and 5+; limit 6 reaches the end and shows just the five rows.
  for (const Case& c : cases) {
    viewer.SetPreviewMaxLines(c.limit);
    Open(file, false);
    EXPECT_EQ(Rows(), c.rows) << c.limit;
    EXPECT_EQ(viewer.RowsLabel->text(), QString::fromLatin1(c.label)) << c.limit;
    // Picks the cases whose label ends in + or that show more than five rows, which end on the
    // "..." row.
    if (c.rows > 5 || c.label[1] == '+') {
      EXPECT_EQ(Cell(Rows() - 1, 0), QStringLiteral("...")) << c.limit;
    }
  }
}

TEST_F(ViewerTest, MissingFileShowsOneStatusRow) {
  // An empty name gets the same status row, with empty quotes in the message.
  for (const rtl::String& name : {rtl::String(u"/no/such/file.csv"), rtl::String()}) {
    Open(name, false);
    ASSERT_EQ(viewer.SourceView->ColumnsCount(), 1);
    EXPECT_EQ(Caption(0), QStringLiteral("Status"));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), QS(u"File \"" + name + u"\" does not exist."));
    EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("0"));
  }
}

TEST_F(ViewerTest, ReadErrorShowsTheErrorInTheStatusRow) {
  // Reading a process's memory file from offset 0 fails with an I/O error even for root.
  const rtl::String file = u"/proc/self/mem";
  Open(file, false);
  ASSERT_EQ(viewer.SourceView->ColumnsCount(), 1);
  EXPECT_EQ(Caption(0), QStringLiteral("Status"));
  EXPECT_FALSE(Cell(0, 0).isEmpty());
  EXPECT_TRUE(Cell(0, 0).contains(QStringLiteral("/proc/self/mem"))) << Cell(0, 0).toStdString();
  // "0+": nothing was read and the end was not reached.
  EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("0+"));
}

TEST_F(ViewerTest, EmptyFileHasOnlyTheNumberColumn) {
  // An empty file leaves only the number column and no rows.
  Open(Write("empty.csv", ""), false);
  EXPECT_EQ(viewer.SourceView->ColumnsCount(), 1);
  EXPECT_EQ(Caption(0), QStringLiteral("#"));
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("0"));
}

TEST_F(ViewerTest, LaterLinesAddColumnsAndWidthsStayWithinBounds) {
  const std::string wide(400, 'W');
  // A header of three fields, then a two-field line and a five-field line whose last field is 400
  // W's: the longest line gives 1 + 5 columns.
  Open(Write("ragged.csv", "a,b,c\n1,2\n1,2,3,4," + wide + "\n"), false);
  ASSERT_EQ(viewer.SourceView->ColumnsCount(), 6);
  EXPECT_EQ(Caption(4), QStringLiteral("Column 4"));
  EXPECT_EQ(Caption(5), QStringLiteral("Column 5"));
  // Row 0 is 1,2, so its third field column is empty.
  EXPECT_EQ(Cell(0, 3), QString());  // a short line leaves its last cells empty
  const TPreviewSizes& sizes = viewer.Preview().Sizes();
  // ColumnWidths counts field columns only: index 0 is the first field, at the minimum, and index
  // 4 the long field, capped at the maximum, which is view column 5.
  EXPECT_EQ(viewer.Preview().ColumnWidths().at(0), sizes.MinWidth);
  EXPECT_EQ(viewer.Preview().ColumnWidths().at(4), sizes.MaxWidth);
  EXPECT_EQ(viewer.SourceView->ColumnWidth(5), sizes.MaxWidth);
}

TEST_F(ViewerTest, DelimiterIsTheFirstOneMetInTheFile) {
  // The semicolon comes before the comma, so it splits the fields and the comma stays inside the
  // field text.
  Open(Write("semi.csv", "a;b,c\n1;2,3\n"), false);
  ASSERT_EQ(viewer.SourceView->ColumnsCount(), 3);
  EXPECT_EQ(Caption(2), QStringLiteral("b,c"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("2,3"));
}

TEST_F(ViewerTest, MaxRowsLabelAsksForTheLimitAndReloads) {
  Open(Write("five.csv", kFiveRows), false);
  WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TInputForm*>(w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Max. View Rows"));
    // The box opens with the current limit.
    EXPECT_EQ(form->Edit()->text(), QStringLiteral("1000"));
    form->Edit()->setText(QStringLiteral("2"));
    form->OkButton()->click();
  });
  // The click on the label opens the input box; the WhenModal action answers it inside its loop.
  QTest::mouseClick(viewer.MaxRowsLabel, Qt::LeftButton);
  EXPECT_EQ(viewer.PreviewMaxLines(), 2);
  EXPECT_EQ(viewer.MaxRowsLabel->text(), QStringLiteral("2"));
  // Two rows and the "..." row.
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(viewer.RowsLabel->text(), QStringLiteral("2+"));

  // Closing the box cancels it.
  WhenModal([](QWidget* w) { w->close(); });  // cancelled: nothing changes
  QTest::mouseClick(viewer.MaxRowsLabel, Qt::LeftButton);
  EXPECT_EQ(viewer.PreviewMaxLines(), 2);
}

TEST_F(ViewerTest, ExecuteIsModalAndTheLimitOutlivesIt) {
  const rtl::String file = Write("five.csv", kFiveRows);
  viewer.SetPreviewMaxLines(4);
  int rowsSeen = -1;
  WhenModal([&](QWidget* w) {
    rowsSeen = Rows();
    // Escape is a window shortcut: it acts only in the active window, which a loaded
    // machine may not have made this one yet.
    QApplication::setActiveWindow(w);
    // Escape closes the modal window, which ends Execute.
    QTest::keyClick(w, Qt::Key_Escape);
  });
  viewer.Execute(u"Output File", file, false);
  EXPECT_EQ(rowsSeen, 5);  // four rows and "..."
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_EQ(viewer.PreviewMaxLines(), 4);
}

// "View Output File" after a compressed output: the rows as written, read through the
// decompressor only as far as the row limit goes.
TEST_F(ViewerTest, CompressedFilesShowTheirDecompressedRows) {
  std::string many = "id,name\n";
  // 50000 numbered rows give a file far longer than the 1000-row limit reads.
  for (int i = 1; i <= 50000; ++i) many += std::to_string(i) + ",n" + std::to_string(i) + "\n";
  const struct {
    const char* name;
    const std::string text;
    int limit, rows;
    const char* rowsLabel;
    int lastColumn;  // of the last row shown ("..." stands in the number column)
    const char* lastCell;
  } cases[] = {
      {"five.csv.gz", kFiveRows, 1000, 5, "5", 3, "Bern"},
      {"five.csv.zst", kFiveRows, 1000, 5, "5", 3, "Bern"},
      {"FIVE.CSV.GZ", kFiveRows, 1000, 5, "5", 3, "Bern"},
      {"many.csv.zst", many, 1000, 1001, "1000+", 0, "..."},
      {"many.csv.gz", many, 60000, 50000, "50000", 2, "n50000"},
  };
  // The uppercase name checks that the ending is matched regardless of case; many.csv.zst with
  // limit 1000 ends on the "..." row, and limit 60000 reads all 50000 rows down to n50000 in
  // column 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewer.SetPreviewMaxLines(c.limit);
    Open(WriteCompressed(c.name, c.text), false);
    ASSERT_GE(viewer.SourceView->ColumnsCount(), 3);
    EXPECT_EQ(Caption(1), QStringLiteral("id"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(viewer.RowsLabel->text(), QLatin1String(c.rowsLabel));
    EXPECT_EQ(Cell(Rows() - 1, c.lastColumn), QLatin1String(c.lastCell));
  }
}

TEST_F(ViewerTest, ACompressedFileThatDoesNotDecompressSaysWhy) {
  std::string gz;
  {
    const rtl::String file = WriteCompressed("cut.csv.gz", kFiveRows);
    std::ifstream in(rtl::StringToUtf8(file), std::ios::binary);
    // The whole valid gzip file as bytes, cut below for the truncated case.
    gz.assign(std::istreambuf_iterator<char>(in), {});
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain.csv.gz", kFiveRows},                   // not gzip at all
      {"plain.csv.zst", kFiveRows},                  // not zstd at all
      {"cut.csv.gz", gz.substr(0, gz.size() - 12)},  // ends inside the stream
  };
  // Plain text under a compressed name and a gzip stream missing its last 12 bytes each give a
  // status row that names the file and mentions decompression.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const rtl::String file = Write(c.name, c.bytes);
    Open(file, false);
    ASSERT_EQ(viewer.SourceView->ColumnsCount(), 1);
    EXPECT_EQ(Caption(0), QStringLiteral("Status"));
    EXPECT_TRUE(Cell(0, 0).startsWith(QS(u"Cannot read \"" + file + u"\"")))
        << Cell(0, 0).toStdString();
    EXPECT_TRUE(Cell(0, 0).contains(QStringLiteral("decompress"))) << Cell(0, 0).toStdString();
  }
}

}  // namespace
