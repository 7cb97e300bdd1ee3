/*
 * Tests the Data Set window by driving it through a TOML description of a small shop: it opens the
 * file, lists the tables and their relations, reports the problems of broken files, previews rows,
 * saves and reopens edits, and generates into a CSV folder, a SQLite file and a PostgreSQL server.
 * Each test gets a fresh fixture, so kShop is written anew into its own temporary folder. The
 * preview and the written CSV files are both turned into lists of text fields, so they can be
 * compared row by row, header first. GenerateAndWait connects to TableProgress and RunFinished
 * before it calls Generate, then spins the event loop until the run reports its end. The last
 * tests check that the main window's button reuses one Data Set window, and save screenshots in a
 * light and a dark palette.
 */
#include "mainwindow/DataSetForm.h"

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "../ui/QtTestSupport.h"
#include "MainFormTestSupport.h"
#include "dataset/DataSetFile.h"
#include "mainwindow/MainForm.h"
#include "rtl/Strings.h"
#include "support/PostgresServer.h"
#include "ui/QtText.h"
#include "ui/ThemeColors.h"

namespace {

// A small shop: a table of its own with a key, one referred to, one per parent and one per
// parent of that, with a reference. Values hold commas and quotes, so the CSV is quoted.
constexpr char kShop[] = R"toml(seed = 2026
macros = ["%%Word%%=[a-z]{3,6}"]

[[table]]
name = "customers"
rows = 30
key = "id"
columns = [
  "id=%%ROW%%",
  "name=%%Word%%, \"%%Word%%\"",
  "signed_up=%%DATE:2020-01-01,2024-12-31%%",
]

[[table]]
name = "products"
rows = 12
key = "id"
columns = ["id=%%ROW%%", "price=%%NUM:1.00,99.99%%"]

[[table]]
name = "orders"
parent = "customers"
per_parent = [0, 3]
key = "id"
columns = ["id=%%ROW%%", "customer_id=%%PARENT:id%%", "since=%%PARENT:signed_up%%"]

[[table]]
name = "order_items"
parent = "orders"
per_parent = { mean = 2.5, min = 1, max = 6 }
columns = [
  "order_id=%%PARENT:id%%",
  "product_id=%%REF:products.id%%",
  "unit_price=%%REF:products.price%%",
]
)toml";

// ASSERT_TRUE in a void helper can only return from this helper, so a failed open records a
// failure but the calling test goes on.
void WriteText(const QString& APath, const QByteArray& AText) {
  QFile f(APath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(AText);
}

// The fields of a CSV file's lines (quoted fields with doubled quotes).
std::vector<QStringList> ReadCSV(const QString& APath) {
  // EXPECT is used here because the function returns a value; if the open fails, readAll gives
  // empty text and no rows come back.
  QFile f(APath);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << APath.toStdString();
  const QString text = QString::fromUtf8(f.readAll());
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  // A small state machine: quoted is true between an opening quote and its closing quote, and only
  // outside quotes do commas and line feeds split fields. Example: the text "a ""b""",c followed
  // by a line feed gives one row with the fields a "b" and c.
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes, a doubled quote adds one quote to the field and skips the second one, so it
      // never closes the value.
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += c;
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      row += field;
      field.clear();
    } else if (c == u'\n') {
      row += field;
      field.clear();
      rows.push_back(row);
      row.clear();
    } else if (c != u'\r') {
      field += c;
    }
  }
  // A field and row after the last line feed are never pushed, so a file's final row counts only
  // when it ends in a line break.
  return rows;
}

// The rows the preview shows, as text.
std::vector<QStringList> PreviewRows(const TDataSetForm& AForm) {
  // The first entry is the header taken from the horizontal header items, so index 0 lines up with
  // a CSV's header line. A cell with no item reads as the empty text.
  std::vector<QStringList> rows;
  const QTableWidget* t = AForm.PreviewTable;
  QStringList header;
  for (int c = 0; c < t->columnCount(); ++c) header += t->horizontalHeaderItem(c)->text();
  rows.push_back(header);
  for (int r = 0; r < t->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < t->columnCount(); ++c) row += t->item(r, c) ? t->item(r, c)->text() : "";
    rows.push_back(row);
  }
  return rows;
}

// findItems without Qt::MatchRecursive searches only top-level items. Making the match current is
// what puts that table's columns in ColumnsMemo and makes it the one Preview shows.
void SelectTable(TDataSetForm& AForm, const QString& AName) {
  const auto found = AForm.TablesList->findItems(AName, Qt::MatchExactly, 0);
  ASSERT_EQ(found.size(), 1) << AName.toStdString();
  AForm.TablesList->setCurrentItem(found[0]);
}

class DataSetFormTest : public ::testing::Test {
 protected:
  // TestApp runs before any widget is built; the shop description is rewritten into this test's
  // own temporary folder.
  DataSetFormTest() {
    TestApp();
    file = dir.filePath("shop.toml");
    WriteText(file, kShop);
  }

  // Generates into the target and waits for the end; the progress seen per table.
  bool GenerateAndWait(TDataSetForm& AForm, std::map<QString, std::pair<qint64, qint64>>& ASeen) {
    bool finished = false;
    QObject::connect(&AForm, &TDataSetForm::TableProgress, &AForm,
                     [&](const QString& t, qint64 done, qint64 total) {
                       ASeen[t] = {done, total};
                     });
    QObject::connect(&AForm, &TDataSetForm::RunFinished, &AForm, [&] { finished = true; });
    if (!AForm.Generate()) return false;
    return QTest::qWaitFor([&] { return finished; }, 120000);
  }

  QTemporaryDir dir;
  QString file;
};

// The expected second column is derived from the description: per_parent = [0, 3] reads as "0 to 3
// per customers row", and the mean/min/max table reads as "about 2.5 (1 to 6)". The third column
// comes from the PARENT and REF macros.
TEST_F(DataSetFormTest, ListsTablesWithTheirRowCountsAndRelations) {
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  const std::vector<QStringList> expected = {
      {"customers", "30 rows", ""},
      {"products", "12 rows", ""},
      {"orders", "0 to 3 per customers row", "per parent: customers"},
      {"order_items", "about 2.5 (1 to 6) per orders row",
       "per parent: orders; refers to: products"},
  };
  ASSERT_EQ(form.TablesList->topLevelItemCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const QTreeWidgetItem* item = form.TablesList->topLevelItem(static_cast<int>(i));
    EXPECT_EQ((QStringList{item->text(0), item->text(1), item->text(2)}), expected[i]);
  }
  // The comparison is made as std::string so that a failure prints readable text.
  EXPECT_EQ(form.ProblemsMemo->toPlainText().toStdString(), "No problems found.");
  // The first table is selected, its columns in the box.
  EXPECT_EQ(form.ColumnsMemo->toPlainText(),
            "id=%%ROW%%\nname=%%Word%%, \"%%Word%%\"\nsigned_up=%%DATE:2020-01-01,2024-12-31%%");
}

TEST_F(DataSetFormTest, BrokenFilesShowTheirProblems) {
  // readWhole: the file reads, and only its tables' relations are wrong (the run refuses it
  // in words); otherwise it can be neither saved nor made, lest what could be read of it
  // pass for all of it.
  const struct {
    const char* text;
    const char* problem;
    bool readWhole;
  } cases[] = {
      {"[[table]]\nname = \"a\"\nrows = 3\ncolour = 1\ncolumns = [\"x=1\"]\n",
       "unknown key \"colour\"", false},
      {"[[table]]\nname = \"a\"\nrows = 3\ncolumns = [\"x=1\"]\n[[table]]\nname = \"b\"\n"
       "rows = -1\ncolumns = [\"y=1\"]\n",
       "rows must be a whole number", false},
      {"[[table]]\nname = \"a\"\nparent = \"nobody\"\nper_parent = 2\ncolumns = [\"x=1\"]\n",
       "nobody", true},
      {"[[table]]\nname = \"a\"\nrows = 3\ncolumns = [\"x=%%REF:b.y%%\"]\n", "b", true},
      {"seed = [\nnot toml", "", false},
  };
  // Every case overwrites the same broken.toml and builds a new form, so no state carries over
  // from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString path = dir.filePath("broken.toml");
    WriteText(path, c.text);
    TDataSetForm form;
    // OpenFile returns true only when the whole file was read, even if its relations are wrong.
    EXPECT_EQ(form.OpenFile(path), c.readWhole);
    const QString problems = form.ProblemsMemo->toPlainText();
    EXPECT_NE(problems, "No problems found.");
    // The problems name the file's path. In the last case the problem text is empty, which any
    // text contains, so that case checks only the path and that some problem is shown.
    EXPECT_TRUE(problems.contains(path)) << problems.toStdString();
    EXPECT_TRUE(problems.contains(QString::fromUtf8(c.problem))) << problems.toStdString();
    // Preview of what could be read ends in words, not a crash.
    form.Preview();
    EXPECT_EQ(form.SaveButton->isEnabled(), c.readWhole);
    EXPECT_EQ(form.GenerateButton->isEnabled(), c.readWhole);
    // SaveFile, like the two buttons, follows readWhole: a file read only in part cannot be
    // written back.
    EXPECT_EQ(form.SaveFile(dir.filePath("saved.toml")), c.readWhole);
    form.TargetEdit->setText(dir.filePath("out"));
    std::map<QString, std::pair<qint64, qint64>> seen;
    // A file read whole still starts a run, but the run must not complete, and the result label
    // names the file. A file read in part is refused before any run begins.
    if (c.readWhole) {
      ASSERT_TRUE(GenerateAndWait(form, seen));
      EXPECT_NE(form.LastOutcome().status, TRunStatus::rsCompleted);
      EXPECT_TRUE(form.ResultLabel->text().contains(form.FileEdit->text()))
          << form.ResultLabel->text().toStdString();
    } else {
      EXPECT_FALSE(form.Generate());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out/a.csv")));
    // The saved copy is removed, so each case starts without one.
    QFile::remove(dir.filePath("saved.toml"));
  }
}

// The qvrn command-line tool writes CSV files with seed 77. The form, given the same file and
// seed, must show the same header and first rows for every table.
TEST_F(DataSetFormTest, PreviewShowsTheRowsQvrnMakesWithTheSameSeed) {
  const QString out = dir.filePath("qvrn-out");
  QProcess qvrn;
  qvrn.start(QStringLiteral(QVRN_BINARY),
             {"--dataset", file, "-o", out, "--seed", "77", "--quiet"});
  // qvrn is given 60 s to finish; a nonzero exit prints its standard error.
  ASSERT_TRUE(qvrn.waitForFinished(60000));
  ASSERT_EQ(qvrn.exitCode(), 0) << qvrn.readAllStandardError().toStdString();

  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  form.SeedEdit->setText("77");
  for (const QString table : {"customers", "products", "orders", "order_items"}) {
    SCOPED_TRACE(table.toStdString());
    SelectTable(form, table);
    form.Preview();
    const std::vector<QStringList> made = ReadCSV(out + "/" + table + ".csv");
    const std::vector<QStringList> shown = PreviewRows(form);
    ASSERT_GT(made.size(), 1u);
    // The header plus up to kPreviewRows rows are compared. A table whose CSV is shorter than that
    // is compared whole.
    const size_t rows = std::min<size_t>(made.size(), TDataSetForm::kPreviewRows + 1);
    ASSERT_EQ(shown.size(), rows);
    for (size_t r = 0; r < rows; ++r) EXPECT_EQ(shown[r], made[r]) << "row " << r;
  }
}

TEST_F(DataSetFormTest, EditedColumnsAreSavedAndReadBack) {
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  SelectTable(form, "products");
  // The C++ text "\\\\" puts two backslashes into the column, so the round trip also checks
  // escaping inside TOML strings.
  form.ColumnsMemo->setPlainText("id=%%ROW%%\nlabel=\"[A-Z]{2}\\\\x\"\nprice=%%NUM:1.00,99.99%%");
  // Selecting another table has to keep the products edit in the description; the reopened file
  // checks this below.
  SelectTable(form, "order_items");
  form.ColumnsMemo->setPlainText("order_id=%%PARENT:id%%\nproduct_id=%%REF:products.id%%");
  // The relations follow the edit.
  EXPECT_EQ(form.TablesList->currentItem()->text(2), "per parent: orders; refers to: products");
  const QString saved = dir.filePath("saved.toml");
  ASSERT_TRUE(form.SaveFile(saved));

  TDataSetForm reopened;
  ASSERT_TRUE(reopened.OpenFile(saved)) << reopened.ProblemsMemo->toPlainText().toStdString();
  // The descriptions are compared field by field, including the perParent mean, min and max that
  // the TOML table form sets.
  const TDataSetDescription& a = form.DataSet();
  const TDataSetDescription& b = reopened.DataSet();
  EXPECT_EQ(b.seed, a.seed);
  EXPECT_EQ(b.macroTagLines.Text(), a.macroTagLines.Text());
  ASSERT_EQ(b.tables.size(), a.tables.size());
  for (size_t t = 0; t < a.tables.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(b.tables[t].name, a.tables[t].name);
    EXPECT_EQ(b.tables[t].columns.Text(), a.tables[t].columns.Text());
    EXPECT_EQ(b.tables[t].rows, a.tables[t].rows);
    EXPECT_EQ(b.tables[t].parent, a.tables[t].parent);
    EXPECT_EQ(b.tables[t].perParent.min, a.tables[t].perParent.min);
    EXPECT_EQ(b.tables[t].perParent.max, a.tables[t].perParent.max);
    EXPECT_EQ(b.tables[t].perParent.mean, a.tables[t].perParent.mean);
    EXPECT_EQ(b.tables[t].key, a.tables[t].key);
  }
  SelectTable(reopened, "products");
  EXPECT_EQ(reopened.ColumnsMemo->toPlainText(),
            "id=%%ROW%%\nlabel=\"[A-Z]{2}\\\\x\"\nprice=%%NUM:1.00,99.99%%");
}

TEST_F(DataSetFormTest, GeneratesIntoAFolderWithProgressPerTable) {
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  form.SeedEdit->setText("5");
  const QString out = dir.filePath("tables");
  form.TargetEdit->setText(out);
  std::map<QString, std::pair<qint64, qint64>> seen;
  ASSERT_TRUE(GenerateAndWait(form, seen));
  ASSERT_EQ(form.LastOutcome().status, TRunStatus::rsCompleted)
      << form.ResultLabel->text().toStdString();
  ASSERT_EQ(form.LastOutcome().tables.size(), 4u);
  for (const TTableOutcome& t : form.LastOutcome().tables) {
    const QString name = QS(t.table);
    SCOPED_TRACE(name.toStdString());
    const std::vector<QStringList> lines = ReadCSV(out + "/" + name + ".csv");
    ASSERT_FALSE(lines.empty());
    // One line of each CSV is the header, so the data lines are the line count minus one, and they
    // must equal the rows the run reports.
    EXPECT_EQ(static_cast<qint64>(lines.size()) - 1, t.run.Rows);
    // The last progress shown for the table: all of its rows.
    ASSERT_TRUE(seen.count(name));
    // The last progress signal for a table carries done and total both equal to its row count.
    EXPECT_EQ(seen[name].first, t.run.Rows);
    EXPECT_EQ(seen[name].second, t.run.Rows);
  }
  // The progress label still names the last table written, and the buttons are back to their idle
  // state.
  EXPECT_TRUE(
      form.ProgressLabel->text().startsWith(QS(form.LastOutcome().tables.back().table) + ": "));
  EXPECT_TRUE(form.GenerateButton->isEnabled());
  EXPECT_FALSE(form.BreakButton->isEnabled());
}

TEST_F(DataSetFormTest, GeneratesIntoSQLiteWithEveryForeignKeyHeld) {
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  form.TargetComboBox->setCurrentIndex(TDataSetForm::tgSQLite);
  const QString db = dir.filePath("shop.db");
  form.TargetEdit->setText(db);
  std::map<QString, std::pair<qint64, qint64>> seen;
  ASSERT_TRUE(GenerateAndWait(form, seen));
  ASSERT_EQ(form.LastOutcome().status, TRunStatus::rsCompleted)
      << form.ResultLabel->text().toStdString();
  EXPECT_EQ(seen.size(), 4u);

  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
  // Counts the rows a statement returns, whatever they hold.
  const auto count = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rows;
  };
  // foreign_key_check returns one row per row that breaks a foreign key, so zero means every
  // reference is held.
  EXPECT_EQ(count("PRAGMA foreign_key_check"), 0);
  // Foreign keys are declared: the check above looks at something.
  EXPECT_GT(count("PRAGMA foreign_key_list(orders)"), 0);
  for (const TTableOutcome& t : form.LastOutcome().tables) {
    sqlite3_stmt* st = nullptr;
    // count(*) always returns exactly one row, whose first column is the table's row count.
    const std::string sql = "SELECT count(*) FROM " + rtl::StringToUtf8(t.table);
    ASSERT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), t.run.Rows) << sql;
    EXPECT_EQ(seen[QS(t.table)].first, t.run.Rows);
    sqlite3_finalize(st);
  }
  sqlite3_close(handle);
}

TEST_F(DataSetFormTest, GeneratesIntoPostgreSQLWithEveryForeignKeyHeld) {
  using test_support::TestPostgres;
  // Without a PostgreSQL server to start, the test is skipped rather than failed.
  if (!TestPostgres::Available()) GTEST_SKIP() << TestPostgres::kMissing;
  TestPostgres pg;
  ASSERT_TRUE(pg.Started()) << pg.Log();
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(file));
  form.TargetComboBox->setCurrentIndex(TDataSetForm::tgPostgreSQL);
  // With a PostgreSQL target, the target field holds connection text rather than a path, so there
  // is nothing to browse for.
  EXPECT_FALSE(form.BrowseButton->isEnabled());
  form.TargetEdit->setText(QString::fromStdString(pg.ConnInfo()));
  std::map<QString, std::pair<qint64, qint64>> seen;
  ASSERT_TRUE(GenerateAndWait(form, seen));
  ASSERT_EQ(form.LastOutcome().status, TRunStatus::rsCompleted)
      << form.ResultLabel->text().toStdString();
  // pg.Query returns its result as text, one line per row, so a single count compares as the
  // number followed by a line feed.
  for (const TTableOutcome& t : form.LastOutcome().tables)
    EXPECT_EQ(pg.Query("SELECT count(*) FROM " + rtl::StringToUtf8(t.table) + ";"),
              std::to_string(t.run.Rows) + "\n");
  // The three foreign keys are declared (orders to customers, order_items to orders and to
  // products), and no row refers to a row that is not there.
  EXPECT_EQ(pg.Query("SELECT count(*) FROM information_schema.table_constraints "
                     "WHERE constraint_type = 'FOREIGN KEY';"),
            "3\n");
  // A LEFT JOIN that finds no parent leaves c.id NULL, so a count of zero means no order refers to
  // a missing customer.
  EXPECT_EQ(pg.Query("SELECT count(*) FROM orders o LEFT JOIN customers c "
                     "ON c.id = o.customer_id WHERE c.id IS NULL;"),
            "0\n");
  EXPECT_EQ(pg.Query("SELECT count(*) FROM order_items i LEFT JOIN products p "
                     "ON p.id = i.product_id WHERE p.id IS NULL;"),
            "0\n");
}

TEST_F(DataSetFormTest, BreakStopsTheRunAndTheWindowStaysResponsive) {
  const QString path = dir.filePath("big.toml");
  // 200000000 rows keep the first table running until the break comes. The second table checks
  // that the break stops the whole run and not just the current table.
  WriteText(path,
            "[[table]]\nname = \"big\"\nrows = 200000000\ncolumns = [\"id=%%ROW%%\", "
            "\"text=[a-z]{40}\"]\n[[table]]\nname = \"after\"\nrows = 5\ncolumns = [\"x=1\"]\n");
  TDataSetForm form;
  ASSERT_TRUE(form.OpenFile(path));
  form.TargetEdit->setText(dir.filePath("big"));
  bool finished = false;
  QObject::connect(&form, &TDataSetForm::RunFinished, [&] { finished = true; });
  qint64 shown = 0;
  QObject::connect(&form, &TDataSetForm::TableProgress,
                   [&](const QString&, qint64 done, qint64) { shown = done; });
  ASSERT_TRUE(form.Generate());
  EXPECT_FALSE(form.GenerateButton->isEnabled());
  EXPECT_TRUE(form.BreakButton->isEnabled());
  // Rows are counted while the event loop runs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 30000));
  form.BreakButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
  EXPECT_TRUE(form.LastOutcome().broken);
  // Only the table that was broken off appears in the outcome; "after" was never started.
  ASSERT_EQ(form.LastOutcome().tables.size(), 1u);
  EXPECT_LT(form.LastOutcome().tables[0].run.Rows, 200000000);
  EXPECT_TRUE(form.ResultLabel->text().startsWith("Broken off in table big"))
      << form.ResultLabel->text().toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("big/after.csv")));
}

class DataSetButtonTest : public TScratchSettingsTest {};

TEST_F(DataSetButtonTest, TheMainWindowOpensTheDataSetWindow) {
  TMainForm main;
  main.show();
  main.DataSetButton->click();
  ASSERT_NE(main.DataSetWindow(), nullptr);
  EXPECT_TRUE(main.DataSetWindow()->isVisible());
  // The second click must show the existing window again: the main window still has exactly one
  // TDataSetForm child.
  main.DataSetButton->click();  // the same window again
  EXPECT_EQ(main.findChildren<TDataSetForm*>().size(), 1);
}

}  // namespace

namespace {

// Saves pictures of the Data Set window in a light and a dark palette, for the documentation:
//   mainwindow_tests --gtest_also_run_disabled_tests --gtest_filter='*DataSetScreenshots*'
// writes docs/screenshots/dataset-*.png of this source tree (or QUORVANE_SCREENSHOT_DIR).
TEST_F(DataSetFormTest, DISABLED_SaveDataSetScreenshots) {
  QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
  // Without the environment variable, pictures go to docs/screenshots relative to
  // QUORVANE_TEST_DATA.
  if (folder.isEmpty()) folder = QStringLiteral(QUORVANE_TEST_DATA "/../../docs/screenshots");
  ASSERT_TRUE(QDir().mkpath(folder));
  // With the Fusion style set, standardPalette gives that style's light palette, and DarkPalette
  // supplies the dark one.
  QApplication::setStyle(QStringLiteral("Fusion"));
  const std::pair<QString, QPalette> themes[] = {
      {QStringLiteral("light"), QApplication::style()->standardPalette()},
      {QStringLiteral("dark"), DarkPalette()}};
  for (const auto& [theme, palette] : themes) {
    QApplication::setPalette(palette);
    TDataSetForm form;
    form.show();
    // Names relative to the scratch folder, as a user might type them.
    const QString current = QDir::currentPath();
    // Relative names such as shop.toml and shop-light resolve against the scratch folder while it
    // is current. The old current folder comes back before the picture is saved, so a relative
    // screenshot folder resolves as it did at the start.
    QDir::setCurrent(dir.path());
    ASSERT_TRUE(form.OpenFile("shop.toml"));
    form.SeedEdit->setText("2026");
    form.TargetEdit->setText("shop-" + theme);
    std::map<QString, std::pair<qint64, qint64>> seen;
    ASSERT_TRUE(GenerateAndWait(form, seen));
    SelectTable(form, "order_items");
    form.Preview();
    // Pending layout and paint events are handled before grab, so the picture shows the preview
    // just filled.
    QApplication::processEvents();
    const QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB888);
    QDir::setCurrent(current);
    const QString path = folder + QStringLiteral("/dataset-") + theme + QStringLiteral(".png");
    // For PNG, Qt maps quality 0 to the strongest compression, which loses nothing.
    EXPECT_TRUE(image.save(path, "PNG", 0)) << path.toStdString();
  }
}

}  // namespace
