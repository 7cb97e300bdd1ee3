// Runs with unique columns: the same rows on any number of threads and in parts, and the
// refusal of a run with more rows than the pattern has values before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRun.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

struct UniqueRunTest : ::testing::Test {
  // The collected lines of a list run of the inputs (header included in part 1 only).
  String Run(int AThreads, int64_t APartK = 1, int64_t APartN = 1) {
    TRowValueGenerator generator;
    TProgress progress;
    TMsgEvent done;
    TGenerateRun run(generator, progress, done);
    run.SetSeed(77);
    run.SetThreads(AThreads);
    run.SetPart(APartK, APartN);
    const TRunOutcome& o = run.Execute(in, gmList);
    EXPECT_EQ(o.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(o.Message);
    return run.CollectedLines().Text();
  }
  TGenerateInputs in;
};

TEST_F(UniqueRunTest, TheSameRowsOnAnyThreadsAndInPartsAndEveryValueOnce) {
  // More rows than one block of a thread, fewer than the code has values.
  in.Columns.SetText(
      u"n=%%ROW%%\ncode=[A-Z]{2}[0-9]{3}%%UNIQUE%%\nmail=%%UNIQUE%%[a-z]{3,5}@x\\.org");
  in.Rows = u"60000";
  in.QuoteValues = false;
  const String whole = Run(1);
  for (int threads : {2, 3}) EXPECT_TRUE(Run(threads) == whole) << threads << " threads";
  String joined;
  for (int k = 1; k <= 3; ++k) joined += Run(2, k, 3);
  EXPECT_TRUE(joined == whole);

  std::set<std::string> codes, mails;
  const std::regex row("([0-9]+),([A-Z]{2}[0-9]{3}),([a-z]{3,5}@x\\.org)");
  const std::string text = rtl::StringToUtf8(whole);
  size_t lines = 0;
  for (size_t at = text.find("\r\n") + 2; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    EXPECT_TRUE(codes.insert(m[2]).second) << line;
    EXPECT_TRUE(mails.insert(m[3]).second) << line;
    ++lines;
    at = end + 2;
  }
  EXPECT_EQ(lines, 60000u);
}

TEST_F(UniqueRunTest, MoreRowsThanValuesAreRefusedBeforeTheFileIsWritten) {
  test_support::ScratchDir dir;
  const std::filesystem::path out = dir / "out.csv";
  test_support::WriteBytes(out, "old");
  in.OutputFile = test_support::PathString(out);
  in.Columns.SetText(u"n=%%ROW%%\ncode=[A-Z]{2}%%UNIQUE%%");
  struct Case {
    const char16_t* rows;
    int64_t partK, partN;
  } cases[] = {{u"1000", 1, 1}, {u"1000", 3, 3}};
  for (const Case& c : cases) {
    in.Rows = c.rows;
    TRowValueGenerator generator;
    TProgress progress;
    TMsgEvent done;
    TGenerateRun run(generator, progress, done);
    run.SetPart(c.partK, c.partN);
    const TRunOutcome& o = run.Execute(in, gmFile);
    EXPECT_EQ(o.Status, TRunStatus::rsInvalidInput);
    EXPECT_EQ(o.Refusal, TRunRefusal::UniqueValues);
    EXPECT_EQ(o.Subject, u"code");
    EXPECT_EQ(o.Message,
              u"Column \"code\": the pattern has 676 different values, fewer than the 1000 rows "
              u"asked for.");
    EXPECT_EQ(test_support::ReadBytes(out), "old");
  }
  // A pattern that cannot be proven is refused as the column's fault too.
  in.Rows = u"10";
  in.Columns.SetText(u"code=a?a%%UNIQUE%%");
  TRowValueGenerator generator;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run(generator, progress, done);
  const TRunOutcome& o = run.Execute(in, gmFile);
  EXPECT_EQ(o.Status, TRunStatus::rsInvalidInput);
  EXPECT_EQ(o.Subject, u"code");
  EXPECT_NE(o.Message.find(u"the piece a?"), String::npos) << rtl::StringToUtf8(o.Message);
  EXPECT_EQ(test_support::ReadBytes(out), "old");
}

}  // namespace
