// Runs loaded into SQLite files through libsqlite3, read back with libsqlite3.
#include "db/SQLiteOutput.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/DatabaseOutputs.h"
#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "run/GenerateRun.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;
using test_support::ReadBytes;

using Row = std::vector<std::optional<std::string>>;  // nullopt: NULL

// Every row of a query, NULL told apart from the empty text.
std::vector<Row> Select(const fs::path& file, const std::string& sql) {
  // The file is opened read-only so a query cannot change the file under test. The handle is
  // closed even when opening fails, since SQLite may hand one back on failure.
  sqlite3* db = nullptr;
  std::vector<Row> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          // Values are read as blobs with their byte counts, so embedded NUL bytes survive. A null
          // pointer for a zero-length value becomes the empty string, which keeps it distinct from
          // SQL NULL.
          const auto* text = static_cast<const char*>(sqlite3_column_blob(st, i));
          row.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(st, i)));
        }
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Opens the file read-write to set up tables before a run. Any error text from sqlite3_exec goes
// into the failure message and is then freed.
void Exec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Full runs: each test sets columns and rows in in, then calls Execute. Execute generates in gmSQL
// mode with seed 3 on three threads and loads into test.db inside dir.
struct SQLiteRun : ::testing::Test {
  SQLiteRun() {
    in.Database = TDatabaseKind::SQLite;
    in.DatabaseLocation = test_support::PathString(file);
    in.SQLTableName = u"people";
    run.SetSeed(3);
    run.SetThreads(3);
    run.SetDatabaseOpener(OpenDatabaseOutput);
  }
  const TRunOutcome& Execute() { return run.Execute(in, gmSQL); }

  test_support::ScratchDir dir;
  fs::path file = dir / "test.db";
  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  // run is built from quorvane, progress and done, so they are declared above it and constructed
  // before it.
  TGenerateRun run{quorvane, progress, done};
  TGenerateInputs in;
};

TEST_F(SQLiteRun, CreatesTheFileAndTheTableAndAppendsToThemLater) {
  // Two blocks of rows on three threads; awkward text; a hidden column.
  in.Columns.SetText(u"id=%%ROW%%\nname=it's \"x\" \u00e9\U0001F600\n@hidden=h\nlast=%%=@hidden%%");
  in.Rows = u"5000";
  const TRunOutcome& o = Execute();
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(o.Rows, 5000);
  EXPECT_EQ(rtl::StringToUtf8(o.CompletionText),
            "Completed. 5000 rows loaded into table people of " + file.string() + ".");
  // @hidden is not in the schema, yet last copies its value through %%=@hidden%%. The %%ROW%%
  // column id is typed INTEGER.
  EXPECT_EQ(Select(file, "SELECT sql FROM sqlite_schema")[0][0],
            "CREATE TABLE \"people\" (\"id\" INTEGER, \"name\" TEXT, \"last\" TEXT)");
  const std::vector<Row> rows = Select(file, "SELECT id, name, last FROM people ORDER BY rowid");
  ASSERT_EQ(rows.size(), 5000u);
  // Ordering by rowid checks that rows made on several threads arrive in row order: row i holds id
  // i+1.
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i], (Row{std::to_string(i + 1), "it's \"x\" \xC3\xA9\xF0\x9F\x98\x80", "h"}))
        << i;

  // The table exists now: a second run adds its rows.
  TProgress p;
  // A new run object with its own progress reuses the same inputs. Because the table now exists,
  // it must append rather than recreate, giving 5000 + 3 = 5003 rows.
  TGenerateRun again(quorvane, p, done);
  again.SetDatabaseOpener(OpenDatabaseOutput);
  in.Rows = u"3";
  ASSERT_EQ(again.Execute(in, gmSQL).Status, TRunStatus::rsCompleted);
  EXPECT_EQ(Select(file, "SELECT count(*) FROM people")[0][0], "5003");
}

TEST_F(SQLiteRun, AFailureRollsBackAndLeavesTheDatabaseAsItWas) {
  // Row 9000 breaks the table's unique key after two chunks of rows have been inserted.
  Exec(file,
       "CREATE TABLE people (id TEXT UNIQUE, name TEXT); INSERT INTO people VALUES ('9000', "
       "'old');");
  // The raw bytes are kept to show afterwards that the file is byte-for-byte unchanged, not only
  // equal in content.
  const std::string before = ReadBytes(file);
  in.Columns.SetText(u"id=%%ROW%%\nname=new");
  in.Rows = u"20000";
  const TRunOutcome& o = Execute();
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_NE(rtl::StringToUtf8(o.Message).find("UNIQUE constraint failed: people.id"),
            std::string::npos)
      << rtl::StringToUtf8(o.Message);
  // Rows is 0 even though earlier chunks were inserted, because their inserts were undone along
  // with the rest.
  EXPECT_EQ(o.Rows, 0);
  EXPECT_EQ(Select(file, "SELECT * FROM people"), (std::vector<Row>{{"9000", "old"}}));
  EXPECT_TRUE(ReadBytes(file) == before);
  EXPECT_FALSE(fs::exists(dir / "test.db-journal"));
}

// The real output, with something done after the first rows have reached the database:
// a Break pressed, or a failure of the run.
class AfterRowsOutput : public TDatabaseOutput {
 public:
  AfterRowsOutput(std::unique_ptr<TDatabaseOutput> AInner, std::function<void()> AAfter)
      : FInner(std::move(AInner)), FAfter(std::move(AAfter)) {}
  const TRowEncoder& Encoder() const override { return FInner->Encoder(); }
  // The action runs only after the inner output has written the batch, so a throw or a Break
  // happens once rows have really reached the database. Every other call passes straight through.
  void WriteRows(std::string_view b, const uint32_t* e, size_t n) override {
    FInner->WriteRows(b, e, n);
    FAfter();
  }
  void Flush() override { FInner->Flush(); }
  void Commit() override { FInner->Commit(); }
  void Rollback() noexcept override { FInner->Rollback(); }
  String TargetText() const override { return FInner->TargetText(); }

 private:
  std::unique_ptr<TDatabaseOutput> FInner;
  std::function<void()> FAfter;
};

// Each case starts without a database file. The failure comes either from CREATE TABLE (the
// duplicate column a) or from a throw after the first written batch. Either way, neither the file
// nor its journal may remain.
TEST_F(SQLiteRun, AFailedRunLeavesNoFileWhereThereWasNone) {
  in.Rows = u"100000";
  struct Case {
    const char* what;
    const char16_t* columns;
    bool failAfterRows;
    const char* message;
  } cases[] = {
      {"the table cannot be created", u"a=1\na=2", false, "duplicate column name: a"},
      {"the run fails after rows were inserted", u"a=%%ROW%%", true, "the disk is on fire"},
  };
  for (const Case& c : cases) {
    in.Columns.SetText(c.columns);
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    // Per case, the opener returns either the plain SQLite output or one wrapped so that the first
    // written batch throws.
    r.SetDatabaseOpener([&](const TDatabaseRequest& q) -> std::unique_ptr<TDatabaseOutput> {
      if (!c.failAfterRows) return OpenDatabaseOutput(q);
      return std::make_unique<AfterRowsOutput>(
          OpenDatabaseOutput(q), [] { throw rtl::Exception(u"the disk is on fire"); });
    });
    const TRunOutcome& o = r.Execute(in, gmSQL);
    EXPECT_EQ(o.Status, TRunStatus::rsFailed) << c.what;
    EXPECT_NE(rtl::StringToUtf8(o.Message).find(c.message), std::string::npos)
        << c.what << ": " << rtl::StringToUtf8(o.Message);
    EXPECT_EQ(o.Rows, 0) << c.what;
    EXPECT_FALSE(fs::exists(file)) << c.what;
    EXPECT_FALSE(fs::exists(dir / "test.db-journal")) << c.what;
  }
}

TEST_F(SQLiteRun, AFileThatCannotBeOpenedIsAFailureNamingIt) {
  // The folder missing does not exist, so SQLite cannot create the file. The message must quote
  // the full path and then add SQLite's own error text.
  in.DatabaseLocation = test_support::PathString(dir / "missing" / "test.db");
  in.Columns.SetText(u"a=1");
  const TRunOutcome& o = Execute();
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_EQ(rtl::StringToUtf8(o.Message), "Cannot open SQLite database \"" +
                                              (dir / "missing" / "test.db").string() +
                                              "\". unable to open database file");
}

TEST_F(SQLiteRun, ABreakCommitsTheCompleteRowsSoFar) {
  in.Columns.SetText(u"id=%%ROW%%");
  in.Rows = u"100000000";
  // Break is pressed after each written batch, so the run stops far short of 100000000 rows. A
  // completed, broken run must report exactly the rows that were committed, all whole and numbered
  // from 1 in order.
  run.SetDatabaseOpener([this](const TDatabaseRequest& r) -> std::unique_ptr<TDatabaseOutput> {
    return std::make_unique<AfterRowsOutput>(OpenDatabaseOutput(r),
                                             [this] { progress.BreakClick(); });
  });
  const TRunOutcome& o = Execute();
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_TRUE(o.Broken);
  EXPECT_GT(o.Rows, 0);
  EXPECT_LT(o.Rows, 100000000);
  const std::vector<Row> rows = Select(file, "SELECT id FROM people ORDER BY rowid");
  ASSERT_EQ(static_cast<int64_t>(rows.size()), o.Rows);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i][0], std::to_string(i + 1));
}

TEST(SQLiteOutput, NullsEmptyTextAndEveryCharacterRoundTrip) {
  test_support::ScratchDir dir;
  TDatabaseRequest request;
  request.Kind = TDatabaseKind::SQLite;
  request.Location = test_support::PathString(dir / "v.db");
  // The schema-qualified name main.v creates table v in the main database, which the query then
  // reads as plain v.
  request.Table = u"main.v";
  request.Columns = {u"a", u"hidden", u"b", u"c"};
  request.Written = {0, 2, 3};
  auto out = OpenSQLiteOutput(request);
  TByteBuffer bytes;
  std::vector<uint32_t> ends;
  // Holds an embedded NUL, a tab, non-ASCII characters and a lone high surrogate, which comes back
  // as U+FFFD.
  const String odd = String(u"nul\0tab\t", 8) + u"\u00e9\U0001F600" + String(1, u'\xD800');
  const std::vector<std::vector<rtl::StringView>> values = {{u"", u"x", u"", u""},
                                                            {odd, u"x", u"'", u"\""}};
  // Row 1 makes a NULL while b and c stay empty text. Row 2 makes c NULL while b holds a quote.
  // NULL and "" therefore sit side by side in the result.
  const std::vector<std::vector<uint8_t>> nulls = {{1, 0, 0, 0}, {0, 0, 0, 1}};
  for (size_t r = 0; r < values.size(); ++r) {
    out->Encoder().AppendRow(static_cast<int64_t>(r + 1), values[r], nulls[r], bytes, false);
    // Each entry is the buffer size right after a row, which is that row's end offset in bytes.
    ends.push_back(static_cast<uint32_t>(bytes.Size()));
  }
  out->WriteRows(bytes.View(), ends.data(), ends.size());
  out->Commit();
  EXPECT_EQ(
      Select(dir / "v.db", "SELECT a, b, c FROM v ORDER BY rowid"),
      (std::vector<Row>{{std::nullopt, "", ""},
                        {std::string("nul\0tab\t", 8) + "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD", "'",
                         std::nullopt}}));
}

TEST_F(SQLiteRun, ColumnsTakeTheirInferredTypesSoNumbersCompareAsNumbers) {
  in.Columns.SetText(
      u"id=%%ROW%%\namount=%%NUM:0.00,99.99%%\nborn=%%DATE:2000-01-01,2000-12-31%%\n"
      u"seen=%%DATETIME%%\nu=%%UUID%%\nmaybe=%%NULL:50%%\nn=%%NUM:-5,5%%\nname=[a-z]{3}");
  in.Rows = u"5000";
  const TRunOutcome& o = Execute();
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  // The inferred types show in the schema. %%ROW%% and integer ranges give INTEGER, and the
  // decimal range gives NUMERIC. Dates, datetimes, UUIDs, the nullable column and the pattern
  // column give TEXT.
  EXPECT_EQ(Select(file, "SELECT sql FROM sqlite_schema")[0][0],
            "CREATE TABLE \"people\" (\"id\" INTEGER, \"amount\" NUMERIC, \"born\" TEXT, \"seen\" "
            "TEXT, \"u\" TEXT, \"maybe\" TEXT, \"n\" INTEGER, \"name\" TEXT)");
  // As text the largest id would be '999'.
  EXPECT_EQ(Select(file, "SELECT max(id), typeof(max(id)), min(n), max(n) FROM people"),
            (std::vector<Row>{{"5000", "integer", "-5", "5"}}));
  // Only rows with a fractional amount are selected. There amount must be stored as real, while id
  // and n stay integer and born stays text.
  EXPECT_EQ(
      Select(file,
             "SELECT DISTINCT typeof(id), typeof(amount), typeof(born), typeof(n) FROM people "
             "WHERE amount <> CAST(amount AS INTEGER)"),
      (std::vector<Row>{{"integer", "real", "text", "integer"}}));
  // Counts above 1000 of 5000 show that amounts and dates compare as values within their ranges,
  // and that real NULLs are stored in maybe.
  EXPECT_EQ(Select(file,
                   "SELECT count(*) > 1000, sum(maybe IS NULL) > 1000 FROM people WHERE "
                   "amount BETWEEN 0 AND 99.99 AND date(born) = born"),
            (std::vector<Row>{{"1", "1"}}));
}

// Rows of a request loaded through the output's own encoder, then committed.
void Load(const TDatabaseRequest& ARequest,
          const std::vector<std::vector<rtl::StringView>>& ARows) {
  // Rows are numbered from 1 and have no NULLs. One WriteRows call and one Commit make each Load a
  // single unit, which the refused load further down relies on.
  auto out = OpenSQLiteOutput(ARequest);
  TByteBuffer bytes;
  std::vector<uint32_t> ends;
  for (size_t r = 0; r < ARows.size(); ++r) {
    out->Encoder().AppendRow(static_cast<int64_t>(r + 1), ARows[r], {}, bytes, false);
    ends.push_back(static_cast<uint32_t>(bytes.Size()));
  }
  out->WriteRows(bytes.View(), ends.data(), ends.size());
  out->Commit();
}

TDatabaseRequest KeyedRequest(const fs::path& AFile, const String& ATable) {
  TDatabaseRequest request;
  request.Kind = TDatabaseKind::SQLite;
  request.Location = test_support::PathString(AFile);
  request.Table = ATable;
  request.Columns = {u"id", u"@tmp", u"parent", u"code"};
  request.Written = {0, 2, 3};
  // id and parent are typed Integer. @tmp and code keep the default, which the schema shows as
  // TEXT for code.
  request.Types = {TColumnType{TColumnKind::Integer}, {}, TColumnType{TColumnKind::Integer}, {}};
  return request;
}

TEST(SQLiteOutput, CreatesThePrimaryAndForeignKeysWithTheTable) {
  test_support::ScratchDir dir;
  const fs::path file = dir / "k.db";
  TDatabaseRequest parent = KeyedRequest(file, u"main.p");
  // Key indices refer to the request's columns, so {0, 3} names id and code.
  parent.PrimaryKey = {0, 3};
  Load(parent, {{u"1", u"", u"", u"a"}, {u"2", u"", u"", u"b"}});
  TDatabaseRequest child = KeyedRequest(file, u"c");
  child.PrimaryKey = {0};
  // Columns 2 and 3 (parent, code) refer to p's id and code. The target main.p is written as "p"
  // in the schema.
  child.ForeignKeys = {{{2, 3}, u"main.p", {u"id", u"code"}}};
  // Child 11 pairs parent 2 with code a, which p lacks, since p holds (1, a) and (2, b). That
  // makes it the one row the foreign key check reports.
  Load(child, {{u"10", u"", u"1", u"a"}, {u"11", u"", u"2", u"a"}, {u"12", u"", u"2", u"b"}});
  EXPECT_EQ(
      Select(file, "SELECT sql FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
      (std::vector<Row>{
          {"CREATE TABLE \"c\" (\"id\" INTEGER, \"parent\" INTEGER, \"code\" TEXT, PRIMARY KEY "
           "(\"id\"), FOREIGN KEY (\"parent\", \"code\") REFERENCES \"p\" (\"id\", \"code\"))"},
          {"CREATE TABLE \"p\" (\"id\" INTEGER, \"parent\" INTEGER, \"code\" TEXT, PRIMARY KEY "
           "(\"id\", \"code\"))"}}));
  // The row whose (parent, code) no row of p has is the one SQLite finds (by its rowid, which
  // an INTEGER primary key is).
  EXPECT_EQ(Select(file, "PRAGMA foreign_key_check"), (std::vector<Row>{{"c", "11", "p", "0"}}));
  // The primary key holds: a second row 10 is refused and nothing of that load stays.
  TDatabaseRequest again = KeyedRequest(file, u"c");
  again.PrimaryKey = {0};
  // Row 13 is valid but row 10 repeats the key, so Load throws. The count staying at 3 shows that
  // row 13 was not kept either.
  EXPECT_THROW(Load(again, {{u"13", u"", u"1", u"a"}, {u"10", u"", u"1", u"a"}}), EDatabaseError);
  EXPECT_EQ(Select(file, "SELECT count(*) FROM c"), (std::vector<Row>{{"3"}}));
}

TEST(SQLiteOutput, AKeyOfAColumnThatIsNotLoadedIsRefusedBeforeAFileIsMade) {
  test_support::ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void(TDatabaseRequest&)> change;
    const char* message;
  } cases[] = {
      {"primary key", [](TDatabaseRequest& r) { r.PrimaryKey = {1}; },
       "Column \"@tmp\" of a key of table t is not loaded: a key is made of loaded columns."},
      {"foreign key",
       [](TDatabaseRequest& r) {
         r.ForeignKeys = {{{0, 1}, u"p", {u"a", u"b"}}};
       },
       "Column \"@tmp\" of a key of table t is not loaded: a key is made of loaded columns."},
      {"foreign key of other counts",
       [](TDatabaseRequest& r) {
         r.ForeignKeys = {{{0, 2}, u"p", {u"id"}}};
       },
       "A foreign key of table t to p names 2 columns that refer to 1: the counts must match."},
  };
  for (const Case& c : cases) {
    // Keys are checked when the output is opened, before any file exists. Index 1 is @tmp, which
    // is not among the written columns. A foreign key also needs as many referring columns as
    // referenced ones.
    TDatabaseRequest request = KeyedRequest(dir / "none.db", u"t");
    c.change(request);
    try {
      OpenSQLiteOutput(request);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(rtl::StringToUtf8(e.Message()), c.message) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "none.db")) << c.what;
  }
}

}  // namespace
