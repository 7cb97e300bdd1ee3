#include "run/GenerateRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "generator/QuorvaneUnit.h"
#include "progress/uMsgEvent.h"
#include "progress/uProgress.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

using test_support::ReadBytes;

struct GenerateRunTest : ::testing::Test {
  void SetUp() override { rtl::RandSeed(7); }
  String U(const fs::path& p) { return test_support::PathString(p); }
  const TRunOutcome& Execute(TGenerateMode mode) { return run.Execute(in, mode); }

  test_support::ScratchDir dir;
  fs::path out = dir / "out.csv";
  TQuorvane quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run{quorvane, progress, done};
  TGenerateInputs in;
};

TEST(GenerateInputs, DesignedDefaults) {
  TGenerateInputs in;
  EXPECT_EQ(in.Columns.Text(), u"Column1=[0-9]{6}\r\nColumn2=[A-Z]{5,10}\r\n");
  EXPECT_EQ(in.Rows, u"1000");
  EXPECT_EQ(in.Delimiter, u",");
  EXPECT_EQ(in.QuoteChar, u"\"");
  EXPECT_EQ(in.AliasSymbol, u"@");
  EXPECT_TRUE(in.QuoteValues && in.WriteHeader && in.UseAliasSymbol && in.PredefinedMacroses);
  EXPECT_FALSE(in.RotateRegExp || in.SQLEscapeNames);
  EXPECT_EQ(in.Mode, pgList);
}

TEST(GenerateRunHelpers, PagesQuotesAndTabMarkers) {
  TGenerateMode m;
  ASSERT_TRUE(TGenerateRun::ModeFromPage(2, m));
  EXPECT_EQ(m, gmSQL);
  EXPECT_FALSE(TGenerateRun::ModeFromPage(3, m));
  EXPECT_EQ(TGenerateRun::NameQuotesFrom(false, 2), qNone);
  EXPECT_EQ(TGenerateRun::NameQuotesFrom(true, 2), qSquareBrackets);
  EXPECT_EQ(TGenerateRun::NameQuotesFrom(true, 1), qBackticks);
  EXPECT_EQ(TGenerateRun::NameQuotesFrom(true, -1), qDoubleQuotes);
  EXPECT_EQ(TGenerateRun::ExpandDelimiter(u"^t"), u"\t");
  EXPECT_EQ(TGenerateRun::ExpandDelimiter(u"a^Tb^t"), u"a\tb\t");
  EXPECT_EQ(TGenerateRun::ExpandDelimiter(u"^n"), u"^n");
}

TEST_F(GenerateRunTest, WorkedExampleWritesQuotedHeaderWithoutTheAliasColumn) {
  in.Columns.SetText(u"Column1=[0-9]{6}\n@Hidden=[a-z]{3}\nColumn2=[A-Z]{5,10}\n");
  in.Rows = u"2";
  in.OutputFile = U(out);
  const TRunOutcome& o = Execute(gmFile);
  ASSERT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(o.Rows, 2);
  EXPECT_EQ(o.CompletionText, u"Completed. 2 rows generated.");
  EXPECT_TRUE(std::regex_match(
      ReadBytes(out), std::regex("\"Column1\",\"Column2\"\r\n(\"[0-9]{6}\",\"[A-Z]{5,10}\"\r\n){2}")))
      << ReadBytes(out);
}

TEST_F(GenerateRunTest, ByteOrderMarkAndUnixLineEnds) {
  in.Columns.SetText(u"a=x");
  in.Rows = u"2";
  in.OutputFile = U(out);
  in.OutFileFormat = ffUTF8BOM;
  in.OutFileEndings = feUnix;
  in.Delimiter = u"^t";
  ASSERT_EQ(Execute(gmFile).Status, TRunStatus::rsCompleted);
  EXPECT_EQ(ReadBytes(out), "\xEF\xBB\xBF\"a\"\n\"x\"\n\"x\"\n");
}

TEST_F(GenerateRunTest, ZeroRowsWriteTheHeaderAloneAndNoBom) {
  in.OutputFile = U(out);
  in.Rows = u"0";
  const TRunOutcome& o = Execute(gmFile);
  EXPECT_EQ(o.CompletionText, u"Completed. 0 rows generated.");
  EXPECT_EQ(ReadBytes(out), "\"Column1\",\"Column2\"\r\n");
}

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
       "Please, enter SQL Table Name\\."},
      {"output file name", gmFile, u"5", u"", false, u"", TRunStatus::rsRefused,
       "Please, enter Output File Name\\."},
      {"unreadable rotate file", gmFile, u"5", u"", true, u"tag=/nonexistent/list.txt",
       TRunStatus::rsFailed, ".*/nonexistent/list\\.txt.*"},
  };
  for (const Case& c : cases) {
    { std::ofstream(out, std::ios::binary) << "keep me"; }
    TQuorvane q;
    TProgress p;
    TGenerateRun r(q, p, done);
    TGenerateInputs inputs;
    inputs.Rows = c.rows;
    inputs.SQLTableName = c.table;
    inputs.OutputFile = c.withFile ? U(out) : String();
    inputs.Rotates.SetText(c.rotates);
    const TRunOutcome& o = r.Execute(inputs, c.mode);
    EXPECT_EQ(o.Status, c.status) << c.what;
    EXPECT_TRUE(std::regex_match(rtl::StringToUtf8(o.Message), std::regex(c.message)))
        << c.what << ": " << rtl::StringToUtf8(o.Message);
    EXPECT_EQ(o.Rows, 0) << c.what;
    EXPECT_TRUE(o.CompletionText.empty()) << c.what;
    EXPECT_EQ(ReadBytes(out), "keep me") << c.what;
    EXPECT_TRUE(p.Terminated()) << c.what;
  }
}

TEST_F(GenerateRunTest, UnwritableOutputIsAFailureNamingTheFile) {
  in.OutputFile = U(dir / "missing" / "out.csv");
  const TRunOutcome& o = Execute(gmFile);
  EXPECT_EQ(o.Status, TRunStatus::rsFailed);
  EXPECT_NE(rtl::StringToUtf8(o.Message).find("missing/out.csv"), std::string::npos);
}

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

TEST_F(GenerateRunTest, SqlModeIgnoresQuoteSettingsAndWritesNoHeader) {
  in.Columns.SetText(u"v=it's\nn=%%ROW%%");
  in.Rows = u"2";
  in.QuoteChar = u"*";
  in.QuoteValues = false;
  in.SQLTableName = u"s.t";
  in.SQLEscapeNames = true;
  in.SQLQuotes = sqBackticks;
  const TRunOutcome& o = Execute(gmSQL);
  EXPECT_EQ(o.CompletionText, u"2 SQL statements generated.");
  EXPECT_EQ(run.CollectedLines().Text(),
            u"INSERT INTO `s`.`t` (`v`,`n`) VALUES ('it''s','1');\r\n"
            u"INSERT INTO `s`.`t` (`v`,`n`) VALUES ('it''s','2');\r\n");
}

TEST_F(GenerateRunTest, MacroTagsAreExpandedOnceIntoTheColumns) {
  in.Columns.SetText(u"c=<D>-<D>");
  in.Macroses.SetText(u"<D>=[0-9]");
  in.Rows = u"50";
  in.QuoteValues = false;
  in.WriteHeader = false;
  ASSERT_EQ(Execute(gmList).Status, TRunStatus::rsCompleted);
  ASSERT_EQ(run.CollectedLines().Count(), 50);
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(std::regex_match(rtl::StringToUtf8(run.CollectedLines().Get(i)),
                                 std::regex("[0-9]-[0-9]")));
}

TEST_F(GenerateRunTest, BreakLeavesOnlyCompleteLinesAndCountsThem) {
  in.Rows = u"2000000000";
  in.OutputFile = U(out);
  ASSERT_TRUE(run.Prepare(in, gmFile));
  run.Start();
  while (progress.Position() < 1000) std::this_thread::yield();
  progress.BreakClick();
  run.Wait({});
  const TRunOutcome& o = run.Finish();
  EXPECT_EQ(o.Status, TRunStatus::rsCompleted);
  EXPECT_TRUE(o.Broken);
  EXPECT_GE(o.Rows, 1000);
  EXPECT_LT(o.Rows, 2000000000);
  const std::string bytes = ReadBytes(out);
  std::istringstream lines(bytes);
  std::string line;
  int64_t count = -1;  // the header
  while (std::getline(lines, line)) {
    if (count >= 0) {
      ASSERT_TRUE(std::regex_match(line, std::regex("\"[0-9]{6}\",\"[A-Z]{5,10}\"\r"))) << line;
    }
    ++count;
  }
  EXPECT_EQ(count, o.Rows);
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(o.CompletionText, u"Completed. " + rtl::IntToStr(o.Rows) + u" rows generated.");
}

}  // namespace
