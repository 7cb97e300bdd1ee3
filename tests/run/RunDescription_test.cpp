/*
 * Tests how the form's inputs become a TRunDescription and how a description runs. DescribeOutput
 * maps a page of the form, together with its file-row and database choices, to one output kind.
 * DescribeRun turns the form's text fields into typed values, or returns false and names the bad
 * text in its problem message. Finally, a description built directly in code is run through
 * TGenerateRun, and its seed decides which rows are drawn.
 */
#include "run/RunDescription.h"

#include <gtest/gtest.h>

#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "run/GenerateRun.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

// In these cases the list page gives Lines whatever the other fields say. The file page follows
// FileRows, and the SQL page gives SQL text when no database is chosen and Database otherwise.
TEST(RunDescription, EachPageOfTheFormIsOneKindOfOutput) {
  struct Case {
    TGenerateMode page;
    TFileRows fileRows;
    TDatabaseKind database;
    TOutputKind kind;
  } const cases[] = {
      {gmList, TFileRows::JSONLines, TDatabaseKind::SQLite, TOutputKind::Lines},
      {gmFile, TFileRows::Delimited, TDatabaseKind::SQLite, TOutputKind::Delimited},
      {gmFile, TFileRows::JSONLines, TDatabaseKind::None, TOutputKind::JSONLines},
      {gmSQL, TFileRows::JSONLines, TDatabaseKind::None, TOutputKind::SQLText},
      {gmSQL, TFileRows::Delimited, TDatabaseKind::PostgreSQL, TOutputKind::Database},
  };
  for (const Case& c : cases) {
    TGenerateInputs form;
    form.FileRows = c.fileRows;
    form.Database = c.database;
    EXPECT_EQ(DescribeOutput(form, c.page).kind, c.kind) << "page " << c.page;
  }
}

TEST(RunDescription, TheFormsTextBecomesTypedValues) {
  TGenerateInputs form;
  form.Columns.Clear();
  form.Columns.Add(u"id=%%ROW%%");
  form.Columns.Add(u"no name");  // no '=': no column
  form.Columns.Add(u"=x");       // nothing before '=': no column
  form.Columns.Add(u"v=[ab]");
  form.Rows = u"25";
  // Both "^T" and "^t" become a tab, as the expected "\t|\t" shows.
  form.Delimiter = u"^T|^t";
  form.UseAliasSymbol = false;
  form.SQLTableName = u"people";
  form.SQLEscapeNames = true;
  form.SQLQuotes = TSQLQuoting::Backticks;
  form.OutFileFormat = TOutFileFormat::UTF8BOM;
  form.EvaluatePredefinedTags = false;

  TRunDescription run;
  String problem;
  ASSERT_TRUE(DescribeRun(form, gmSQL, run, problem));
  ASSERT_EQ(run.dataSet.tables.size(), 1u);
  EXPECT_EQ(run.Table().columns.Text(), u"id=%%ROW%%\r\nv=[ab]\r\n");
  EXPECT_EQ(run.Table().rows, 25);
  EXPECT_EQ(run.Table().name, u"people");
  EXPECT_EQ(run.output.delimiter, u"\t|\t");
  EXPECT_EQ(run.output.aliasSymbol, u"");
  EXPECT_EQ(run.output.nameQuotes, qBackticks);
  EXPECT_TRUE(run.output.byteOrderMark);
  EXPECT_FALSE(run.evaluateTags);

  // A negative count is clamped to zero rows instead of failing.
  form.Rows = u"-3";  // fewer than none: none
  ASSERT_TRUE(DescribeRun(form, gmSQL, run, problem));
  EXPECT_EQ(run.Table().rows, 0);

  // Trailing non-digits make the whole call fail, and the problem text quotes "12x".
  form.Rows = u"12x";
  EXPECT_FALSE(DescribeRun(form, gmSQL, run, problem));
  EXPECT_NE(problem.find(u"12x"), String::npos) << rtl::StringToUtf8(problem);
}

// A run described in code, with no form behind it: the engine takes the description alone.
TEST(RunDescription, ARunDescribedInCodeWritesItsFile) {
  test_support::ScratchDir dir;
  TRunDescription run;
  // Later steps change the table through this reference, for example by adding a column before the
  // seeded runs.
  TTableDescription& table = run.dataSet.tables.emplace_back();
  table.columns.Add(u"id=%%ROW%%");
  table.columns.Add(u"code=<C>-%%=id%%");
  table.rows = 3;
  run.dataSet.macroTagLines.Add(u"<C>=K");
  run.output.kind = TOutputKind::JSONLines;
  run.output.file = test_support::PathString(dir / "rows.jsonl");
  run.output.lineEnds = TLineEnds::Unix;

  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun generate(quorvane, progress, done);
  generate.SetThreads(2);
  const TRunOutcome& outcome = generate.Execute(run);
  ASSERT_EQ(outcome.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(outcome.Message);
  // id is written as a bare number while code is quoted text. <C> is replaced by K and %%=id%%
  // copies the id, so "K-1". Unix line ends put "\n" after every row, including the last.
  EXPECT_EQ(test_support::ReadBytes(dir / "rows.jsonl"),
            "{\"id\":1,\"code\":\"K-1\"}\n{\"id\":2,\"code\":\"K-2\"}\n{\"id\":3,\"code\":\"K-3\"}"
            "\n");

  // The description's seed makes the run repeatable; another seed, other rows.
  table.columns.Add(u"r=[0-9]{12}");
  // Each call builds a new run over the same generator and progress, rewrites the same file and
  // returns its bytes; Seed() reports the seed taken from the description.
  const auto rowsOf = [&](uint64_t seed) {
    run.dataSet.seed = seed;
    TGenerateRun seeded(quorvane, progress, done);
    EXPECT_EQ(seeded.Execute(run).Status, TRunStatus::rsCompleted);
    EXPECT_EQ(seeded.Seed(), seed);
    return test_support::ReadBytes(dir / "rows.jsonl");
  };
  EXPECT_EQ(rowsOf(5), rowsOf(5));
  EXPECT_NE(rowsOf(5), rowsOf(6));
}

}  // namespace
