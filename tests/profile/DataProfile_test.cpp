/*
 * Checks TDataProfile, which is fed row by row: Reset names the columns, each cell goes in through
 * Column(i).Add or AddNull, and EndRow closes the row. Report then yields a TProfileReport with
 * per-column figures: rows, NULLs, distinct count, character lengths, kind, min/max, histogram
 * bins and most frequent values. The distinct count is exact up to TColumnProfile::kExactDistinct
 * and estimated beyond it. The tests cover multibyte UTF-8 lengths, kind inference and bin edges
 * for numbers, dates and times, and the switch to the distinct estimate. They also cover the
 * frequent-value list past the counters and the text and JSON renderings with their quoting
 * helpers.
 */
#include "profile/DataProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "profile/ProfileReport.h"
#include "support/ProfileOracle.h"

namespace {

// A profile of one column fed with AValues; nullptr stands for NULL.
TColumnReport Profile(const std::vector<const char*>& AValues, size_t ATop = 10) {
  // Every row holds exactly one cell, so one Add or AddNull is followed by EndRow per value. ATop
  // is passed to Report to cap the most-frequent list.
  TDataProfile p;
  p.Reset({"c"});
  for (const char* v : AValues) {
    if (v)
      p.Column(0).Add(v);
    else
      p.Column(0).AddNull();
    p.EndRow();
  }
  TProfileReport r = p.Report(ATop);
  // Rows counts EndRow calls, so NULL rows are included.
  EXPECT_EQ(r.Rows, AValues.size());
  return r.Columns.at(0);
}

TEST(DataProfile, FiguresOfATextColumnWithNullsAndEmptyValues) {
  // Seven rows with two NULLs. The distinct values are abc, "", héllo and x, so four.
  const TColumnReport c = Profile({"abc", nullptr, "", "héllo", "abc", nullptr, "x"});
  EXPECT_EQ(c.Rows, 7u);
  EXPECT_EQ(c.Nulls, 2u);
  EXPECT_EQ(c.Distinct, 4u);  // abc, "", héllo, x: NULL is no value
  EXPECT_TRUE(c.DistinctExact);
  EXPECT_EQ(c.MinLength, 0u);
  // "héllo" is six bytes in UTF-8 because é takes two, but it is five characters.
  EXPECT_EQ(c.MaxLength, 5u);  // characters, not bytes
  EXPECT_EQ(c.Shortest, "");
  EXPECT_EQ(c.Longest, "héllo");
  EXPECT_EQ(c.Kind, TProfileKind::Text);
  EXPECT_TRUE(c.Min.empty());
  // A text column bins lengths rather than values. The five binned entries are 7 rows minus 2
  // NULLs.
  EXPECT_TRUE(c.HistogramOfLengths);
  ASSERT_FALSE(c.Top.empty());
  EXPECT_EQ(c.Top[0].Value, "abc");
  EXPECT_EQ(c.Top[0].Count, 2u);
  uint64_t binned = 0;
  for (const TProfileBin& b : c.Histogram) binned += b.Count;
  EXPECT_EQ(binned, 5u);  // every non-NULL value's length
}

TEST(DataProfile, LengthsAreCharactersWhereverTheyFallInAValue) {
  // Values past eight bytes, with characters of several bytes at the start, the end, across
  // an eight-byte edge and nowhere; and lengths past those counted apart (256 and more).
  const struct {
    std::string value;
    uint64_t characters;
  } cases[] = {
      {"abcdefghijklmnop", 16},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5},  // é x 5
      {"abcdefg\xE2\x82\xACxyz", 11},                   // € across byte 8
      {"abcdef\xE2\x82\xAC"
       "12345678",
       15},  // the second word starts inside the €
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD", 5},  // 日本語テキ
      {"12345678\xF0\x9F\x98\x80", 9},                                      // an emoji after a word
      {std::string(300, 'a') + "\xC3\xA9", 301},
  };
  // Each value is alone in its column, so min and max length both equal its character count. For
  // example, "abcdefg€xyz" is 13 bytes but 7 + 1 + 3 = 11 characters, and 300 'a' plus é is 301.
  for (const auto& c : cases) {
    const TColumnReport r = Profile({c.value.c_str()});
    EXPECT_EQ(r.MinLength, c.characters) << c.value;
    EXPECT_EQ(r.MaxLength, c.characters) << c.value;
    ASSERT_EQ(r.Histogram.size(), 1u) << c.value;
    EXPECT_EQ(r.Histogram[0].Count, 1u);
    // Bins are half-open: From <= length < To. The edges are text that stoull parses back to
    // integers.
    EXPECT_LE(std::stoull(r.Histogram[0].From), c.characters) << c.value;
    EXPECT_GT(std::stoull(r.Histogram[0].To), c.characters) << c.value;
  }
}

// Each case lists values, the expected kind, and min and max as text. Mixing a date with
// date-times gives DateTime, with the date counted as midnight. Mixing number with date, time with
// date, or number with "" falls back to Text, which has no min or max. All-NULL gives Empty.
TEST(DataProfile, KindsOfColumns) {
  struct Case {
    std::vector<const char*> values;
    TProfileKind kind;
    const char* min;
    const char* max;
  } cases[] = {
      {{"10", "-2.5", nullptr, "3.25", "10.0"}, TProfileKind::Number, "-2.5", "10"},
      {{"2024-02-29", "2023-12-31", "2024-01-01"}, TProfileKind::Date, "2023-12-31", "2024-02-29"},
      // A date is its midnight among moments.
      {{"2024-01-01 10:00:00", "2024-01-01", "2023-06-30T23:59:59"},
       TProfileKind::DateTime,
       "2023-06-30T23:59:59",
       "2024-01-01 10:00:00"},
      {{"2024-01-01", "2024-01-02 00:00:01"},
       TProfileKind::DateTime,
       "2024-01-01",
       "2024-01-02 00:00:01"},
      {{"08:00:00", "17:30:00", nullptr}, TProfileKind::Time, "08:00:00", "17:30:00"},
      {{"1", "2", "n/a"}, TProfileKind::Text, "", ""},
      {{"1", "2024-01-01"}, TProfileKind::Text, "", ""},
      {{"12:00:00", "2024-01-01"}, TProfileKind::Text, "", ""},
      {{"1", ""}, TProfileKind::Text, "", ""},
      {{nullptr, nullptr}, TProfileKind::Empty, "", ""},
  };
  // In the Number case, "10" and "10.0" are the same number, and the max is reported as "10".
  for (const Case& c : cases) {
    const TColumnReport r = Profile(c.values);
    // The failure label uses the first value, or "NULL" when that is a NULL.
    const std::string name = std::string(c.values[0] ? c.values[0] : "NULL") + "...";
    EXPECT_EQ(r.Kind, c.kind) << name;
    EXPECT_EQ(r.Min, c.min) << name;
    EXPECT_EQ(r.Max, c.max) << name;
    // Only Text columns histogram lengths; the other kinds bin the values themselves.
    EXPECT_EQ(r.HistogramOfLengths, c.kind == TProfileKind::Text) << name;
    uint64_t binned = 0;
    for (const TProfileBin& b : r.Histogram) binned += b.Count;
    // Whatever the kind, every non-NULL value falls in exactly one bin.
    EXPECT_EQ(binned, r.Rows - r.Nulls) << name;
  }
}

// The widest values the reader takes, as a column: every value lands in a bin, and the
// first bin holds the minimum and the last the maximum, whatever the range.
TEST(DataProfile, HostileRangesGiveBinsThatHoldEveryValue) {
  // nines is 38 digits. tiny is "0." followed by 120 zeros and a 7.
  const std::string nines(38, '9');
  const std::string tiny = "0." + std::string(120, '0') + "7";
  struct Case {
    std::vector<std::string> values;
    const char* min;
    const char* max;
  } cases[] = {
      {{nines, "-" + nines},
       "-99999999999999999999999999999999999999",
       "99999999999999999999999999999999999999"},
      {{nines, "-" + nines, "0"},
       "-99999999999999999999999999999999999999",
       "99999999999999999999999999999999999999"},
      {{tiny, "-" + nines}, "-99999999999999999999999999999999999999", ""},
      {{"0001-01-01", "9999-12-31 23:59:59"}, "0001-01-01", "9999-12-31 23:59:59"},
      {{"9999-12-31", "9999-12-31"}, "9999-12-31", "9999-12-31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0] + " " + c.values[1]);
    TDataProfile p;
    p.Reset({"c"});
    // Row i is NULL when i % 10 == 9, giving 2000 NULLs and 18000 values cycled through the case's
    // list.
    const uint64_t rows = 20000;
    for (uint64_t i = 0; i < rows; ++i) {
      if (i % 10 == 9) {
        p.Column(0).AddNull();
      } else {
        p.Column(0).Add(c.values[i % c.values.size()]);
      }
      p.EndRow();
    }
    const TColumnReport r = p.Report().Columns[0];
    // None of these extremes may push the column to Text.
    ASSERT_NE(r.Kind, TProfileKind::Text);
    EXPECT_EQ(r.Min, c.min);
    // An empty expected max leaves the max unchecked, as in the tiny case.
    if (*c.max) {
      EXPECT_EQ(r.Max, c.max);
    }
    uint64_t binned = 0;
    for (const TProfileBin& b : r.Histogram) binned += b.Count;
    EXPECT_EQ(binned, r.Rows - r.Nulls);
    ASSERT_FALSE(r.Histogram.empty());
    // Edges may lie past what the reader takes (10^38, the year 10000): compared as text.
    const auto order = [&r](const std::string& a, const std::string& b) {
      return test_support::CompareProfileText(r.Kind, a, b);
    };
    // The first bin starts at or before Min, the last ends after Max, and each To equals the next
    // From, so there are no gaps.
    EXPECT_LE(order(r.Histogram.front().From, r.Min), 0) << r.Histogram.front().From;
    EXPECT_GT(order(r.Histogram.back().To, r.Max), 0) << r.Histogram.back().To;
    for (size_t i = 0; i + 1 < r.Histogram.size(); ++i)
      EXPECT_EQ(r.Histogram[i].To, r.Histogram[i + 1].From) << i;
  }
}

TEST(DataProfile, DateHistogramEdgesAreDates) {
  // The days of March 2024, from 03-01 to 03-31.
  std::vector<std::string> days;
  for (int d = 1; d <= 31; ++d)
    days.push_back("2024-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d));
  std::vector<const char*> values;
  for (const std::string& d : days) values.push_back(d.c_str());
  const TColumnReport r = Profile(values);
  ASSERT_EQ(r.Kind, TProfileKind::Date);
  // A width of two days over 31 values gives bins of two days.
  EXPECT_EQ(r.BinWidth, "2 days");
  ASSERT_FALSE(r.Histogram.empty());
  // Day numbers are counted from 0001-01-01, so the grid of two days starts on an odd date.
  EXPECT_EQ(r.Histogram.front().From, "2024-02-29");
  EXPECT_EQ(r.Histogram.front().Count, 1u);
  EXPECT_EQ(r.Histogram[1].From, "2024-03-02");
  EXPECT_EQ(r.Histogram[1].Count, 2u);
  EXPECT_EQ(r.Histogram.back().To, "2024-04-01");
}

TEST(DataProfile, DistinctBeyondTheExactBoundIsAnEstimate) {
  TDataProfile p;
  p.Reset({"id"});
  // Three times the exact bound of distinct values, "0" to n - 1, each written once.
  const uint64_t n = 3 * TColumnProfile::kExactDistinct;
  for (uint64_t i = 0; i < n; ++i) {
    p.Column(0).Add(std::to_string(i));
    p.EndRow();
  }
  const TColumnReport c = p.Report().Columns[0];
  EXPECT_FALSE(c.DistinctExact);
  // Past the bound, the count is an estimate expected within 4% of n.
  EXPECT_NEAR(static_cast<double>(c.Distinct), static_cast<double>(n),
              0.04 * static_cast<double>(n));
  // The top list is no longer exact either. Min and max stay exact, with max being n - 1.
  EXPECT_FALSE(c.TopExact);
  EXPECT_EQ(c.Min, "0");
  EXPECT_EQ(c.Max, std::to_string(n - 1));
}

// The estimate takes over from the exact count with every value seen before it: the figure is
// the one of an estimate fed every value, whether the bound is passed by one or far beyond,
// with values repeated before and after it.
TEST(DataProfile, EstimateAfterTheExactBoundCountsEveryValueSeenBefore) {
  const uint64_t bound = TColumnProfile::kExactDistinct;
  const struct {
    uint64_t distinct;
    uint64_t repeats;  // each value comes this many times, in rounds over all of them
  } cases[] = {{bound + 1, 1}, {bound + 1, 3}, {5 * bound, 1}, {bound + 700, 2}};
  for (const auto& c : cases) {
    TDataProfile p;
    p.Reset({"v"});
    // all is a separate estimator fed every value's hash, repeats included, as the reference.
    THyperLogLog all;
    for (uint64_t round = 0; round < c.repeats; ++round) {
      for (uint64_t i = 0; i < c.distinct; ++i) {
        // i * 7919 % distinct keeps values out of counting order.
        const std::string v = "v" + std::to_string(i * 7919 % c.distinct);
        p.Column(0).Add(v);
        p.EndRow();
        all.Add(HashValue(v));
      }
    }
    const TColumnReport r = p.Report().Columns[0];
    const std::string what = std::to_string(c.distinct) + " x " + std::to_string(c.repeats);
    EXPECT_FALSE(r.DistinctExact) << what;
    // The profile must give exactly the reference's rounded estimate, but never less than bound +
    // 1, since passing the bound proves at least that many distinct values.
    EXPECT_EQ(r.Distinct,
              std::max<uint64_t>(static_cast<uint64_t>(std::llround(all.Estimate())), bound + 1))
        << what;
    EXPECT_NEAR(static_cast<double>(r.Distinct), static_cast<double>(c.distinct),
                0.04 * static_cast<double>(c.distinct))
        << what;
  }
}

TEST(DataProfile, BeyondTheCountersOnlyValuesSureToStandOutAreListed) {
  // One value in ten is "hot", one in twenty "warm"; the rest are all different.
  TDataProfile p;
  p.Reset({"c"});
  // Of 200000 rows, hot comes when i % 10 == 0 (20000 times) and warm when i % 20 == 5 (10000
  // times, never clashing with hot). The other 170000 values are all different.
  for (int i = 0; i < 200000; ++i) {
    p.Column(0).Add(i % 10 == 0   ? std::string("hot")
                    : i % 20 == 5 ? std::string("warm")
                                  : std::to_string(i));
    p.EndRow();
  }
  const TColumnReport c = p.Report().Columns[0];
  EXPECT_FALSE(c.TopExact);
  // Only the two frequent values are listed. For each, MinCount <= true count <= Count brackets
  // its real frequency.
  ASSERT_EQ(c.Top.size(), 2u);
  EXPECT_EQ(c.Top[0].Value, "hot");
  EXPECT_LE(c.Top[0].MinCount, 20000u);
  EXPECT_GE(c.Top[0].Count, 20000u);
  EXPECT_EQ(c.Top[1].Value, "warm");
  EXPECT_LE(c.Top[1].MinCount, 10000u);
  EXPECT_GE(c.Top[1].Count, 10000u);
}

TEST(ProfileReport, TextAndJSONOfASmallProfile) {
  TDataProfile p;
  p.Reset({"n", "name"});
  const char* names[] = {"ann", "bo", nullptr, "ann"};
  // Column n gets 0, 5, 10, 15, and name gets ann, bo, NULL, ann.
  for (int i = 0; i < 4; ++i) {
    p.Column(0).Add(std::to_string(i * 5));
    if (names[i])
      p.Column(1).Add(names[i]);
    else
      p.Column(1).AddNull();
    p.EndRow();
  }
  // Report(3) keeps three top values, so column n shows only 0, 5 and 10 of its four single
  // values.
  const TProfileReport r = p.Report(3);
  // For n, bins of width 1 run from 0 to 16 and each of the four values gets a full bar. For name,
  // ann's count of 2 gets the full 30 marks and bo's count of 1 gets half.
  EXPECT_EQ(ProfileText(r),
            "4 rows, 2 columns\n"
            "\n"
            "column  kind      NULL  distinct  length  min  max\n"
            "n       number   0.00%         4    1..2  0    15\n"
            "name    text    25.00%         2    2..3\n"
            "\n"
            "n (number)\n"
            "  rows      4\n"
            "  NULL      0 (0.00%)\n"
            "  distinct  4\n"
            "  length    1..2 characters\n"
            "  shortest  \"0\"\n"
            "  longest   \"10\"\n"
            "  min       0\n"
            "  max       15\n"
            "  values, bins of 1:\n"
            "     0  ..   1  1  25.00%  ##############################\n"
            "     1  ..   2  0   0.00%\n"
            "     2  ..   3  0   0.00%\n"
            "     3  ..   4  0   0.00%\n"
            "     4  ..   5  0   0.00%\n"
            "     5  ..   6  1  25.00%  ##############################\n"
            "     6  ..   7  0   0.00%\n"
            "     7  ..   8  0   0.00%\n"
            "     8  ..   9  0   0.00%\n"
            "     9  ..  10  0   0.00%\n"
            "    10  ..  11  1  25.00%  ##############################\n"
            "    11  ..  12  0   0.00%\n"
            "    12  ..  13  0   0.00%\n"
            "    13  ..  14  0   0.00%\n"
            "    14  ..  15  0   0.00%\n"
            "    15  ..  16  1  25.00%  ##############################\n"
            "  most frequent:\n"
            "    \"0\"   1  25.00%\n"
            "    \"5\"   1  25.00%\n"
            "    \"10\"  1  25.00%\n"
            "\n"
            "name (text)\n"
            "  rows      4\n"
            "  NULL      1 (25.00%)\n"
            "  distinct  2\n"
            "  length    2..3 characters\n"
            "  shortest  \"bo\"\n"
            "  longest   \"ann\"\n"
            "  lengths, bins of 1:\n"
            "    2  ..  3  1  25.00%  ###############\n"
            "    3  ..  4  2  50.00%  ##############################\n"
            "  most frequent:\n"
            "    \"ann\"  2  50.00%\n"
            "    \"bo\"   1  25.00%\n");
  // Looks for the name column's object inside the JSON. nullShare 0.25 is 1 of 4 rows, and ann's
  // share 0.5 is 2 of 4.
  const std::string json = ProfileJSON(r);
  EXPECT_NE(
      json.find("{\"name\":\"name\",\"kind\":\"text\",\"rows\":4,\"nulls\":1,\"nullShare\":0.25,"
                "\"distinct\":2,\"distinctExact\":true,\"minLength\":2,\"maxLength\":3,"
                "\"shortest\":\"bo\",\"longest\":\"ann\",\"histogram\":{\"of\":\"lengths\","
                "\"width\":\"1\","
                "\"bins\":[{\"from\":\"2\",\"to\":\"3\",\"count\":1},{\"from\":\"3\",\"to\":\"4\","
                "\"count\":2}]},"
                "\"top\":[{\"value\":\"ann\",\"count\":2,\"minCount\":2,\"share\":0.5},"
                "{\"value\":\"bo\",\"count\":1,\"minCount\":1,\"share\":0.25}],\"topExact\":true}"),
      std::string::npos)
      << json;
}

TEST(ProfileReport, ValuesAreQuotedWithTheirControlCharactersShown) {
  // Quote, backslash, newline and tab get backslash escapes, and byte 0x01 becomes \x01. A true
  // second argument appends "..." after the closing quote. PercentText keeps two decimals.
  EXPECT_EQ(QuotedValue("a\"b\\c\nd\te\x01", false), "\"a\\\"b\\\\c\\nd\\te\\x01\"");
  EXPECT_EQ(QuotedValue("abc", true), "\"abc\"...");
  EXPECT_EQ(PercentText(0.12345), "12.35%");
}

}  // namespace
