// Range tags with a shape in whole runs: ordered values placed by the global row number and
// the run's row count (the same bytes for any thread count and any parts), shapes that cannot
// be read turned down before a row is written, and the uniform forms' seeded output as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generator/RowProgram.h"
#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "rtl/DateTime.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRun.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

struct RangeShapeRun : ::testing::Test {
  void SetUp() override {
    in.Delimiter = u"|";
    in.QuoteValues = false;
    in.WriteHeader = false;
  }
  // The lines of a list run with the given seed, threads and part (K of N).
  std::vector<String> Lines(int threads, int k = 1, int n = 1) {
    TRowValueGenerator quorvane;
    TProgress progress;
    TMsgEvent done;
    TGenerateRun run(quorvane, progress, done);
    run.SetSeed(20261216);
    run.SetThreads(threads);
    run.SetPart(k, n);
    const TRunOutcome& outcome = run.Execute(in, gmList);
    EXPECT_EQ(outcome.Status, TRunStatus::rsCompleted) << U8(outcome.Message);
    std::vector<String> lines;
    for (int i = 0; i < run.CollectedLines().Count(); ++i)
      lines.push_back(run.CollectedLines().Get(i));
    return lines;
  }
  TGenerateInputs in;
};

std::vector<String> Split(const String& line) {
  std::vector<String> parts;
  size_t from = 0;
  for (size_t bar = line.find(u'|'); bar != String::npos; bar = line.find(u'|', from)) {
    parts.push_back(line.substr(from, bar - from));
    from = bar + 1;
  }
  parts.push_back(line.substr(from));
  return parts;
}

// Row k of R: a number within the k-th of R slices of its range, a day within the k-th
// slice of the days, a second within the k-th slice of the seconds; the same bytes made on
// one thread or three, and by three parts joined. More rows than a block of rows, so the
// threads share the work.
TEST_F(RangeShapeRun, OrderedValuesGrowWithTheRowForAnyThreadsAndParts) {
  constexpr int64_t kRows = 10007;
  in.Rows = rtl::IntToStr(kRows);
  in.Columns.Clear();
  in.Columns.Add(u"n=%%NUM:1,1000000,ordered%%");
  in.Columns.Add(u"d=%%DATE:2020-01-01,2024-12-31,ordered%%");
  in.Columns.Add(u"t=%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,ordered%%");
  in.Columns.Add(u"c=%%NUM:0.00,9.99,ordered%%");  // fewer values than rows
  in.Columns.Add(u"x=a%%NUM:1,3000000,ordered%%b");
  const std::vector<String> one = Lines(1);
  ASSERT_EQ(one.size(), static_cast<size_t>(kRows));
  EXPECT_EQ(Lines(3), one);
  std::vector<String> joined;
  for (int k = 1; k <= 3; ++k) {
    const std::vector<String> part = Lines(2, k, 3);
    joined.insert(joined.end(), part.begin(), part.end());
  }
  EXPECT_EQ(joined, one);

  const rtl::TFormatSettings settings = TagReadingSettings();
  rtl::TDateTime firstDay = 0, firstMoment = 0;
  ASSERT_TRUE(rtl::TryStrToDate(u"2020-01-01", firstDay, settings));
  ASSERT_TRUE(rtl::TryStrToDateTime(u"2024-01-01 00:00:00", firstMoment, settings));
  const int64_t days = 1827, seconds = 366 * 86400;
  // Offset v of N values lies in slice k of R: k*N/R <= v < (k+1)*N/R (or at k*N/R when
  // that slice holds no whole value).
  auto inSlice = [&](int64_t v, int64_t values, int64_t k) {
    const int64_t from = k * values / kRows, to = (k + 1) * values / kRows;
    return to > from ? v >= from && v < to : v == from;
  };
  for (int64_t k = 0; k < kRows; ++k) {
    const std::vector<String> v = Split(one[static_cast<size_t>(k)]);
    ASSERT_EQ(v.size(), 5u);
    ASSERT_TRUE(inSlice(rtl::StrToInt64(v[0]) - 1, 1000000, k)) << k << ": " << U8(v[0]);
    rtl::TDateTime day = 0, moment = 0;
    ASSERT_TRUE(rtl::TryStrToDate(v[1], day, settings)) << U8(v[1]);
    ASSERT_TRUE(inSlice(static_cast<int64_t>(day - firstDay), days, k)) << k << ": " << U8(v[1]);
    ASSERT_TRUE(rtl::TryStrToDateTime(v[2], moment, settings)) << U8(v[2]);
    const int64_t second =
        (rtl::DateTimeToMSecs(moment) - rtl::DateTimeToMSecs(firstMoment)) / 1000;
    ASSERT_TRUE(inSlice(second, seconds, k)) << k << ": " << U8(v[2]);
    String cents = v[3];
    cents.erase(cents.find(u'.'), 1);
    ASSERT_TRUE(inSlice(rtl::StrToInt64(cents), 1000, k)) << k << ": " << U8(v[3]);
    ASSERT_EQ(v[4].front(), u'a');
    ASSERT_EQ(v[4].back(), u'b');
  }
  EXPECT_EQ(Split(one.back())[3], u"9.99");
}

// A shape that cannot be read stops the run before anything is written, naming the column
// that holds it, whether the tag is a value tag or a date, in a column or a rotate line.
TEST_F(RangeShapeRun, AShapeThatCannotBeReadRefusesTheRunNamingItsColumn) {
  struct Case {
    const char16_t* pattern;
    const char* message;  // a part of the message
  } cases[] = {
      {u"%%NUM:1,100,normal:50,-1%%", "deviation that is not above 0"},
      {u"x%%NUM:1,100,gauss:50%%y", "names no shape"},
      {u"%%NUM:1.5,100,zipf:1%%", "whole-number bounds"},
      {u"%%DATE:2020-01-01,2020-12-31,normal:2020-02-30,10%%", "mean that is no date"},
      {u"[a-z]%%DATETIME:2024-01-01 00:00:00,3600,exponential:2w%%", "no duration"},
      // A date tag is read from the text its pattern draws: a point must be written \.
      {u"%%DATE:2020-01-01,2020-12-31,lognormal:30,0.8%%", "write \\. for a decimal point"},
      // Valid ones run.
      {u"%%DATE:2020-01-01,2020-12-31,lognormal:30,0\\.8%%", ""},
      {u"%%DATE:2020-01-01,2020-12-31,normal:2020-06-01,1000000%%x", ""},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    const fs::path out = dir / "out.csv";
    in.OutputFile = test_support::PathString(out);
    in.Rows = u"10";
    in.Columns.Clear();
    in.Columns.Add(u"id=%%ROW%%");
    in.Columns.Add(String(u"amount=") + c.pattern);
    TRowValueGenerator quorvane;
    TProgress progress;
    TMsgEvent done;
    TGenerateRun run(quorvane, progress, done);
    const TRunOutcome& outcome = run.Execute(in, gmFile);
    if (*c.message == '\0') {
      EXPECT_EQ(outcome.Status, TRunStatus::rsCompleted) << U8(c.pattern);
      continue;
    }
    EXPECT_EQ(outcome.Refusal, TRunRefusal::TagParameters) << U8(c.pattern);
    EXPECT_EQ(outcome.Subject, u"amount") << U8(c.pattern);
    EXPECT_NE(U8(outcome.Message).find("Column \"amount\""), std::string::npos)
        << U8(outcome.Message);
    EXPECT_NE(U8(outcome.Message).find(c.message), std::string::npos) << U8(outcome.Message);
    EXPECT_FALSE(fs::exists(out)) << U8(c.pattern);
  }
}

TEST_F(RangeShapeRun, AShapeInARotateLineThatCannotBeReadRefusesTheRunNamingTheList) {
  test_support::ScratchDir dir;
  const fs::path list = dir / "amounts.txt";
  // The first line is good: a rotate line is text, where a point is a point.
  test_support::WriteBytes(list,
                           "%%DATETIME:2024-01-01 00:00:00,60,lognormal:20,0.5%%\n"
                           "%%DATETIME:2024-01-01 00:00:00,60,zipf:x%%\n");
  in.Rotates.Clear();
  in.Rotates.Add(u"<AMOUNT>=" + test_support::PathString(list));
  in.Columns.Clear();
  in.Columns.Add(u"a=<AMOUNT>");
  in.Rows = u"4";
  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run(quorvane, progress, done);
  const TRunOutcome& outcome = run.Execute(in, gmList);
  EXPECT_EQ(outcome.Refusal, TRunRefusal::TagParameters) << U8(outcome.Message);
  EXPECT_EQ(outcome.Subject, u"<AMOUNT>");
  EXPECT_NE(U8(outcome.Message).find("exponent that is no number"), std::string::npos)
      << U8(outcome.Message);
  EXPECT_EQ(run.CollectedLines().Count(), 0);
}

// The uniform forms draw exactly as before shapes existed: these rows' tag values were written
// by the generator without them, from the same seed (the class [a-c]{2} as classes are drawn
// now, several characters per random draw).
TEST_F(RangeShapeRun, UniformRangesKeepTheirSeededOutput) {
  in.Rows = u"6";
  in.Columns.Clear();
  in.Columns.Add(u"a=%%NUM:0.00,999.99%%");
  in.Columns.Add(u"b=%%NUM:-9223372036854775808,9223372036854775807%%");
  in.Columns.Add(u"c=%%DATE:2020-01-01,2024-12-31%%");
  in.Columns.Add(u"d=%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59%%");
  in.Columns.Add(u"e=x%%NUM:1,5%%y[a-c]{2}%%DATE:2020-01-01,30%%");
  in.Columns.Add(u"f=%%NUM:1,9,%%");  // a trailing comma names no shape: nothing, as ever
  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run(quorvane, progress, done);
  run.SetSeed(7);
  run.SetThreads(1);
  ASSERT_EQ(run.Execute(in, gmList).Status, TRunStatus::rsCompleted);
  EXPECT_EQ(run.CollectedLines().Text(),
            u"426.65|-5178778236376103614|2022-01-19|2024-06-19 13:05:00|x2yab2020-01-28|\r\n"
            u"845.97|6469688882265601469|2024-07-26|2024-06-03 11:34:16|x3yac2020-01-27|\r\n"
            u"933.50|-6573649382618486681|2021-10-19|2024-07-04 04:08:29|x2yac2020-01-07|\r\n"
            u"907.48|7884826730867205250|2023-08-23|2024-04-13 15:57:27|x1ybc2020-01-27|\r\n"
            u"725.07|-8040483343377798554|2021-06-01|2024-09-17 17:17:36|x4ycc2020-01-14|\r\n"
            u"633.07|-5660868029190263260|2024-10-25|2024-02-03 09:24:23|x2yaa2020-01-29|\r\n");
}

}  // namespace
