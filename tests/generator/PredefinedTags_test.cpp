#include "generator/PredefinedTags.h"

#include <gtest/gtest.h>

#include <string>

#include "generator/RowProgram.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

String Result(TPredefinedTagKind kind, const char16_t* params, int64_t row = 1) {
  String out;
  AppendTagResult(PlanTag(kind, params, TagReadingSettings()), row, out);
  return out;
}

// Dates are written by hand for speed; they must read as the general formatter writes the
// same moments.
TEST(PredefinedTags, RangesWriteWhatTheDateFormatterWrites) {
  const rtl::TFormatSettings& fs = rtl::DefaultFormatSettings();
  rtl::RandSeed(99);
  struct Case {
    TPredefinedTagKind kind;
    const char16_t* params;
    const char16_t* format;
  } cases[] = {
      {ptDateTimeRange, u"1900-01-01 00:00:00,2017-12-31 23:59:59", u"yyyy-mm-dd hh:nn:ss"},
      {ptDateTimeRange, u"0001-01-01 00:00:00,0003-01-01 00:00:00", u"yyyy-mm-dd hh:nn:ss"},
      {ptTimeRange, u"22:00:00,02:00:00", u"hh:nn:ss"},
      {ptDateRange, u"1700-02-27,1700-03-02", u"yyyy-mm-dd"},
  };
  for (const Case& c : cases) {
    const TTagPlan plan = PlanTag(c.kind, c.params, TagReadingSettings());
    ASSERT_TRUE(plan.valid) << U8(c.params);
    for (int i = 0; i < 2000; ++i) {
      String got;
      AppendTagResult(plan, 1, got);
      // Reading the text back and formatting it again gives the same text.
      rtl::TDateTime back = 0;
      const bool read = c.kind == ptTimeRange ? rtl::TryStrToTime(got, back, TagReadingSettings())
                        : c.kind == ptDateRange
                            ? rtl::TryStrToDate(got, back, TagReadingSettings())
                            : rtl::TryStrToDateTime(got, back, TagReadingSettings());
      ASSERT_TRUE(read) << U8(got);
      ASSERT_EQ(U8(rtl::FormatDateTime(c.format, back, fs)), U8(got));
    }
  }
}

TEST(PredefinedTags, DatesOutsideTheCalendarAreEmpty) {
  rtl::RandSeed(5);
  int empty = 0;
  for (int i = 0; i < 1000; ++i) {
    const String d = Result(ptDateRange, u"2017-01-01,100000000");
    if (d.empty()) {
      ++empty;
    } else {
      ASSERT_EQ(d.size(), 10u) << U8(d);  // never a five-digit year
      ASSERT_LE(U8(d), "9999-12-31");
    }
  }
  EXPECT_GT(empty, 900);  // all but the few draws that land before 10000
  EXPECT_EQ(Result(ptDateRange, u"9999-12-31,0"), u"9999-12-31");
  EXPECT_EQ(Result(ptDateTimeRange, u"9999-12-31 23:59:59"), u"9999-12-31 23:59:59");
  for (int i = 0; i < 200; ++i) {
    const String t = Result(ptDateTimeRange, u"9999-12-31 23:59:00,120");
    ASSERT_TRUE(t.empty() || U8(t).substr(0, 17) == "9999-12-31 23:59:") << U8(t);
  }
}

TEST(PredefinedTags, RowRangeReads64BitNumbersAndARowPastThe64BitRangeIsEmpty) {
  struct Case {
    const char16_t* params;
    int64_t row;
    const char16_t* expected;
  } cases[] = {
      {u"9999999999,1", 1, u"9999999999"},
      {u"9999999999,1", 3, u"10000000001"},
      {u"1,10000000000", 2, u"10000000001"},
      {u"-9223372036854775808,1", 1, u"-9223372036854775808"},
      {u"9223372036854775807", 1, u"9223372036854775807"},
      {u"1000,10", 3, u"1020"},  // 32-bit numbers as before
      {u"100,-1", 3, u"98"},
      {u"x", 3, u"2"},
      // Past the 64-bit range a number is unreadable and counts as 0.
      {u"9223372036854775808", 2, u"1"},
      {u"5,-9223372036854775809", 3, u"5"},
      // A result past the 64-bit range is empty, as a date past the calendar is.
      {u"9223372036854775807", 2, u""},
      {u"-9223372036854775808,-1", 2, u""},
      {u"0,4611686018427387904", 2, u"4611686018427387904"},
      {u"0,4611686018427387904", 3, u""},
      {u"-9223372036854775807,-1", 2, u"-9223372036854775808"},
      {u"0,-2", 4611686018427387905, u"-9223372036854775808"},
      {u"0,-2", 4611686018427387906, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Result(ptRowRange, c.params, c.row)), U8(c.expected))
        << U8(c.params) << " row " << c.row;

  // The row program's steps give the same; an empty result leaves the text around it.
  rtl::TStringList columns;
  columns.Add(u"a=<%%ROW:9223372036854775806%%>");
  const auto program = TRowProgram::Compile(columns, TMacroTags(), nullptr, TRowProgramOptions());
  TRowState state;
  program->Start(state, 2);
  for (int64_t row : {2, 3}) {
    program->Generate(row, state);
    EXPECT_EQ(U8(String(state.Values()[0])), row == 2 ? "<9223372036854775807>" : "<>");
  }
}

TEST(PredefinedTags, TheGeneralPassIsLinearAndStopsAtUnclosedTags) {
  struct Case {
    const char16_t* text;
    int64_t row;
    const char16_t* expected;
  } cases[] = {
      {u"%%ROW:%%%%ROW:5,5%%", 3, u"215"},
      {u"a%%ROW:7", 1, u"a%%ROW:7"},  // unclosed: stays
      {u"%%row%%/%%Row%%", 4, u"4/4"},
      {u"%%=A%%|%%ROW%%", 2, u"x2|2"},  // a reference's text is evaluated by later kinds
      {u"100%%", 1, u"100%%"},
  };
  const std::vector<String> names = {u"A"};
  const std::vector<rtl::StringView> values = {u"x%%ROW%%"};
  const rtl::TFormatSettings settings = TagReadingSettings();
  for (const Case& c : cases) {
    String s = c.text, scratch;
    TTagRow row;
    row.row = c.row;
    row.settings = &settings;
    row.names = &names;
    row.values = &values;
    EvaluateTags(s, row, scratch);
    EXPECT_EQ(U8(s), U8(c.expected)) << U8(c.text);
  }
}

}  // namespace
