/*
 * Tests the run that turns TGenerateInputs into rows in one of three modes: list (lines kept in
 * memory), file, or SQL text. Each case fills the inputs, calls Execute (or Prepare, Start, Wait
 * and Finish in that order) and then checks the TRunOutcome: status, message, refusal reason,
 * subject, row count and completion text. It compares these against the bytes in the file or the
 * collected lines. Refusal cases first write "keep me" into the output file and check it is still
 * there, which shows that every check runs before the file is touched. The stand-alone helpers for
 * name quoting, delimiter markers, CREATE TABLE text, name problems and input warnings are tested
 * on their own.
 */
#include "run/GenerateRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"
#include "textio/LineWriter.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

using test_support::ReadBytes;

// Each test gets its own scratch directory, an output path inside it, and a run built from the
// fixture's generator, progress and done event. Execute runs the fixture's inputs through that run
// in one call.
struct GenerateRunTest : ::testing::Test {
  // Seeds the rtl random source with a fixed value before each test, so the pattern values a run
  // draws repeat from one test run to the next.
  void SetUp() override { rtl::RandSeed(7); }
  String U(const fs::path& p) { return test_support::PathString(p); }
  const TRunOutcome& Execute(TGenerateMode mode) { return run.Execute(in, mode); }

  test_support::ScratchDir dir;
  fs::path out = dir / "out.csv";
  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  // Declared after quorvane, progress and done because members are initialized in declaration
  // order, so the three objects the run is built from already exist.
  TGenerateRun run{quorvane, progress, done};
  TGenerateInputs in;
};

// Pins the defaults of a fresh TGenerateInputs that other tests rely on, such as two pattern
// columns, 1000 rows, comma delimiter and list mode.
TEST(GenerateInputs, DesignedDefaults) {
  TGenerateInputs in;
  EXPECT_EQ(in.Columns.Text(), u"Column1=[0-9]{6}\r\nColumn2=[A-Z]{5,10}\r\n");
  EXPECT_EQ(in.Rows, u"1000");
  EXPECT_EQ(in.Delimiter, u",");
  EXPECT_EQ(in.QuoteChar, u"\"");
  EXPECT_EQ(in.AliasSymbol, u"@");
  EXPECT_TRUE(in.QuoteValues && in.WriteHeader && in.UseAliasSymbol && in.EvaluatePredefinedTags);
  EXPECT_FALSE(in.RotateAsPatterns || in.SQLEscapeNames);
  EXPECT_EQ(in.Mode, gmList);
}

// Name quoting is on only when the first argument is true; with false the result is qNone whatever
// style is passed. ExpandDelimiter turns ^t or ^T into a TAB anywhere in the text and leaves other
// caret pairs, such as ^n, as typed.
TEST(GenerateRunHelpers, QuotesAndTabMarkers) {
  EXPECT_EQ(NameQuotesFrom(false, TSQLQuoting::SquareBrackets), qNone);
  EXPECT_EQ(NameQuotesFrom(true, TSQLQuoting::SquareBrackets), qSquareBrackets);
  EXPECT_EQ(NameQuotesFrom(true, TSQLQuoting::Backticks), qBackticks);
  EXPECT_EQ(NameQuotesFrom(true, TSQLQuoting::DoubleQuotes), qDoubleQuotes);
  EXPECT_EQ(ExpandDelimiter(u"^t"), u"\t");
  EXPECT_EQ(ExpandDelimiter(u"a^Tb^t"), u"a\tb\t");
  EXPECT_EQ(ExpandDelimiter(u"^n"), u"^n");
}

// The @-prefixed column is generated but left out of both the header and the rows, so each line
// holds two quoted fields.
TEST_F(GenerateRunTest, WorkedExampleWritesQuotedHeaderWithoutTheAliasColumn) {
  in.Columns.SetText(u"Column1=[0-9]{6}\n@Hidden=[a-z]{3}\nColumn2=[A-Z]{5,10}\n");
  in.Rows = u"2";
  in.OutputFile = U(out);
  const TRunOutcome& o = Execute(gmFile);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(o.Rows, 2);
  EXPECT_EQ(o.CompletionText, u"Completed. 2 rows generated.");
  EXPECT_TRUE(std::regex_match(
      ReadBytes(out),
      std::regex("\"Column1\",\"Column2\"\r\n(\"[0-9]{6}\",\"[A-Z]{5,10}\"\r\n){2}")))
      << ReadBytes(out);
}

// With one column the delimiter never appears, so ^t only has to be accepted here. The bytes show
// the three-byte UTF-8 mark first and LF after every line.
TEST_F(GenerateRunTest, ByteOrderMarkAndUnixLineEnds) {
  in.Columns.SetText(u"a=x");
  in.Rows = u"2";
  in.OutputFile = U(out);
  in.OutFileFormat = TOutFileFormat::UTF8BOM;
  in.OutFileEndings = TLineEnds::Unix;
  in.Delimiter = u"^t";
  ASSERT_EQ(Execute(gmFile).Status, TRunStatus::rsCompleted);
  EXPECT_EQ(ReadBytes(out), "\xEF\xBB\xBF\"a\"\n\"x\"\n\"x\"\n");
}

// With zero rows the file holds the header line alone, and with the default file format no
// byte-order mark comes before it.
TEST_F(GenerateRunTest, ZeroRowsWriteTheHeaderAloneAndNoBom) {
  in.OutputFile = U(out);
  in.Rows = u"0";
  const TRunOutcome& o = Execute(gmFile);
  EXPECT_EQ(o.CompletionText, u"Completed. 0 rows generated.");
  EXPECT_EQ(ReadBytes(out), "\"Column1\",\"Column2\"\r\n");
}

// The first case has both a bad row count and an empty table name but reports the row count, so
// the row count is checked before the table name. An unreadable rotate file is a failure rather
// than a refusal, and its message must contain the path.
TEST_F(GenerateRunTest, RefusalsComeInOrderAndLeaveTheOutputFileAlone) {
  struct Case {
    const char* what;
    TGenerateMode mode;
    const char16_t* rows;
    const char16_t* table;
    bool withFile;
    const char16_t* rotates;
    TRunStatus status;
    std::string message;  // regex
  } cases[] = {
      {"row count first", gmSQL, u"12a", u"", true, u"", TRunStatus::rsInvalidInput,
       "'12a' is not a valid integer value"},
      {"table name", gmSQL, u"5", u"", true, u"", TRunStatus::rsRefused,
       "The SQL table name is empty\\."},
      {"output file name", gmFile, u"5", u"", false, u"", TRunStatus::rsRefused,
       "The output file name is empty\\."},
      {"unreadable rotate file", gmFile, u"5", u"", true, u"tag=/nonexistent/list.txt",
       TRunStatus::rsFailed, ".*/nonexistent/list\\.txt.*"},
  };
  for (const Case& c : cases) {
    { std::ofstream(out, std::ios::binary) << "keep me"; }
    TRowValueGenerator q;
    TProgress p;
    // A fresh generator, progress and run for every case, so nothing loaded or set by an earlier
    // case carries over.
    TGenerateRun r(q, p, done);
    TGenerateInputs inputs;
    inputs.Rows = c.rows;
    inputs.SQLTableName = c.table;
    // Without a file the path is the empty string, which the output-file-name case must refuse.
    inputs.OutputFile = c.withFile ? U(out) : String();
    inputs.Rotates.SetText(c.rotates);
    const TRunOutcome& o = r.Execute(inputs, c.mode);
    EXPECT_EQ(o.Status, c.status) << c.what;
    EXPECT_TRUE(std::regex_match(rtl::StringToUtf8(o.Message), std::regex(c.message)))
        << c.what << ": " << rtl::StringToUtf8(o.Message);
    EXPECT_EQ(o.Rows, 0) << c.what;
    EXPECT_TRUE(o.CompletionText.empty()) << c.what;
    EXPECT_EQ(ReadBytes(out), "keep me") << c.what;
    // Even a run that is turned down leaves its progress terminated.
    EXPECT_TRUE(p.Terminated()) << c.what;
  }
}

// The parent directory does not exist, so opening the file fails. The message must name the path
// that could not be written.
TEST_F(GenerateRunTest, UnwritableOutputIsAFailureNamingTheFile) {
  in.OutputFile = U(dir / "missing" / "out.csv");
  const TRunOutcome& o = Execute(gmFile);
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_NE(rtl::StringToUtf8(o.Message).find("missing/out.csv"), std::string::npos);
}

// /dev/full accepts an open but fails every write for lack of space; the test is skipped where the
// device is absent.
TEST_F(GenerateRunTest, AWriteErrorCountsOnlyTheRowsThatReachedTheTarget) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  in.OutputFile = u"/dev/full";
  in.Rows = u"100000";
  const TRunOutcome& o = Execute(gmFile);
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_NE(rtl::StringToUtf8(o.Message).find("/dev/full"), std::string::npos)
      << rtl::StringToUtf8(o.Message);
  // The device takes nothing: no row is counted as written, however many were made.
  EXPECT_EQ(o.Rows, 0);
  EXPECT_TRUE(o.CompletionText.empty());
}

// Without SQLEscapeNames the three-part name db.dbo.t is written exactly as given.
TEST_F(GenerateRunTest, SqlTextTakesNamesOfThreePartsAsSqlServerDoes) {
  in.Columns.SetText(u"a=x");
  in.Rows = u"1";
  in.SQLTableName = u"db.dbo.t";
  const TRunOutcome& o = Execute(gmSQL);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(run.CollectedLines().Text(), u"INSERT INTO db.dbo.t (a) VALUES ('x');\r\n");
}

// A rotate file whose only line holds a NUL gives the value v a NUL. SQL text refuses that value,
// and this happens after rows have been made, so the replacing writer must either keep the old
// file or leave no file at all.
TEST_F(GenerateRunTest, AFailedReplacementKeepsAnOldFileOnlyWhenThereWasOne) {
  // A NUL value fails SQL text after rows were made.
  fs::path nul = dir / "nul.txt";
  // The length argument keeps the NUL; built from the literal alone, the string would stop at it.
  std::ofstream(nul, std::ios::binary) << std::string("a\0b\n", 4);
  for (const bool existed : {true, false}) {
    fs::remove(out);
    if (existed) std::ofstream(out, std::ios::binary) << "old";
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    // Every file writer the run asks for becomes a TLineWriter opened on the output path in
    // Replacing mode.
    r.SetFileWriterFactory(
        [&] { return std::make_unique<TLineWriter>(U(out), TLineWriter::Replacing); });
    TGenerateInputs inputs;
    inputs.OutputFile = U(out);
    inputs.SQLTableName = u"t";
    inputs.Columns.SetText(u"v=<N>");
    inputs.Rotates.SetText(u"<N>=" + U(nul));
    inputs.Rows = u"1000";
    const TRunOutcome& o = r.Execute(inputs, gmSQL);
    ASSERT_EQ(o.Status, TRunStatus::rsFailed) << existed;
    EXPECT_TRUE(o.RowsDiscarded) << existed;
    EXPECT_EQ(o.OldFileKept, existed);
    EXPECT_EQ(o.Rows, 0) << existed;
    EXPECT_EQ(fs::exists(out), existed);
    if (existed) {
      EXPECT_EQ(ReadBytes(out), "old");
    }
    // The directory then holds nul.txt, plus out.csv only when it existed before; any third entry
    // would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              existed ? 2 : 1);  // no temporary file left beside it
  }
}

// Lines with an empty name or with no '=' are skipped, while "empty=" is a column with an empty
// value. List mode gives no completion text and puts the header first among the collected lines.
TEST_F(GenerateRunTest, ListModeCollectsHeaderAndRows) {
  in.Columns.SetText(u"n=%%ROW%%\n=skipped\nnoequals\nempty=");
  in.Rows = u"3";
  in.QuoteValues = false;
  const TRunOutcome& o = Execute(gmList);
  EXPECT_EQ(o.Status, TRunStatus::rsCompleted);
  EXPECT_TRUE(o.CompletionText.empty());
  EXPECT_EQ(run.HeaderLine(), u"n,empty");
  EXPECT_EQ(run.CollectedLines().Text(), u"n,empty\r\n1,\r\n2,\r\n3,\r\n");
}

// SQL mode ignores QuoteChar "*" and QuoteValues=false. Values are always single-quoted with '
// doubled, as in 'it''s', and backticks quote s and t as separate parts.
TEST_F(GenerateRunTest, SqlModeIgnoresQuoteSettingsAndWritesNoHeader) {
  in.Columns.SetText(u"v=it's\nn=%%ROW%%");
  in.Rows = u"2";
  in.QuoteChar = u"*";
  in.QuoteValues = false;
  in.SQLTableName = u"s.t";
  in.SQLEscapeNames = true;
  in.SQLQuotes = TSQLQuoting::Backticks;
  const TRunOutcome& o = Execute(gmSQL);
  EXPECT_EQ(o.CompletionText, u"2 SQL statements generated.");
  EXPECT_EQ(run.CollectedLines().Text(),
            u"INSERT INTO `s`.`t` (`v`,`n`) VALUES ('it''s','1');\r\n"
            u"INSERT INTO `s`.`t` (`v`,`n`) VALUES ('it''s','2');\r\n");
}

// Each <D> in the column is replaced by the macro's pattern [0-9] before the column is compiled,
// so every row matches digit, dash, digit.
TEST_F(GenerateRunTest, MacroTagsAreExpandedOnceIntoTheColumns) {
  in.Columns.SetText(u"c=<D>-<D>");
  in.MacroTagLines.SetText(u"<D>=[0-9]");
  in.Rows = u"50";
  in.QuoteValues = false;
  in.WriteHeader = false;
  ASSERT_EQ(Execute(gmList).Status, TRunStatus::rsCompleted);
  ASSERT_EQ(run.CollectedLines().Count(), 50);
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(std::regex_match(rtl::StringToUtf8(run.CollectedLines().Get(i)),
                                 std::regex("[0-9]-[0-9]")));
}

// The split form of Execute: Start runs the rows in the background, and Break is pressed once 1000
// rows are counted. With 2,000,000,000 rows requested, the run cannot end on its own first.
TEST_F(GenerateRunTest, BreakLeavesOnlyCompleteLinesAndCountsThem) {
  in.Rows = u"2000000000";
  in.OutputFile = U(out);
  ASSERT_TRUE(run.Prepare(in, gmFile));
  run.Start();
  while (progress.Position() < 1000) std::this_thread::yield();
  progress.BreakClick();
  run.Wait({});
  // Finish gives the outcome: a broken run still counts as completed, with Broken set.
  const TRunOutcome& o = run.Finish();
  EXPECT_EQ(o.Status, TRunStatus::rsCompleted);
  EXPECT_TRUE(o.Broken);
  EXPECT_GE(o.Rows, 1000);
  EXPECT_LT(o.Rows, 2000000000);
  const std::string bytes = ReadBytes(out);
  std::istringstream lines(bytes);
  std::string line;
  // Starts at -1 so the header line does not count as a row.
  int64_t count = -1;  // the header
  while (std::getline(lines, line)) {
    if (count >= 0) {
      // getline splits only on LF, so each row keeps its CR. A line cut short would fail the
      // pattern.
      ASSERT_TRUE(std::regex_match(line, std::regex("\"[0-9]{6}\",\"[A-Z]{5,10}\"\r"))) << line;
    }
    ++count;
  }
  EXPECT_EQ(count, o.Rows);
  // The file ends on a line break, so no partial last line was left behind.
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(o.CompletionText, u"Completed. " + rtl::IntToStr(o.Rows) + u" rows generated.");
}

// Two rows per statement with three rows gives two INSERTs: the first ends at row 2 with ';' and
// the second holds row 3 alone. The @tmp column is left out. Each dialect has its own CREATE TABLE
// guard, transaction words and text type, and SQL Server values are N'' literals.
TEST_F(GenerateRunTest, SqlTextCreatesTheTableAndWrapsTheStatementsInEachDialect) {
  struct Case {
    const char* what;
    bool escape;
    TSQLQuoting quotes;
    std::u16string expected;
  } cases[] = {
      {"no quoting: standard SQL", false, TSQLQuoting::DoubleQuotes,
       u"CREATE TABLE IF NOT EXISTS s.t (id BIGINT, na\"me TEXT);\r\nBEGIN;\r\n"
       u"INSERT INTO s.t (id,na\"me) VALUES ('1','x'),\r\n('2','x');\r\n"
       u"INSERT INTO s.t (id,na\"me) VALUES ('3','x');\r\nCOMMIT;\r\n"},
      {"double quotes: standard SQL", true, TSQLQuoting::DoubleQuotes,
       u"CREATE TABLE IF NOT EXISTS \"s\".\"t\" (\"id\" BIGINT, \"na\"\"me\" TEXT);\r\nBEGIN;\r\n"
       u"INSERT INTO \"s\".\"t\" (\"id\",\"na\"\"me\") VALUES ('1','x'),\r\n('2','x');\r\n"
       u"INSERT INTO \"s\".\"t\" (\"id\",\"na\"\"me\") VALUES ('3','x');\r\nCOMMIT;\r\n"},
      {"backticks: MySQL", true, TSQLQuoting::Backticks,
       u"CREATE TABLE IF NOT EXISTS `s`.`t` (`id` BIGINT, `na\"me` LONGTEXT);\r\nSTART "
       u"TRANSACTION;\r\n"
       u"INSERT INTO `s`.`t` (`id`,`na\"me`) VALUES ('1','x'),\r\n('2','x');\r\n"
       u"INSERT INTO `s`.`t` (`id`,`na\"me`) VALUES ('3','x');\r\nCOMMIT;\r\n"},
      {"square brackets: SQL Server", true, TSQLQuoting::SquareBrackets,
       u"IF OBJECT_ID(N'[s].[t]', N'U') IS NULL CREATE TABLE [s].[t] ([id] BIGINT, "
       u"[na\"me] NVARCHAR(MAX));\r\nBEGIN TRANSACTION;\r\n"
       u"INSERT INTO [s].[t] ([id],[na\"me]) VALUES (N'1',N'x'),\r\n(N'2',N'x');\r\n"
       u"INSERT INTO [s].[t] ([id],[na\"me]) VALUES (N'3',N'x');\r\nCOMMIT TRANSACTION;\r\n"},
  };
  for (const Case& c : cases) {
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    // The fixture's inputs are reused across cases, but every field that differs between cases is
    // set again here.
    in.Columns.SetText(u"id=%%ROW%%\n@tmp=y\nna\"me=x");
    in.Rows = u"3";
    in.SQLTableName = u"s.t";
    in.SQLEscapeNames = c.escape;
    in.SQLQuotes = c.quotes;
    in.SQLCreateTable = true;
    in.SQLBatchRows = 2;
    in.SQLTransaction = true;
    const TRunOutcome& o = r.Execute(in, gmSQL);
    ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << c.what;
    // The completion text counts both rows and statements: 3 rows in 2 INSERTs.
    EXPECT_EQ(o.CompletionText, u"3 rows generated in 2 INSERT statements.") << c.what;
    EXPECT_TRUE(r.CollectedLines().Text() == c.expected)
        << c.what << "\n"
        << rtl::StringToUtf8(r.CollectedLines().Text());
  }
  // A table name with a quote inside SQL Server's string literal.
  EXPECT_EQ(SQLCreateTableText(u"o'k", {u"a"}, qSquareBrackets),
            u"IF OBJECT_ID(N'[o''k]', N'U') IS NULL CREATE TABLE [o'k] ([a] NVARCHAR(MAX));");
}

// With 10 rows and 4 per statement there are three statements, of 4, 4 and 2 rows. Split three
// ways, each part holds one statement: only part 1 carries CREATE TABLE and BEGIN, only part 3
// carries COMMIT, and the three texts joined equal the whole run.
TEST_F(GenerateRunTest, PartsOfSqlTextHoldWholeStatementsAndTheOpeningAndClosingOnce) {
  in.Columns.SetText(u"n=%%ROW%%");
  in.Rows = u"10";
  in.SQLTableName = u"t";
  in.SQLCreateTable = true;
  in.SQLBatchRows = 4;
  in.SQLTransaction = true;
  ASSERT_EQ(Execute(gmSQL).Status, TRunStatus::rsCompleted);
  const String whole = run.CollectedLines().Text();
  String joined;
  std::vector<String> parts;
  for (int k = 1; k <= 3; ++k) {
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    // The part is set before Execute so that the run makes only part k of 3.
    r.SetPart(k, 3);
    ASSERT_EQ(r.Execute(in, gmSQL).Status, TRunStatus::rsCompleted);
    parts.push_back(r.CollectedLines().Text());
    joined += parts.back();
  }
  EXPECT_EQ(joined, whole);
  // 3 statements in 3 parts, each part starting one (plain slices of rows would not).
  EXPECT_EQ(parts[0],
            u"CREATE TABLE IF NOT EXISTS t (n BIGINT);\r\nBEGIN;\r\n"
            u"INSERT INTO t (n) VALUES ('1'),\r\n('2'),\r\n('3'),\r\n('4');\r\n");
  EXPECT_EQ(parts[1], u"INSERT INTO t (n) VALUES ('5'),\r\n('6'),\r\n('7'),\r\n('8');\r\n");
  EXPECT_EQ(parts[2], u"INSERT INTO t (n) VALUES ('9'),\r\n('10');\r\nCOMMIT;\r\n");
}

// Each reason a run is turned down, with the name at fault where there is one: the window
// and qvrn word them from these.
TEST_F(GenerateRunTest, EachRefusalSaysItsReasonAndTheNameAtFault) {
  // Each level repeats the one below twice, so <T24> is 2 × 2^24 = 33,554,432 units long.
  rtl::TStringList deepMacros;  // <T24> doubles "ab" 24 times: past the longest pattern
  deepMacros.Add(u"<T0>=ab");
  for (int i = 1; i <= 24; ++i)
    deepMacros.Add(u"<T" + rtl::IntToStr(i) + u">=<T" + rtl::IntToStr(i - 1) + u"><T" +
                   rtl::IntToStr(i - 1) + u">");
  // A subject of nullopt means the exact name is not checked: it must only be non-empty and appear
  // in the message.
  struct Case {
    TGenerateMode mode;
    std::function<void(TGenerateInputs&)> set;
    TRunStatus status;
    TRunRefusal refusal;
    std::optional<String> subject;  // none: a name that the message names
  } cases[] = {
      {gmFile, [](TGenerateInputs& i) { i.Rows = u"12a"; }, TRunStatus::rsInvalidInput,
       TRunRefusal::RowCount, u"12a"},
      {gmSQL, [](TGenerateInputs& i) { i.SQLBatchRows = 0; }, TRunStatus::rsInvalidInput,
       TRunRefusal::RowsPerStatement, u""},
      {gmSQL, [](TGenerateInputs& i) { i.SQLTableName.clear(); }, TRunStatus::rsRefused,
       TRunRefusal::NoTableName, u""},
      {gmSQL, [](TGenerateInputs& i) { i.SQLTableName = u"a..b"; }, TRunStatus::rsRefused,
       TRunRefusal::TableName, u"a..b"},
      {gmSQL,
       [](TGenerateInputs& i) {
         // SQLite's temp schema keeps nothing after the load, so this name is refused as a table
         // name.
         i.Database = TDatabaseKind::SQLite;
         i.SQLTableName = u"temp.t";
       },
       TRunStatus::rsRefused, TRunRefusal::TableName, u"temp.t"},
      {gmFile, [](TGenerateInputs& i) { i.OutputFile.clear(); }, TRunStatus::rsRefused,
       TRunRefusal::NoOutputFile, u""},
      {gmFile,
       [](TGenerateInputs& i) {
         // JSON Lines cannot be combined with a byte-order mark.
         i.FileRows = TFileRows::JSONLines;
         i.OutFileFormat = TOutFileFormat::UTF8BOM;
       },
       TRunStatus::rsRefused, TRunRefusal::JSONLinesWithBOM, u""},
      {gmFile,
       [&](TGenerateInputs& i) {
         // Column a expands to more than 33 million units through the macros, which must be
         // refused as too long.
         i.MacroTagLines = deepMacros;
         i.Columns.SetText(u"a=x<T24>");
       },
       TRunStatus::rsInvalidInput, TRunRefusal::MacroTooLong, std::nullopt},
      {gmFile, [](TGenerateInputs& i) { i.Columns.SetText(u"a=1\ncountry=%%PICK:US=2,GB=-1%%"); },
       TRunStatus::rsInvalidInput, TRunRefusal::TagParameters, u"country"},
      {gmSQL, [](TGenerateInputs& i) { i.Columns.SetText(u"@a=1\n@b=2"); }, TRunStatus::rsRefused,
       TRunRefusal::NoWrittenColumns, u""},
      {gmFile,
       [](TGenerateInputs& i) {
         // A key written twice in JSON Lines is refused, with the repeated name k as the subject.
         i.FileRows = TFileRows::JSONLines;
         i.Columns.SetText(u"k=1\nb=2\nk=3");
       },
       TRunStatus::rsRefused, TRunRefusal::RepeatedJSONKey, u"k"},
      {gmSQL, [](TGenerateInputs& i) { i.Columns.Add(String(u"c\0d=1", 5)); },
       TRunStatus::rsRefused, TRunRefusal::ColumnName, String(u"c\0d", 3)},
      {gmSQL,
       [](TGenerateInputs& i) {
         // A NUL in a column name is refused for a PostgreSQL load as it is for SQL text.
         i.Database = TDatabaseKind::PostgreSQL;
         i.Columns.Add(String(u"c\0d=1", 5));
       },
       TRunStatus::rsRefused, TRunRefusal::ColumnName, String(u"c\0d", 3)},
      {gmList, [](TGenerateInputs& i) { i.Rows = u"5000000000000"; }, TRunStatus::rsRefused,
       TRunRefusal::RowsDoNotFit, u""},
      // What is no refusal has no reason.
      {gmSQL, [](TGenerateInputs& i) { i.Database = TDatabaseKind::SQLite; }, TRunStatus::rsFailed,
       TRunRefusal::None, u""},
      {gmFile, [](TGenerateInputs& i) { i.Rows = u"2"; }, TRunStatus::rsCompleted,
       TRunRefusal::None, u""},
  };
  for (const Case& c : cases) {
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    // A limit of 3 << 29 = 1,610,612,736 bytes, so the case with 5,000,000,000,000 list rows is
    // refused as rows that do not fit.
    r.SetCollectLimit(int64_t{3} << 29, 32);
    TGenerateInputs inputs;
    inputs.OutputFile = U(out);
    inputs.SQLTableName = u"t";
    // Each case changes only what it sets, on top of an output file and the table name t.
    c.set(inputs);
    const TRunOutcome& o = r.Execute(inputs, c.mode);
    const std::string what = rtl::StringToUtf8(o.Message);
    EXPECT_EQ(o.Status, c.status) << what;
    EXPECT_EQ(o.Refusal, c.refusal) << what;
    if (c.subject) {
      EXPECT_EQ(o.Subject, *c.subject) << what;
    } else {
      EXPECT_FALSE(o.Subject.empty()) << what;
      EXPECT_NE(o.Message.find(o.Subject), String::npos) << what;
    }
    // A message is present exactly when the run did not complete.
    EXPECT_EQ(o.Message.empty(), c.status == TRunStatus::rsCompleted) << what;
  }
}

// The %%ROW%% value is written as the bare number 1 while q's quote becomes \" inside a JSON
// string. The alias column, header and mark are all absent.
TEST_F(GenerateRunTest, JsonLinesInAFileWithoutHeaderOrMark) {
  in.Columns.SetText(u"id=%%ROW%%\n@h=x\nq=\"");
  in.Rows = u"2";
  in.OutputFile = U(out);
  in.FileRows = TFileRows::JSONLines;
  in.OutFileEndings = TLineEnds::Unix;
  const TRunOutcome& o = Execute(gmFile);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(o.CompletionText, u"Completed. 2 rows generated.");
  EXPECT_EQ(ReadBytes(out), "{\"id\":1,\"q\":\"\\\"\"}\n{\"id\":2,\"q\":\"\\\"\"}\n");
}

// Each case resets the file to "keep me", and the file must still read that afterwards, so every
// one of these choices is turned down before writing starts.
TEST_F(GenerateRunTest, OutputChoicesThatCannotWorkAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    TGenerateMode mode;
    std::function<void(TGenerateInputs&)> set;
    TRunStatus status;
    const char* message;
  } cases[] = {
      {"no rows per statement", gmSQL, [](TGenerateInputs& i) { i.SQLBatchRows = 0; },
       TRunStatus::rsInvalidInput, "Rows per INSERT statement must be 1 or more."},
      {"JSON Lines with a mark", gmFile,
       [](TGenerateInputs& i) {
         i.FileRows = TFileRows::JSONLines;
         i.OutFileFormat = TOutFileFormat::UTF8BOM;
       },
       TRunStatus::rsRefused, "JSON Lines are written without a byte-order mark."},
      {"JSON Lines with a key twice", gmFile,
       [](TGenerateInputs& i) {
         i.FileRows = TFileRows::JSONLines;
         i.Columns.SetText(u"a=1\n@a=2\nb=3\na=4");
       },
       TRunStatus::rsRefused,
       "Column name \"a\" is written twice: the keys of JSON Lines must differ."},
      {"a database without an opener", gmSQL,
       [](TGenerateInputs& i) { i.Database = TDatabaseKind::SQLite; }, TRunStatus::rsFailed,
       "This program does not load databases."},
      {"a table name a database cannot take", gmSQL,
       [](TGenerateInputs& i) {
         i.Database = TDatabaseKind::SQLite;
         i.SQLTableName = u"a..b";
       },
       TRunStatus::rsRefused,
       "Table name \"a..b\" has an empty part: write table or schema.table."},
      // Names that are one only as UTF-16: each lone surrogate is written as U+FFFD.
      {"JSON Lines keys equal once written", gmFile,
       [](TGenerateInputs& i) {
         i.FileRows = TFileRows::JSONLines;
         i.Columns.Clear();
         // The two names differ as UTF-16, but each lone surrogate is written as U+FFFD (EF BF
         // BD), so both keys come out as the same bytes.
         i.Columns.Add(String(u"a") + char16_t(0xD800) + u"=1");
         i.Columns.Add(String(u"a") + char16_t(0xDFFF) + u"=2");
       },
       TRunStatus::rsRefused,
       "Column name \"a\xEF\xBF\xBD\" is written twice: the keys of JSON Lines must differ."},
      // SQL text: a NUL in a name would go into the statements raw; the message shows it.
      {"a NUL in the table name of SQL text", gmSQL,
       [](TGenerateInputs& i) { i.SQLTableName = String(u"t\0x", 3); }, TRunStatus::rsRefused,
       "Table name \"t\\0x\" holds a NUL character, which SQL text cannot carry."},
      {"a NUL in a column name of SQL text", gmSQL,
       [](TGenerateInputs& i) {
         i.Columns.Clear();
         i.Columns.Add(String(u"a\0b=1", 5));
       },
       TRunStatus::rsRefused,
       "Column name \"a\\0b\" holds a NUL character, which SQL text cannot carry."},
      {"SQL text into .x", gmSQL, [](TGenerateInputs& i) { i.SQLTableName = String(u".x"); },
       TRunStatus::rsRefused, "Table name \".x\" has an empty part: write table or schema.table."},
      {"SQL text into x.", gmSQL, [](TGenerateInputs& i) { i.SQLTableName = String(u"x."); },
       TRunStatus::rsRefused, "Table name \"x.\" has an empty part: write table or schema.table."},
      {"SQL text into a blank part", gmSQL,
       [](TGenerateInputs& i) { i.SQLTableName = String(u"s. "); }, TRunStatus::rsRefused,
       "Table name \"s. \" has an empty part: write table or schema.table."},
      {"SQL text into a blank name", gmSQL,
       [](TGenerateInputs& i) { i.SQLTableName = String(u"  "); }, TRunStatus::rsRefused,
       "Table name \"  \" is blank."},
      // The temporary schema keeps nothing once the load's connection closes.
      {"SQLite's temp schema", gmSQL,
       [](TGenerateInputs& i) {
         // The TEMP spelling in capitals is also refused as SQLite's temporary schema.
         i.Database = TDatabaseKind::SQLite;
         i.SQLTableName = u"TEMP.t";
       },
       TRunStatus::rsRefused,
       "Table name \"TEMP.t\" is a temporary table, which SQLite drops when the load ends: the "
       "rows would be lost. Name a table of the database itself, such as t."},
      {"PostgreSQL's pg_temp", gmSQL,
       [](TGenerateInputs& i) {
         // pg_temp, and pg_temp followed by digits below, are refused as PostgreSQL temporary
         // schemas.
         i.Database = TDatabaseKind::PostgreSQL;
         i.SQLTableName = u"pg_temp.people";
       },
       TRunStatus::rsRefused,
       "Table name \"pg_temp.people\" is a temporary table, which PostgreSQL drops when the load "
       "ends: the rows would be lost. Name a table of the database itself, such as people."},
      {"PostgreSQL's pg_temp_N", gmSQL,
       [](TGenerateInputs& i) {
         i.Database = TDatabaseKind::PostgreSQL;
         i.SQLTableName = u"pg_temp_12.t";
       },
       TRunStatus::rsRefused,
       "Table name \"pg_temp_12.t\" is a temporary table, which PostgreSQL drops when the load "
       "ends: the rows would be lost. Name a table of the database itself, such as t."},
      // Names that only look like one reach the database (here: no opener).
      {"PG_TEMP quoted as written is a schema of its own", gmSQL,
       [](TGenerateInputs& i) {
         // Names that pass the temporary-schema check go on to the database step, which fails here
         // because no database is loaded.
         i.Database = TDatabaseKind::PostgreSQL;
         i.SQLTableName = u"PG_TEMP.t";
       },
       TRunStatus::rsFailed, "This program does not load databases."},
      {"pg_temp_x is no temporary schema", gmSQL,
       [](TGenerateInputs& i) {
         i.Database = TDatabaseKind::PostgreSQL;
         i.SQLTableName = u"pg_temp_x.t";
       },
       TRunStatus::rsFailed, "This program does not load databases."},
      {"SQLite has no schema temporary", gmSQL,
       [](TGenerateInputs& i) {
         i.Database = TDatabaseKind::SQLite;
         i.SQLTableName = u"temporary.t";
       },
       TRunStatus::rsFailed, "This program does not load databases."},
  };
  // The same output file is rewritten before every case so each case's check covers that case
  // alone.
  for (const Case& c : cases) {
    { std::ofstream(out, std::ios::binary) << "keep me"; }
    TProgress p;
    TGenerateRun r(quorvane, p, done);
    TGenerateInputs inputs;
    inputs.OutputFile = U(out);
    inputs.SQLTableName = String(u"t");
    c.set(inputs);
    const TRunOutcome& o = r.Execute(inputs, c.mode);
    EXPECT_EQ(o.Status, c.status) << c.what;
    EXPECT_EQ(rtl::StringToUtf8(o.Message), c.message) << c.what;
    EXPECT_EQ(ReadBytes(out), "keep me") << c.what;
  }
}

// An empty result means no problem. Table names take at most two parts with none empty, while a
// column name (table false) such as a.b is one name; an empty name is a problem for either.
TEST(DatabaseNameProblem, NamesThatCannotBeOneQuotedIdentifierPerPart) {
  struct Case {
    const char16_t* name;
    bool table;
    bool ok;
  } cases[] = {
      {u"people", true, true}, {u"public.people", true, true}, {u"it's \"odd\"", true, true},
      {u"a.b.c", true, false}, {u".t", true, false},           {u"t.", true, false},
      {u"", true, false},      {u"a.b", false, true},          {u"", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SQLNameProblem(c.name, c.table, TNameTarget::Database).empty(), c.ok)
        << rtl::StringToUtf8(c.name);
  // The NUL is shown as \0: a raw one would cut the message wherever it goes.
  EXPECT_EQ(SQLNameProblem(String(u"a\0b", 3), false, TNameTarget::Database),
            u"Column name \"a\\0b\" holds a NUL character, which no database name can.");
}

}  // namespace

#include "run/InputCheck.h"

namespace {

// The warning applies only to delimited text with quoting on. It is not given when values are
// unquoted, in JSON Lines or in SQL mode.
TEST(CheckGenerateInputs, WarnsWhenTheQuoteIsTheDelimiterOfDelimitedText) {
  struct Case {
    const char* what;
    std::function<void(TGenerateInputs&)> set;
    const char* warning;  // empty: none
  } cases[] = {
      {"the defaults", [](TGenerateInputs&) {}, ""},
      {"quote and delimiter a comma",
       [](TGenerateInputs& i) {
         i.QuoteChar = u",";
         i.Mode = gmFile;
       },
       "quote: the quote \",\" is also the delimiter, so a reader cannot tell where a value "
       "ends; use another quote or delimiter, such as \" and ,"},
      {"a TAB typed as ^t on the list page",
       [](TGenerateInputs& i) {
         // The delimiter ^T is expanded to a TAB before it is compared with the quote, and the
         // warning shows the TAB as ^t.
         i.QuoteChar = u"\t";
         i.Delimiter = u"^T";
       },
       "quote: the quote \"^t\" is also the delimiter, so a reader cannot tell where a value "
       "ends; use another quote or delimiter, such as \" and ,"},
      {"values not quoted",
       [](TGenerateInputs& i) {
         i.QuoteChar = u",";
         i.QuoteValues = false;
       },
       ""},
      {"JSON Lines join nothing",
       [](TGenerateInputs& i) {
         i.QuoteChar = u",";
         i.Mode = gmFile;
         i.FileRows = TFileRows::JSONLines;
       },
       ""},
      {"SQL quotes its values itself",
       [](TGenerateInputs& i) {
         i.QuoteChar = u",";
         i.Mode = gmSQL;
       },
       ""},
  };
  for (const Case& c : cases) {
    TGenerateInputs in;
    c.set(in);
    std::string warnings;
    for (const TPatternWarning& w : CheckGenerateInputs(in))
      warnings += rtl::StringToUtf8(w.Text());
    EXPECT_EQ(warnings, c.warning) << c.what;
  }
}

// The run refuses a relation tag outside a data set; the check says so before.
TEST(CheckGenerateInputs, WarnsOfRelationTagsOutsideADataSet) {
  TGenerateInputs in;
  in.Columns.Clear();
  in.Columns.Add(u"a=x%%REF:customers.id%%");
  in.Columns.Add(u"b=%%parent:id%%");
  // %%PARENT%% is no relation tag, so it gives no relation warning of its own here.
  in.Columns.Add(u"c=%%PARENT%%");  // no relation tag: the pattern check's own word on it
  std::vector<std::string> warnings;
  for (const TPatternWarning& w : CheckGenerateInputs(in))
    if (w.Kind == TPatternFinding::pfRelationOutsideDataSet)
      warnings.push_back(rtl::StringToUtf8(w.Text()));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "column a: %%REF:customers.id%% refers to another table: it works only "
                          "in a data set; make the tables with qvrn --dataset FILE",
                          "column b: %%parent:id%% refers to another table: it works only in a "
                          "data set; make the tables with qvrn --dataset FILE"}));
  // With tags left as text, neither column refers to another table, so no relation warning
  // remains.
  in.EvaluatePredefinedTags = false;  // tags left as text: nothing refers anywhere
  for (const TPatternWarning& w : CheckGenerateInputs(in))
    EXPECT_NE(w.Kind, TPatternFinding::pfRelationOutsideDataSet);
}

// With the same 1.5 GiB bound, row counts whose smallest estimate already exceeds it are refused
// before running. Counts that pass the estimate but prove too large from their first rows fail
// instead, and fewer than 1,000,000 lines are ever kept.
TEST_F(GenerateRunTest, ListAndSqlRunsThatCannotFitTheirBoundAreRefusedOrStopped) {
  struct Case {
    TGenerateMode mode;
    const char16_t* rows;
    const char16_t* column;
    TRunStatus status;
    const char* says;
  } cases[] = {
      // Even at their smallest the rows need more than 1.5 GB: refused before anything runs.
      {gmList, u"300000000", u"a=[0-9]{6}", TRunStatus::rsRefused, "300000000 rows need at least"},
      {gmSQL, u"300000000", u"a=[0-9]{6}", TRunStatus::rsRefused, "300000000 rows need at least"},
      {gmList, u"5000000000000", u"a=1", TRunStatus::rsRefused, "5000000000000 rows need at least"},
      // They could fit at their smallest, but the first rows show they will not.
      {gmList, u"20000000", u"a=[a-z]{200}", TRunStatus::rsFailed, "do not fit in memory"},
      {gmSQL, u"20000000", u"a=[a-z]{200}", TRunStatus::rsFailed, "do not fit in memory"},
  };
  for (const Case& c : cases) {
    // A fresh bounded run for each case, so lines kept by one case do not count against the next.
    TGenerateRun bounded{quorvane, progress, done};
    bounded.SetCollectLimit(int64_t{3} << 29, 32);
    in.Rows = c.rows;
    in.Columns.SetText(c.column);
    in.SQLTableName = u"t";
    const TRunOutcome& o = bounded.Execute(in, c.mode);
    EXPECT_EQ(o.Status, c.status) << rtl::StringToUtf8(c.rows);
    EXPECT_NE(rtl::StringToUtf8(o.Message).find(c.says), std::string::npos)
        << rtl::StringToUtf8(o.Message);
    EXPECT_LT(bounded.CollectedLines().Count(), 1000000);
  }
  // Rows that fit are all made.
  TGenerateRun bounded{quorvane, progress, done};
  bounded.SetCollectLimit(int64_t{3} << 29, 32);
  in.Rows = u"100000";
  in.Columns.SetText(u"a=[a-z]{200}");
  EXPECT_EQ(bounded.Execute(in, gmList).Status, TRunStatus::rsCompleted);
  // 100,001 lines: the header plus 100,000 rows.
  EXPECT_EQ(bounded.CollectedLines().Count(), 100001);
}

}  // namespace
