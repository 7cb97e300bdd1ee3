#include "profile/GridHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct Value {
  Int128 units;
  int scale;
};

// Where a value lies against an edge Units * 10^Exponent: -1 below, 0 on it, 1 above.
int Against(const Value& v, Int128 AEdge, int AExponent) {
  return CompareDecimals(v.units, v.scale, AEdge, -AExponent);
}

// Checks the bins against the values counted one by one: equal widths, consecutive, at most
// AMaxBins, the first and last not empty, and each count the number of values in its bin.
void ExpectExactBins(const std::vector<Value>& AValues, const TGridHistogram::TBins& ABins,
                     int AMaxBins, const std::string& ACase) {
  SCOPED_TRACE(ACase);
  ASSERT_FALSE(ABins.Bins.empty());
  EXPECT_LE(static_cast<int>(ABins.Bins.size()), AMaxBins);
  EXPECT_GT(ABins.Bins.front().Count, 0u);
  EXPECT_GT(ABins.Bins.back().Count, 0u);
  for (size_t i = 0; i < ABins.Bins.size(); ++i) {
    EXPECT_TRUE(ABins.Bins[i].To - ABins.Bins[i].From == ABins.WidthUnits) << i;
    if (i + 1 < ABins.Bins.size()) {
      EXPECT_TRUE(ABins.Bins[i].To == ABins.Bins[i + 1].From) << i;
    }
  }
  std::vector<uint64_t> counted(ABins.Bins.size(), 0);
  for (const Value& v : AValues) {
    size_t found = ABins.Bins.size();
    for (size_t i = 0; i < ABins.Bins.size(); ++i) {
      if (Against(v, ABins.Bins[i].From, ABins.Exponent) >= 0 &&
          Against(v, ABins.Bins[i].To, ABins.Exponent) < 0) {
        found = i;
        break;
      }
    }
    ASSERT_LT(found, ABins.Bins.size())
        << "a value outside every bin: " << DecimalText(v.units, -v.scale);
    ++counted[found];
  }
  for (size_t i = 0; i < counted.size(); ++i)
    EXPECT_EQ(ABins.Bins[i].Count, counted[i]) << "bin " << i;
}

TEST(GridHistogram, IntegersOneToHundredInBinsOfTen) {
  TGridHistogram h(TGridHistogram::Decimal);
  for (int i = 1; i <= 100; ++i) h.Add(i, 0);
  const TGridHistogram::TBins b = h.Bins(20);
  ASSERT_EQ(b.Bins.size(), 11u);
  EXPECT_EQ(DecimalText(b.WidthUnits, b.Exponent), "10");
  EXPECT_EQ(DecimalText(b.Bins[0].From, b.Exponent), "0");
  EXPECT_EQ(b.Bins[0].Count, 9u);  // 1..9
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(b.Bins[i].Count, 10u);
  EXPECT_EQ(DecimalText(b.Bins[10].From, b.Exponent), "100");
  EXPECT_EQ(b.Bins[10].Count, 1u);
}

TEST(GridHistogram, CountsAreExactWhateverTheOrderAndRange) {
  std::mt19937_64 rng(2024);
  const auto uniform = [&rng](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  struct Case {
    const char* name;
    std::function<Value()> next;
  } cases[] = {
      {"cents 0.00..999.99",
       [&] {
         return Value{uniform(0, 99999), 2};
       }},
      {"cents, a quarter under 10 (the pattern [1-9][0-9]{0,4}\\.[0-9]{2})",
       [&] {
         const int64_t digits = uniform(0, 4);
         int64_t whole = uniform(1, 9);
         for (int64_t i = 0; i < digits; ++i) whole = whole * 10 + uniform(0, 9);
         return Value{whole * 100 + uniform(0, 99), 2};
       }},
      {"negative and positive, mixed scales",
       [&] {
         return Value{uniform(-5000000, 5000000), static_cast<int>(uniform(0, 4))};
       }},
      {"twelve orders of magnitude",
       [&] {
         const int64_t e = uniform(0, 12);
         int64_t v = 1;
         for (int64_t i = 0; i < e; ++i) v *= 10;
         return Value{uniform(1, 9) * v, 3};
       }},
      {"one value",
       [] {
         return Value{-42, 1};
       }},
      {"two far apart values",
       [&] {
         return uniform(0, 1) ? Value{1, 0}
                              : Value{static_cast<Int128>(1000000000000000000) * 1000, 0};
       }},
  };
  for (const Case& c : cases) {
    for (int maxBins : {20, 5}) {
      std::vector<Value> values;
      TGridHistogram h(TGridHistogram::Decimal);
      for (int i = 0; i < 20000; ++i) {
        values.push_back(c.next());
        h.Add(values.back().units, values.back().scale);
      }
      ExpectExactBins(values, h.Bins(maxBins), maxBins, c.name);
    }
  }
}

TEST(GridHistogram, ValuesAddedWithACountAreTheSameAsAddedOneByOne) {
  // Whole numbers (as lengths are) counted beforehand and added with their counts, some
  // before and some after values added singly: the bins are those of adding them one by one.
  const struct {
    std::vector<std::pair<int, uint64_t>> counted;  // value, count
    std::vector<int> single;
  } cases[] = {
      {{{3, 5}}, {}},
      {{{0, 2}, {7, 1000000}, {255, 3}}, {}},
      {{{1, 4}, {40, 2}}, {300, 5000, 12}},          // single values widen the grid first
      {{{9, 1}, {10, 1}, {199, 7}, {200, 8}}, {0}},  // edges of bins of 10 and of 100
  };
  for (const auto& c : cases) {
    TGridHistogram withCounts(TGridHistogram::Decimal), oneByOne(TGridHistogram::Decimal);
    for (int v : c.single) {
      withCounts.Add(v, 0);
      oneByOne.Add(v, 0);
    }
    for (const auto& [v, n] : c.counted) {
      withCounts.Add(v, 0, n);
      for (uint64_t i = 0; i < n; ++i) oneByOne.Add(v, 0);
    }
    const TGridHistogram::TBins a = withCounts.Bins(20), b = oneByOne.Bins(20);
    ASSERT_EQ(a.Bins.size(), b.Bins.size());
    EXPECT_TRUE(a.WidthUnits == b.WidthUnits);
    EXPECT_EQ(a.Exponent, b.Exponent);
    for (size_t i = 0; i < a.Bins.size(); ++i) {
      EXPECT_TRUE(a.Bins[i].From == b.Bins[i].From) << i;
      EXPECT_EQ(a.Bins[i].Count, b.Bins[i].Count) << i;
    }
  }
}

TEST(GridHistogram, SecondsLadderAndDatesTurningIntoMoments) {
  std::mt19937_64 rng(7);
  const int64_t day = 86400;
  const int64_t start = 737790 * day;  // 2021-01-01
  // Moments over two hours, two days and two years: bins of minutes, hours and days.
  for (int64_t span : {int64_t{2 * 3600}, 2 * day, 730 * day}) {
    TGridHistogram h(TGridHistogram::Seconds);
    std::vector<Value> values;
    for (int i = 0; i < 5000; ++i) {
      values.push_back({start + std::uniform_int_distribution<int64_t>(0, span)(rng), 0});
      h.Add(values.back().units, 0);
    }
    const TGridHistogram::TBins b = h.Bins(20);
    ExpectExactBins(values, b, 20, "span " + std::to_string(span));
    const Int128 width = b.WidthUnits * Pow10Capped(b.Exponent);
    // Every width divides a day or is whole days, so bins start on the clock's round marks.
    EXPECT_TRUE(day % width == 0 || width % day == 0) << DecimalText(width, 0);
  }
  // Dates first (whole days), then moments: the day bins become bins of seconds.
  TGridHistogram h(TGridHistogram::Decimal);
  std::vector<Value> seconds;
  for (int i = 0; i < 3000; ++i) {
    const int64_t d = 737790 + std::uniform_int_distribution<int64_t>(0, 400)(rng);
    h.Add(d, 0);
    seconds.push_back({d * day, 0});
  }
  h.DaysToSeconds();
  for (int i = 0; i < 3000; ++i) {
    seconds.push_back({start + std::uniform_int_distribution<int64_t>(0, 900 * day)(rng), 0});
    h.Add(seconds.back().units, 0);
  }
  ExpectExactBins(seconds, h.Bins(20), 20, "dates then moments");
}

// Values of the widest ranges the value reader accepts: 38 digits of either sign, 38-digit
// fractions, fractions with many more decimals than 128 bits hold at once, and single or
// equal values at the extremes. Every case must count every value in its bin, with edges
// that hold it, whatever order the values come in.
TEST(GridHistogram, HostileRangesCountEveryValueWithRightEdges) {
  const auto read = [](const char* AText) {
    TReadValue v;
    EXPECT_TRUE(ReadValue(AText, v)) << AText;
    return Value{v.Units, v.Scale};
  };
  const std::string nines(38, '9');
  const std::string minusNines = "-" + nines;
  const std::string tiny = "0." + std::string(200, '0') + "1";        // 10^-201
  const std::string tinyWide = "-0." + std::string(60, '0') + nines;  // 98 decimals
  const std::string fraction = "0." + nines;                          // 38 decimals
  const std::string almostNines = std::string(37, '9') + "8";
  struct Case {
    const char* name;
    std::vector<std::string> values;  // drawn in turn, round robin
  } cases[] = {
      {"both 38-digit extremes", {nines, minusNines}},
      {"both extremes and zero", {nines, minusNines, "0"}},
      {"zero first, then both extremes", {"0", nines, minusNines}},
      {"the largest alone", {nines}},
      {"the smallest alone", {minusNines}},
      {"two neighbours at the top", {nines, almostNines}},
      {"a tiny fraction and the largest", {tiny, nines}},
      {"the largest and a tiny fraction", {nines, tiny}},
      {"a tiny fraction alone", {tiny}},
      {"a tiny fraction and zero", {tiny, "0"}},
      {"a wide negative fraction and the largest", {tinyWide, nines}},
      {"38-digit fractions of both signs", {fraction, "-" + fraction}},
      {"a 38-digit fraction and the smallest", {fraction, minusNines}},
      {"mixed signs and scales", {"-0.5", nines, "12.25", minusNines, tiny}},
  };
  for (const Case& c : cases) {
    for (int rows : {1, 2, 7, 20000}) {
      std::vector<Value> values;
      TGridHistogram h(TGridHistogram::Decimal);
      for (int i = 0; i < rows; ++i) {
        values.push_back(read(c.values[static_cast<size_t>(i) % c.values.size()].c_str()));
        h.Add(values.back().units, values.back().scale);
      }
      const TGridHistogram::TBins b = h.Bins(20);
      uint64_t total = 0;
      for (const TGridHistogram::TBin& bin : b.Bins) total += bin.Count;
      EXPECT_EQ(total, static_cast<uint64_t>(rows)) << c.name << ", " << rows << " rows";
      ExpectExactBins(values, b, 20, std::string(c.name) + ", " + std::to_string(rows) + " rows");
    }
  }
}

TEST(GridHistogram, HostileMomentsAndDates) {
  const auto read = [](const char* AText) {
    TReadValue v;
    EXPECT_TRUE(ReadValue(AText, v)) << AText;
    return Value{v.Units, v.Scale};
  };
  struct Case {
    const char* name;
    TGridHistogram::TLadder ladder;
    std::vector<const char*> values;
  } cases[] = {
      {"the first and last date", TGridHistogram::Decimal, {"0001-01-01", "9999-12-31"}},
      {"one date", TGridHistogram::Decimal, {"9999-12-31"}},
      {"the first and last moment",
       TGridHistogram::Seconds,
       {"0001-01-01 00:00:00", "9999-12-31 23:59:59"}},
      {"one second apart at the end",
       TGridHistogram::Seconds,
       {"9999-12-31 23:59:58", "9999-12-31 23:59:59"}},
      {"the whole day", TGridHistogram::Seconds, {"00:00:00", "23:59:59"}},
  };
  for (const Case& c : cases) {
    std::vector<Value> values;
    TGridHistogram h(c.ladder);
    for (int i = 0; i < 1000; ++i) {
      values.push_back(read(c.values[static_cast<size_t>(i) % c.values.size()]));
      h.Add(values.back().units, 0);
    }
    ExpectExactBins(values, h.Bins(20), 20, c.name);
  }
}

}  // namespace
