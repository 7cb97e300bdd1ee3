#include "run/ProfileOutput.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "generator/RowValueGenerator.h"
#include "profile/ProfileReport.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "run/GenerateRun.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

// One run of the inputs with a profile; AWriteRows as TGenerateRun::SetProfile takes it.
struct ProfiledRun {
  ProfiledRun(const TGenerateInputs& AInputs, TGenerateMode AMode, bool AWriteRows, int AThreads,
              int64_t APartK = 1, int64_t APartN = 1) {
    run.SetSeed(11);
    run.SetThreads(AThreads);
    run.SetPart(APartK, APartN);
    run.SetProfile(&profile, AWriteRows);
    outcome = run.Execute(AInputs, AMode);
  }
  std::string JSON() const { return ProfileJSON(profile.Report()); }

  TRowValueGenerator quorvane;
  TProgress progress;
  TMsgEvent done;
  TGenerateRun run{quorvane, progress, done};
  TDataProfile profile;
  TRunOutcome outcome;
};

TGenerateInputs Inputs() {
  TGenerateInputs in;
  in.Columns.SetText(
      u"id=%%ROW%%\n"
      u"@hidden=[a-z]{4}\n"
      u"amount=%%NUM:0.00,999.99%%\n"
      u"code=%%NULL:25%%[A-Z]{2}[0-9]{0,2}\n"
      u"day=%%DATE:2020-01-01,2024-12-31%%\n");
  in.Rows = u"30000";
  return in;
}

TEST(ProfileRun, OnlyTheProfileTouchesNoFileAndCountsTheWrittenColumns) {
  test_support::ScratchDir dir;
  TGenerateInputs in = Inputs();
  in.OutputFile = test_support::PathString(dir / "never.csv");
  ProfiledRun r(in, gmFile, false, 2);
  ASSERT_EQ(r.outcome.Status, TRunStatus::rsCompleted) << rtl::StringToUtf8(r.outcome.Message);
  EXPECT_EQ(r.outcome.CompletionText, u"Completed. 30000 rows profiled.");
  EXPECT_FALSE(fs::exists(dir / "never.csv"));
  const TProfileReport report = r.profile.Report();
  EXPECT_EQ(report.Rows, 30000u);
  ASSERT_EQ(report.Columns.size(), 4u);  // the alias column is not written, so not profiled
  EXPECT_EQ(report.Columns[0].Name, "id");
  EXPECT_EQ(report.Columns[0].Min, "1");
  EXPECT_EQ(report.Columns[0].Max, "30000");
  EXPECT_EQ(report.Columns[0].Distinct, 30000u);
  EXPECT_EQ(report.Columns[1].Kind, TProfileKind::Number);
  // NULLs come from the tag, as NULL and not as empty text: about a quarter, and the rest
  // are codes of 2 to 4 characters.
  const TColumnReport& code = report.Columns[2];
  EXPECT_NEAR(static_cast<double>(code.Nulls), 7500.0, 600.0);
  EXPECT_EQ(code.MinLength, 2u);
  EXPECT_EQ(code.MaxLength, 4u);
  EXPECT_EQ(report.Columns[3].Kind, TProfileKind::Date);
  EXPECT_GE(report.Columns[3].Min, "2020-01-01");
  EXPECT_LE(report.Columns[3].Max, "2024-12-31");
}

TEST(ProfileRun, SameProfileForAnyThreadCountAndBesideTheWrittenRows) {
  const TGenerateInputs in = Inputs();
  ProfiledRun one(in, gmList, false, 1);
  ProfiledRun four(in, gmList, false, 4);
  ProfiledRun withRows(in, gmList, true, 3);
  EXPECT_EQ(one.JSON(), four.JSON());
  EXPECT_EQ(one.JSON(), withRows.JSON());
  // The lines of the run with a profile are those of a run without one.
  TRowValueGenerator q;
  TProgress p;
  TMsgEvent done;
  TGenerateRun plain(q, p, done);
  plain.SetSeed(11);
  ASSERT_EQ(plain.Execute(in, gmList).Status, TRunStatus::rsCompleted);
  EXPECT_EQ(withRows.run.CollectedLines().Count(), 30001);  // and the header
  EXPECT_EQ(withRows.run.CollectedLines().Text(), plain.CollectedLines().Text());
}

TEST(ProfileRun, APartProfilesItsSliceOfTheWholeRun) {
  const TGenerateInputs in = Inputs();
  ProfiledRun part(in, gmFile, false, 2, 2, 3);  // no output file: none is needed
  ASSERT_EQ(part.outcome.Status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(part.outcome.Message);
  const TProfileReport report = part.profile.Report();
  EXPECT_EQ(report.Rows, 10000u);
  EXPECT_EQ(report.Columns[0].Min, "10001");
  EXPECT_EQ(report.Columns[0].Max, "20000");
}

TEST(ProfileRecordFormat, RecordsCarryTheLineAndTheValuesInUtf8) {
  TLineStore store;
  TLineWriter writer(store, false);
  const std::vector<String> names = {u"a", u"b", u"c"};
  TRowFormat line(TRowFormatSettings(), names, writer.LineBreakBytes());
  TProfileRecordFormat format({0, 2}, &line);
  const std::vector<rtl::StringView> values = {u"x\u00e9", u"skipped", u""};
  TByteBuffer out;
  format.AppendRow(1, values, {0, 0, 1}, out, false);  // c is NULL
  const auto firstEnd = static_cast<uint32_t>(out.Size());
  format.AppendRow(2, values, {}, out, false);  // c is empty text
  const uint32_t ends[] = {firstEnd, static_cast<uint32_t>(out.Size())};

  TDataProfile profile;
  profile.Reset({"a", "c"});
  TLineSink lines(writer);
  TProfileSink sink(profile, &lines);
  sink.WriteRows(out.View(), ends, 2);
  sink.Flush();
  writer.Close();
  EXPECT_EQ(store.Text(), u"\"x\u00e9\",\"skipped\",\r\n\"x\u00e9\",\"skipped\",\"\"\r\n");
  const TProfileReport r = profile.Report();
  EXPECT_EQ(r.Rows, 2u);
  EXPECT_EQ(r.Columns[0].Top.at(0).Value, "x\xC3\xA9");
  EXPECT_EQ(r.Columns[0].Top.at(0).Count, 2u);
  EXPECT_EQ(r.Columns[0].MaxLength, 2u);  // characters
  EXPECT_EQ(r.Columns[1].Nulls, 1u);
  EXPECT_EQ(r.Columns[1].Distinct, 1u);
  EXPECT_EQ(r.Columns[1].MaxLength, 0u);
}

// Values drawn straight as bytes reach the profile as they are: a run profiling alone holds
// every column it can, a run writing delimited text only those its quoting leaves alone (the
// column holding the quote is made as text, its quotes doubled), and one writing JSON Lines
// none. The three profiles are the same, and the file the same as without a profile.
TEST(ProfileRun, ValuesDrawnAsBytesOrAsTextGiveOneProfile) {
  test_support::ScratchDir dir;
  TGenerateInputs in;
  in.Columns.SetText(
      u"word=[a-z]{1,3}\n"
      u"quoted=[\"ab]{2,6}\n"
      u"code=[A-F0-9]{4}-[0-9]{1,2}\n"
      u"id=%%ROW%%\n"
      u"name=[a-c]{2,5}\n");
  in.Rows = u"20000";
  ProfiledRun held(in, gmList, false, 2);
  in.OutputFile = test_support::PathString(dir / "profiled.csv");
  ProfiledRun lines(in, gmFile, true, 2);
  in.FileRows = TFileRows::JSONLines;
  in.OutputFile = test_support::PathString(dir / "rows.jsonl");
  ProfiledRun text(in, gmFile, true, 2);
  ASSERT_EQ(lines.outcome.Status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(lines.outcome.Message);
  ASSERT_EQ(text.outcome.Status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(text.outcome.Message);
  EXPECT_EQ(held.JSON(), lines.JSON());
  EXPECT_EQ(held.JSON(), text.JSON());
  const TProfileReport report = held.profile.Report();
  ASSERT_EQ(report.Columns.size(), 5u);
  EXPECT_EQ(report.Columns[0].MinLength, 1u);
  EXPECT_EQ(report.Columns[0].MaxLength, 3u);
  EXPECT_EQ(report.Columns[1].MinLength, 2u);
  EXPECT_EQ(report.Columns[1].MaxLength, 6u);
  EXPECT_EQ(report.Columns[2].MinLength, 6u);
  EXPECT_EQ(report.Columns[2].MaxLength, 7u);
  EXPECT_EQ(report.Columns[4].MaxLength, 5u);

  TRowValueGenerator q;
  TProgress p;
  TMsgEvent done;
  TGenerateRun plain(q, p, done);
  plain.SetSeed(11);
  plain.SetThreads(2);
  in.FileRows = TFileRows::Delimited;
  in.OutputFile = test_support::PathString(dir / "plain.csv");
  ASSERT_EQ(plain.Execute(in, gmFile).Status, TRunStatus::rsCompleted);
  const std::string written = test_support::ReadBytes(dir / "plain.csv");
  EXPECT_NE(written.find("\"\"\"\""), std::string::npos);  // a doubled quote, as a check
  EXPECT_EQ(test_support::ReadBytes(dir / "profiled.csv"), written);
}

// Records carry each value's UTF-8: runs of ASCII of any length and alignment around
// characters of two, three and four bytes, a lone surrogate as U+FFFD, and held bytes in
// place of the (empty) text of a column drawn as bytes.
TEST(ValueRecords, CarryUtf8OfTextAndHeldBytes) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"abcdefghi", "abcdefghi"},
      {u"abc\u00e9defgh",
       "abc\xC3\xA9"
       "defgh"},
      {u"abcd\u20acefgh\u00e9",
       "abcd\xE2\x82\xAC"
       "efgh\xC3\xA9"},
      {u"\U0001F600wxyz", "\xF0\x9F\x98\x80wxyz"},
      {u"wxy\xD800z", "wxy\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    const std::vector<rtl::StringView> values = {c.text, u"", u"ignored"};
    const std::string bytes = "held-" + c.utf8;
    const std::string_view held[] = {std::string_view(), bytes, std::string_view()};
    TByteBuffer out;
    AppendValueRecords({0, 1, 2}, values, {0, 0, 1}, out, held);
    const char* p = out.Data();
    const uint32_t first = ReadValueLength(p);
    EXPECT_EQ(std::string(p, first), c.utf8);
    p += first;
    const uint32_t second = ReadValueLength(p);
    EXPECT_EQ(std::string(p, second), bytes);
    p += second;
    EXPECT_EQ(ReadValueLength(p), kNullRecordLength);  // NULL, whatever its text
    EXPECT_EQ(p, out.Data() + out.Size());
  }
}

}  // namespace
