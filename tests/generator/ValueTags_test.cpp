/*
 * Tests for the value tags. %%NUM%% bounds are read into a scaled 64-bit range and written back
 * with exactly Scale decimals. A null percentage is read into a draw threshold, and UUIDs must be
 * version 4 with uniform digits. List tags resolve either to built-in lists or to files read like
 * rotate files, are cached for a run and are refused past the size limit. Tests that draw seed
 * rtl's generator first so that every run repeats the same values, and they judge uniformity with
 * a chi-square statistic against equal counts.
 */
#include "generator/ValueTags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generator/BuiltinLists.h"
#include "generator/RotateLists.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

// Converts to UTF-8 for failure messages and for text comparisons.
std::string U8(const String& s) { return rtl::StringToUtf8(s); }

// Pearson's statistic of observed counts against equal expected counts.
double ChiSquare(const std::vector<int64_t>& counts) {
  // With k cells the statistic has k - 1 degrees of freedom. For counts {90, 110} the expected
  // count is 100 and the statistic is 100/100 + 100/100 = 2.
  int64_t total = 0;
  for (int64_t c : counts) total += c;
  const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
  double chi = 0;
  for (int64_t c : counts)
    chi += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
  return chi;
}

TEST(NumTag, ReadsBoundsIntoAScaledRange) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char16_t* params;
    bool ok;
    int64_t min, max;
    int scale;
  } cases[] = {
      {u"-5,5", true, -5, 5, 0},
      {u"0.00,99.99", true, 0, 9999, 2},
      {u"10,1", true, 1, 10, 0},    // swapped
      {u"1.5,2", true, 15, 20, 1},  // the larger scale for both
      {u" 1 , 2 ", true, 1, 2, 0},
      {u"+3,4.", true, 3, 4, 0},
      {u".5,1", true, 5, 10, 1},
      {u"-0.50,0.5", true, -50, 50, 2},
      {u"1,100000", true, 1, 100000, 0},
      {u"-9223372036854775808,9223372036854775807", true, kMin, kMax, 0},
      {u"-92233720368547758.08,0", true, kMin, 0, 2},
      {u"0,0.000000000000000001", true, 0, 1, 18},
      {u"9223372036854775808,0", false, 0, 0, 0},    // above 64 bits
      {u"92233720368547758.08,0", false, 0, 0, 0},   // above 64 bits once scaled
      {u"1,1.0000000000000000000", false, 0, 0, 0},  // 19 decimals
      {u"100,0.000000000000000001", false, 0, 0, 0},
      {u"", false, 0, 0, 0},
      {u"5", false, 0, 0, 0},
      {u"a,b", false, 0, 0, 0},
      {u"1,2,3", false, 0, 0, 0},
      {u"1e3,5", false, 0, 0, 0},
      {u"1,", false, 0, 0, 0},
      {u",1", false, 0, 0, 0},
      {u"--1,2", false, 0, 0, 0},
      {u"1.2.3,4", false, 0, 0, 0},
      {u".,1", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The range is filled with marker values so a refused read can be seen to leave Min at 7.
    TNumRange r{7, 8, 9, {}};
    EXPECT_EQ(ParseNumRange(c.params, r), c.ok) << U8(c.params);
    if (c.ok) {
      EXPECT_EQ(r.Min, c.min) << U8(c.params);
      EXPECT_EQ(r.Max, c.max) << U8(c.params);
      EXPECT_EQ(r.Scale, c.scale) << U8(c.params);
    } else {
      EXPECT_EQ(r.Min, 7) << "unchanged: " << U8(c.params);
    }
  }
}

TEST(NumTag, WritesExactlyScaleDecimals) {
  struct Case {
    int64_t value;
    int scale;
    const char* text;
  } cases[] = {
      {705, 2, "7.05"},
      {-50, 2, "-0.50"},
      {0, 2, "0.00"},
      {9999, 2, "99.99"},
      {5, 0, "5"},
      {-5, 0, "-5"},
      {0, 0, "0"},
      {1, 18, "0.000000000000000001"},
      {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
      {std::numeric_limits<int64_t>::min(), 18, "-9.223372036854775808"},
      {std::numeric_limits<int64_t>::max(), 3, "9223372036854775.807"},
  };
  for (const Case& c : cases) {
    // out starts as "x" to show that AppendScaled appends after existing text and does not
    // overwrite it.
    String out = u"x";
    AppendScaled(c.value, c.scale, out);
    EXPECT_EQ(U8(out), std::string("x") + c.text);
  }
}

TEST(NumTag, EveryCentIsEquallyLikely) {
  // A fixed seed makes the 200,000 draws, and thus the statistic, the same on every run.
  rtl::RandSeed(20261215);
  TNumRange r;
  ASSERT_TRUE(ParseNumRange(u"0.00,0.99", r));
  std::vector<int64_t> counts(100, 0);
  // Every draw must be "0." followed by two digits, so substr(2) is the cent as an index from 0 to
  // 99.
  const std::regex form("0\\.[0-9]{2}");
  String value;
  for (int i = 0; i < 200000; ++i) {
    value.clear();
    AppendNum(r, value);
    const std::string text = U8(value);
    ASSERT_TRUE(std::regex_match(text, form)) << text;
    ++counts[static_cast<size_t>(std::stoi(text.substr(2)))];
  }
  // 99 degrees of freedom: mean 99, standard deviation 14; 200 is beyond seven of them.
  EXPECT_LT(ChiSquare(counts), 200.0);
}

TEST(NumTag, IntegerRangesIncludeBothEndsAndNothingElse) {
  rtl::RandSeed(7);
  TNumRange r;
  // The bounds are given swapped and still cover the 11 whole numbers from -5 to 5.
  ASSERT_TRUE(ParseNumRange(u"5,-5", r));
  std::vector<int64_t> counts(11, 0);
  String value;
  for (int i = 0; i < 110000; ++i) {
    value.clear();
    AppendNum(r, value);
    const int v = std::stoi(U8(value));
    ASSERT_GE(v, -5);
    ASSERT_LE(v, 5);
    ++counts[static_cast<size_t>(v + 5)];
  }
  // 10 degrees of freedom: mean 10, standard deviation 4.5.
  EXPECT_LT(ChiSquare(counts), 45.0);

  // A single value, and the whole 64-bit range (both signs, every draw readable).
  ASSERT_TRUE(ParseNumRange(u"42,42", r));
  value.clear();
  AppendNum(r, value);
  EXPECT_EQ(U8(value), "42");
  ASSERT_TRUE(ParseNumRange(u"-9223372036854775808,9223372036854775807", r));
  // Half of 1000 draws are expected to be negative, with a standard deviation near 15.8, so the
  // band from 400 to 600 is about six deviations on each side.
  int negative = 0;
  for (int i = 0; i < 1000; ++i) {
    value.clear();
    AppendNum(r, value);
    int64_t v = 0;
    // Reading each draw back shows that it is a whole, in-range 64-bit number in text form.
    ASSERT_TRUE(rtl::TryStrToInt64(value, v)) << U8(value);
    negative += v < 0;
  }
  EXPECT_GT(negative, 400);
  EXPECT_LT(negative, 600);
}

// Each percent is 10^9 units of the threshold, so 12.5 gives 12,500,000,000 and 0.000000001 gives
// 1. Digits past the ninth decimal are dropped, and 100 gives kNullDrawRange.
TEST(NullTag, ReadsAPercentIntoAThreshold) {
  struct Case {
    const char16_t* params;
    bool ok;
    uint64_t threshold;
  } cases[] = {
      {u"0", true, 0},
      {u"100", true, kNullDrawRange},
      {u"12.5", true, 12'500'000'000ull},
      {u" 50 ", true, 50'000'000'000ull},
      {u".5", true, 500'000'000ull},
      {u"7.", true, 7'000'000'000ull},
      {u"0.000000001", true, 1},
      {u"0.0000000019", true, 1},  // past the ninth decimal: dropped
      {u"100.0", true, kNullDrawRange},
      {u"", false, 0},
      {u"-1", false, 0},
      {u"+5", false, 0},
      {u"101", false, 0},
      {u"100.01", false, 0},
      {u"10%", false, 0},
      {u"1e1", false, 0},
      {u"abc", false, 0},
  };
  for (const Case& c : cases) {
    // The threshold starts at 123 so a refused read can be seen to leave it untouched.
    TNullChance chance{123};
    EXPECT_EQ(ParseNullPercent(c.params, chance), c.ok) << U8(c.params);
    EXPECT_EQ(chance.Threshold, c.ok ? c.threshold : 123u) << U8(c.params);
  }
}

TEST(NullTag, DrawsNullWithTheGivenProbability) {
  rtl::RandSeed(99);
  struct Case {
    const char16_t* percent;
    int expected;  // NULLs in 40,000 draws
    int tolerance;
  } cases[] = {{u"0", 0, 0}, {u"100", 40000, 0}, {u"25", 10000, 450}, {u"0.5", 200, 75}};
  for (const Case& c : cases) {
    TNullChance chance;
    ASSERT_TRUE(ParseNullPercent(c.percent, chance));
    int nulls = 0;
    for (int i = 0; i < 40000; ++i) nulls += DrawNull(chance);
    EXPECT_NEAR(nulls, c.expected, c.tolerance) << U8(c.percent);
  }
}

TEST(UuidTag, IsVersionFourLowerCaseAndUniform) {
  rtl::RandSeed(4);
  // The version digit 4 sits at index 14 and the variant digit (8, 9, a or b) at index 19.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  std::vector<int64_t> digits(16, 0), variant(4, 0);
  String value;
  for (int i = 0; i < 4000; ++i) {
    value.clear();
    AppendUuid(value);
    const std::string text = U8(value);
    ASSERT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
    // Subtracting 8 maps the variant digit from 8..b onto counters 0..3.
    ++variant[static_cast<size_t>(std::stoi(text.substr(19, 1), nullptr, 16) - 8)];
    // The 30 digits that are wholly random (all but the version and the variant digit).
    for (size_t k = 0; k < text.size(); ++k)
      if (text[k] != '-' && k != 14 && k != 19)
        ++digits[static_cast<size_t>(std::stoi(text.substr(k, 1), nullptr, 16))];
  }
  // All 4000 UUIDs must be distinct.
  EXPECT_EQ(seen.size(), 4000u);
  // 15 degrees of freedom over 120,000 digits: mean 15, standard deviation 5.5.
  EXPECT_LT(ChiSquare(digits), 50.0);
  // 3 degrees of freedom: mean 3, standard deviation 2.4.
  EXPECT_LT(ChiSquare(variant), 20.0);
}

class ListTag : public ::testing::Test {
 protected:
  // Each test reads built-in lists from the build's lists folder and gets a fresh scratch folder
  // for the files it writes.
  void SetUp() override { SetBuiltinListFolder(rtl::S(QUORVANE_LISTS_DIR)); }
  test_support::ScratchDir dir;
};

TEST_F(ListTag, ABuiltInNameGivesTheSharedList) {
  const auto cities = ResolveListTag(u"cities");
  ASSERT_TRUE(cities);
  const rtl::TStringList* builtin = FindBuiltinList(u"cities");
  ASSERT_TRUE(builtin);
  ASSERT_EQ(cities->Count(), builtin->Count());
  for (int i = 0; i < builtin->Count(); ++i) EXPECT_EQ(cities->Lines.Get(i), builtin->Get(i)) << i;
  // Names are matched regardless of case, and the same shared list object comes back.
  EXPECT_EQ(ResolveListTag(u"CITIES").get(), cities.get());
  EXPECT_GT(cities->Count(), 100);
}

TEST_F(ListTag, AFileIsReadWithTheEncodingsOfRotateFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"UTF-8, CR LF", "Café\r\nx\r\n", {"Café", "x"}},
      {"Windows-1252 without a mark", "Caf\xE9\nx", {"Café", "x"}},
      {"UTF-16 LE with a mark",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       {"a", "b"}},
      {"repeated lines stay (they weigh more)", "a\na\nb\n", {"a", "a", "b"}},
      {"empty file", "", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case writes its own file, so no case reads another's bytes.
    const auto path = dir / ("list" + std::to_string(n++) + ".txt");
    test_support::WriteBytes(path, c.bytes);
    const auto lines = ResolveListTag(test_support::PathString(path));
    ASSERT_TRUE(lines) << c.what;
    std::vector<std::string> got;
    for (int i = 0; i < lines->Count(); ++i) got.push_back(U8(lines->Lines.Get(i)));
    EXPECT_EQ(got, c.lines) << c.what;
  }
}

TEST_F(ListTag, AMissingFileIsAFileErrorNamingIt) {
  const String missing = test_support::PathString(dir / "no-such.txt");
  try {
    // A missing file must throw EFileError, and the message must contain the path.
    ResolveListTag(missing);
    FAIL() << "no error";
  } catch (const rtl::EFileError& e) {
    EXPECT_NE(e.Message().find(missing), String::npos) << U8(e.Message());
  }
  // An empty name is also a file error, not a built-in lookup that finds nothing.
  EXPECT_THROW(ResolveListTag(u""), rtl::EFileError);
  // A folder is no readable list.
  EXPECT_THROW(ResolveListTag(test_support::PathString(dir.path())), rtl::EFileError);
}

TEST_F(ListTag, ARunReadsEachFileOnce) {
  const auto path = dir / "skus.txt";
  test_support::WriteBytes(path, "A1\nB2\n");
  TListTagSources sources;
  // TListTagSources keeps what it has read for the run, so after the file is deleted the same list
  // object still comes back. Clear drops that, and the next Resolve goes to disk and fails.
  const auto first = sources.Resolve(test_support::PathString(path)).Values;
  std::filesystem::remove(path);
  const auto again = sources.Resolve(test_support::PathString(path)).Values;
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(again->Count(), 2);
  sources.Clear();
  EXPECT_THROW(sources.Resolve(test_support::PathString(path)), rtl::EFileError);
}

// A list or rotate file past the limit is refused at once (its size is known), naming the
// file and the limit, instead of costing several times its size in memory.
TEST_F(ListTag, AListOrRotateFilePastTheLimitIsRefused) {
  const auto path = dir / "huge.txt";
  test_support::WriteBytes(path, "");
  // The file is made one byte past the limit without writing any data, so the refusal has to come
  // from its size alone.
  std::filesystem::resize_file(path, rtl::kListFileLimit.Bytes + 1);  // sparse: no disk used
  const String name = test_support::PathString(path);
  // Runs a loader and requires an EFileError whose message names both the file and the limit.
  // ADD_FAILURE records a loader that did not throw and lets the test go on.
  const auto expectRefused = [&](const char* AWhat, const auto& ALoad) {
    try {
      ALoad();
      ADD_FAILURE() << AWhat << ": no error";
    } catch (const rtl::EFileError& e) {
      EXPECT_NE(e.Message().find(name), String::npos) << AWhat << ": " << U8(e.Message());
      EXPECT_NE(e.Message().find(u"more than 1 GiB, the most a list or rotate file may hold"),
                String::npos)
          << AWhat << ": " << U8(e.Message());
    }
  };
  expectRefused("%%LIST:file%%", [&] { ResolveListTag(name); });
  TRotateLists rotates;
  rtl::TStringList rotateLines;
  // A rotate line of the form "<R>=path" names the same oversized file, and TRotateLists::Load
  // must refuse it in the same way.
  rotateLines.Add(u"<R>=" + name);
  expectRefused("rotate file", [&] { rotates.Load(rotateLines); });
}

}  // namespace
