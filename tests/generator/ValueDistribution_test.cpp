// The shapes of range tags: each drawn as its distribution truncated to the bounds says,
// measured against moments and chances computed here from the distributions' definitions.
#include "generator/ValueDistribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

TNumRange ReadNum(const char16_t* AParams) {
  TNumRange r;
  String problem;
  EXPECT_TRUE(ParseNumTag(AParams, r, problem)) << U8(AParams) << ": " << U8(problem);
  return r;
}

// Draws of a %%NUM%% tag as scaled integers (Value * 10^Scale), read back from their text.
std::vector<int64_t> DrawNums(const char16_t* AParams, int ACount, uint64_t ASeed) {
  const TNumRange r = ReadNum(AParams);
  rtl::RandSeed(ASeed);
  std::vector<int64_t> values;
  values.reserve(static_cast<size_t>(ACount));
  String text;
  for (int i = 0; i < ACount; ++i) {
    text.clear();
    AppendNum(r, text);
    String digits;
    for (char16_t c : text)
      if (c != u'.') digits.push_back(c);
    values.push_back(rtl::StrToInt64(digits));
  }
  return values;
}

double StdNormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
double StdNormalPdf(double z) { return std::exp(-z * z / 2) / std::sqrt(2 * M_PI); }

// Pearson's statistic of counts against chances; cells with little expected are pooled.
double ChiSquare(const std::vector<int64_t>& counts, const std::vector<double>& chances,
                 int64_t total, int& cells) {
  double chi = 0, poolObserved = 0, poolExpected = 0;
  cells = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double expected = chances[i] * static_cast<double>(total);
    if (expected < 20) {
      poolObserved += static_cast<double>(counts[i]);
      poolExpected += expected;
      continue;
    }
    chi += (static_cast<double>(counts[i]) - expected) *
           (static_cast<double>(counts[i]) - expected) / expected;
    ++cells;
  }
  if (poolExpected > 0) {
    chi += (poolObserved - poolExpected) * (poolObserved - poolExpected) / poolExpected;
    ++cells;
  }
  return chi;
}

// The 0.999 quantile of chi-square with df degrees of freedom (Wilson-Hilferty).
double ChiSquareLimit(int df) {
  const double z = 3.090232, k = df;
  return k * std::pow(1 - 2 / (9 * k) + z * std::sqrt(2 / (9 * k)), 3);
}

TEST(RangeShape, ReadsEachFormAndSaysWhatIsWrongWithOthers) {
  struct Case {
    const char16_t* text;
    bool ok;
    TRangeShapeKind kind;
    const char16_t* first;
    const char16_t* second;
    const char* problem;  // a part of the problem's text
  } cases[] = {
      {u"ordered", true, TRangeShapeKind::Ordered, u"", u"", ""},
      {u" Ordered ", true, TRangeShapeKind::Ordered, u"", u"", ""},
      {u"normal:250,80", true, TRangeShapeKind::Normal, u"250", u"80", ""},
      {u"NORMAL: 250 , 80 ", true, TRangeShapeKind::Normal, u"250", u"80", ""},
      {u"lognormal:50,1.5", true, TRangeShapeKind::LogNormal, u"50", u"1.5", ""},
      {u"exponential:40", true, TRangeShapeKind::Exponential, u"40", u"", ""},
      {u"zipf:1.1", true, TRangeShapeKind::Zipf, u"1.1", u"", ""},
      {u"ordered:1", false, TRangeShapeKind::Uniform, u"", u"", "the form is ordered"},
      {u"normal:250", false, TRangeShapeKind::Uniform, u"", u"", "normal:Mean,Deviation"},
      {u"normal:1,2,3", false, TRangeShapeKind::Uniform, u"", u"", "normal:Mean,Deviation"},
      {u"normal", false, TRangeShapeKind::Uniform, u"", u"", "normal:Mean,Deviation"},
      {u"zipf:1,2", false, TRangeShapeKind::Uniform, u"", u"", "zipf:Exponent"},
      {u"gauss:1,2", false, TRangeShapeKind::Uniform, u"", u"", "names no shape"},
      {u"uniform", false, TRangeShapeKind::Uniform, u"", u"", "names no shape"},
  };
  for (const Case& c : cases) {
    TRangeShapeText shape;
    String problem;
    ASSERT_EQ(ReadRangeShape(c.text, shape, problem), c.ok) << U8(c.text);
    if (c.ok) {
      EXPECT_EQ(shape.kind, c.kind) << U8(c.text);
      EXPECT_EQ(String(shape.first), c.first) << U8(c.text);
      EXPECT_EQ(String(shape.second), c.second) << U8(c.text);
    } else {
      EXPECT_NE(U8(problem).find(c.problem), std::string::npos)
          << U8(c.text) << ": " << U8(problem);
    }
  }
}

TEST(RangeShape, NumberParametersOutsideTheirDomainAreRefused) {
  struct Case {
    const char16_t* params;
    const char* problem;
  } cases[] = {
      {u"0,100,normal:50,0", "deviation that is not above 0"},
      {u"0,100,normal:50,-3", "deviation that is not above 0"},
      {u"0,100,normal:x,3", "no number"},
      {u"0,100,normal:inf,3", "no number"},
      {u"0,100,normal:nan,3", "no number"},
      {u"0,100,lognormal:0,1", "median that is not above 0"},
      {u"0,100,lognormal:5,0", "sigma that is not above 0"},
      {u"-100,-1,lognormal:5,1", "no value above 0"},
      {u"1,500,exponential:0", "mean that is not above 0"},
      {u"1,500,zipf:0", "exponent that is not above 0"},
      {u"0.5,9.5,zipf:1", "whole-number bounds"},
      // The bounds hold less than 10^-300 of the bell: refused, never drawn from.
      {u"0,10,normal:1000,1", "almost none of its distribution"},
      {u"a,b,ordered", "unreadable bounds"},
      {u"1,5,7", "names no shape"},
  };
  for (const Case& c : cases) {
    TNumRange r;
    String problem;
    EXPECT_FALSE(ParseNumTag(c.params, r, problem)) << U8(c.params);
    EXPECT_NE(U8(problem).find(c.problem), std::string::npos)
        << U8(c.params) << ": " << U8(problem);
  }
  // Without a shape the tag reads as ever: bounds that do not read make no problem of
  // their own (the tag yields nothing), and a trailing comma names no shape.
  for (const char16_t* plain : {u"a,b", u"1", u"1,9,", u"1,9, "}) {
    TNumRange r;
    String problem = u"x";
    EXPECT_FALSE(ParseNumTag(plain, r, problem)) << U8(plain);
    EXPECT_TRUE(problem.empty()) << U8(plain);
  }
}

TEST(RangeShape, TheNormalQuantileInvertsTheDistributionDeepIntoTheTail) {
  EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-14);
  EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-15);
  EXPECT_NEAR(NormalQuantile(1e-10), -6.361340902404056, 1e-12);
  // The upper tail is only ever drawn as the mirror image of the lower one: near p = 1 the
  // probability itself holds too few digits.
  for (double z : {-37.0, -30.0, -20.0, -8.5, -3.0, -0.7, 0.3, 2.5}) {
    const double p = NormalCdf(z);
    EXPECT_NEAR(NormalQuantile(p), z, 1e-12 * std::max(1.0, std::fabs(z))) << z;
  }
}

// A bell within generous bounds, in cents: the sample's mean and deviation against the
// truncated normal's exact moments (a bound 3.1 deviations away moves them visibly).
TEST(RangeShape, ANormalMatchesTheMomentsOfTheTruncatedNormal) {
  struct Case {
    const char16_t* params;
    double lo, hi, mean, sd;  // in the tag's units
  } cases[] = {
      {u"0.00,999.99,normal:250,80", 0, 999.99, 250, 80},
      {u"0.00,300.00,normal:250,80", 0, 300, 250, 80},
      {u"-10.0,10.0,normal:-9,4", -10, 10, -9, 4},
  };
  constexpr int kDraws = 200000;
  for (const Case& c : cases) {
    const TNumRange r = ReadNum(c.params);
    const double unit = std::pow(10.0, r.Scale);
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 11);
    // Exact moments of the normal truncated to [lo - half a step, hi + half a step].
    const double a = (c.lo - 0.5 / unit - c.mean) / c.sd, b = (c.hi + 0.5 / unit - c.mean) / c.sd;
    const double z = StdNormalCdf(b) - StdNormalCdf(a);
    const double shift = (StdNormalPdf(a) - StdNormalPdf(b)) / z;
    const double mean = c.mean + c.sd * shift;
    const double var =
        c.sd * c.sd * (1 + (a * StdNormalPdf(a) - b * StdNormalPdf(b)) / z - shift * shift) +
        1 / (12 * unit * unit);  // rounding to the step
    double sum = 0, sq = 0;
    for (int64_t v : values) {
      const double x = static_cast<double>(v) / unit;
      ASSERT_GE(x, c.lo) << U8(c.params);
      ASSERT_LE(x, c.hi) << U8(c.params);
      sum += x;
      sq += x * x;
    }
    const double sampleMean = sum / kDraws;
    const double sampleVar = sq / kDraws - sampleMean * sampleMean;
    // Five standard errors of the mean and of the variance.
    EXPECT_NEAR(sampleMean, mean, 5 * std::sqrt(var / kDraws)) << U8(c.params);
    EXPECT_NEAR(sampleVar, var, 5 * var * std::sqrt(2.0 / kDraws)) << U8(c.params);
  }
}

// Whole numbers far out in a tail (30 deviations from the mean): each value's chance is
// the truncated normal's, to the chi-square test, not the bound's alone.
TEST(RangeShape, ANormalFarOutInItsTailIsDrawnExactly) {
  constexpr int kDraws = 100000;
  struct Case {
    const char16_t* params;
    int64_t lo, hi;
    double mean, sd;
  } cases[] = {
      {u"0,10,normal:100,3", 0, 10, 100, 3},
      {u"0,20,normal:-60,2", 0, 20, -60, 2},
      {u"0,40,normal:20,6", 0, 40, 20, 6},
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 5);
    // The chances from the tail's density, where differences of the distribution function
    // would all be 0 or 1 in double precision: P(v) ~ the mass of (v - 0.5, v + 0.5).
    const auto mass = [&](double v) {
      const double z0 = (v - 0.5 - c.mean) / c.sd, z1 = (v + 0.5 - c.mean) / c.sd;
      // In the lower tail directly; in the upper one by symmetry.
      return z1 <= 0 ? StdNormalCdf(z1) - StdNormalCdf(z0) : StdNormalCdf(-z0) - StdNormalCdf(-z1);
    };
    std::vector<double> chances;
    double sum = 0;
    for (int64_t v = c.lo; v <= c.hi; ++v) {
      chances.push_back(mass(static_cast<double>(v)));
      sum += chances.back();
    }
    for (double& p : chances) p /= sum;
    std::vector<int64_t> counts(chances.size(), 0);
    for (int64_t v : values) {
      ASSERT_GE(v, c.lo) << U8(c.params);
      ASSERT_LE(v, c.hi) << U8(c.params);
      ++counts[static_cast<size_t>(v - c.lo)];
    }
    int cells = 0;
    const double chi = ChiSquare(counts, chances, kDraws, cells);
    EXPECT_LT(chi, ChiSquareLimit(std::max(cells - 1, 1))) << U8(c.params) << " cells " << cells;
  }
}

// The exponential distance from Min, cut to whole steps below the bound: a geometric
// distribution whose mean is computed here from its chances.
TEST(RangeShape, AnExponentialHasTheMeanOfItsTruncatedSteps) {
  constexpr int kDraws = 200000;
  struct Case {
    const char16_t* params;
    int64_t min, max;
    double mean;
  } cases[] = {
      {u"1,500,exponential:40", 1, 500, 40},
      {u"1,50,exponential:40", 1, 50, 40},  // cut hard by the bound
      {u"0,1000000,exponential:0.3", 0, 1000000, 0.3},
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 3);
    double expect = 0, expectSq = 0, mass = 0;
    for (int64_t j = 0; j <= c.max - c.min && j < 100000; ++j) {
      const double p = std::exp(-j / c.mean) - std::exp(-(j + 1) / c.mean);
      mass += p;
      expect += p * static_cast<double>(j);
      expectSq += p * static_cast<double>(j) * static_cast<double>(j);
    }
    expect /= mass;
    const double var = expectSq / mass - expect * expect;
    double sum = 0;
    for (int64_t v : values) {
      ASSERT_GE(v, c.min) << U8(c.params);
      ASSERT_LE(v, c.max) << U8(c.params);
      sum += static_cast<double>(v - c.min);
    }
    EXPECT_NEAR(sum / kDraws, expect, 5 * std::sqrt(var / kDraws)) << U8(c.params);
  }
}

// The whole distribution, not only its moments: the largest gap between the share of draws
// at or below each value and the exact truncated distribution function (Kolmogorov-Smirnov;
// for values on a grid the 0.001 bound of the continuous case is conservative).
TEST(RangeShape, DrawsFollowTheExactTruncatedDistributionFunction) {
  constexpr int kDraws = 100000;
  const double bound = 1.95 / std::sqrt(static_cast<double>(kDraws));
  struct Case {
    const char16_t* params;
    int64_t min, max;
    std::function<double(double)> cdf;  // of the continuous shape, before rounding and bounds
  } cases[] = {
      {u"0,999,normal:400,150", 0, 999, [](double x) { return StdNormalCdf((x - 400) / 150); }},
      {u"0.0,99.9,normal:90,30", 0, 999,  // a bell cut at its peak's side, in tenths
       [](double x) { return StdNormalCdf((x - 900) / 300); }},
      {u"1,500,exponential:40", 0, 499,  // counts from the start: distances 0..499
       [](double x) { return x <= 0 ? 0 : -std::expm1(-x / 40); }},
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 17);
    const int64_t first = ReadNum(c.params).Min;
    std::vector<int64_t> counts(static_cast<size_t>(c.max - c.min + 1));
    for (int64_t v : values) {
      ASSERT_GE(v - first, c.min) << U8(c.params);
      ASSERT_LE(v - first, c.max) << U8(c.params);
      ++counts[static_cast<size_t>(v - first - c.min)];
    }
    // A normal value rounds to the nearest step, an exponential distance down to it.
    const bool rounds = std::u16string_view(c.params).find(u"normal") != std::u16string_view::npos;
    const double shift = rounds ? 0.5 : 1.0;
    const double low = c.cdf(c.min - (rounds ? 0.5 : 0.0));
    const double high = c.cdf(c.max + shift);
    double seen = 0, gap = 0;
    for (int64_t k = c.min; k <= c.max; ++k) {
      seen += static_cast<double>(counts[static_cast<size_t>(k - c.min)]);
      const double expected = (c.cdf(k + shift) - low) / (high - low);
      gap = std::max(gap, std::abs(seen / kDraws - expected));
    }
    EXPECT_LT(gap, bound) << U8(c.params);
  }
}

// Ranks with chance proportional to 1 / k^s: the first ranks and the rest pooled against the
// exact chances by chi-square, for exponents below, at and above 1.
TEST(RangeShape, ZipfRanksFollowThePowerLaw) {
  constexpr int kDraws = 200000;
  struct Case {
    const char16_t* params;
    int64_t min, count;
    double s;
  } cases[] = {
      {u"1,1000000,zipf:1.1", 1, 1000000, 1.1},
      {u"1,1000,zipf:1", 1, 1000, 1.0},
      {u"10,15,zipf:2.5", 10, 6, 2.5},
      {u"-5,994,zipf:0.5", -5, 1000, 0.5},
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 17);
    double norm = 0;
    for (int64_t k = c.count; k >= 1; --k) norm += std::pow(static_cast<double>(k), -c.s);
    constexpr int64_t kFirst = 20;
    const int64_t shown = std::min(kFirst, c.count);
    std::vector<double> chances;
    double restChance = 1;
    for (int64_t k = 1; k <= shown; ++k) {
      chances.push_back(std::pow(static_cast<double>(k), -c.s) / norm);
      restChance -= chances.back();
    }
    std::vector<int64_t> counts(static_cast<size_t>(shown), 0);
    int64_t rest = 0;
    for (int64_t v : values) {
      ASSERT_GE(v, c.min) << U8(c.params);
      ASSERT_LT(v, c.min + c.count) << U8(c.params);
      const int64_t rank = v - c.min + 1;
      if (rank <= shown) {
        ++counts[static_cast<size_t>(rank - 1)];
      } else {
        ++rest;
      }
    }
    if (shown < c.count) {
      counts.push_back(rest);
      chances.push_back(restChance);
    }
    int cells = 0;
    const double chi = ChiSquare(counts, chances, kDraws, cells);
    EXPECT_LT(chi, ChiSquareLimit(cells - 1)) << U8(c.params);
  }
}

TEST(RangeShape, ZipfOverTheWholeSixtyFourBitRangeStaysInIt) {
  // 2^64 ranks: rank 1 has the chance 1 / zeta(2) = 6 / pi^2.
  const std::vector<int64_t> values =
      DrawNums(u"-9223372036854775808,9223372036854775807,zipf:2", 100000, 23);
  int64_t first = 0;
  for (int64_t v : values) first += v == std::numeric_limits<int64_t>::min();
  const double p = 6 / (M_PI * M_PI);
  EXPECT_NEAR(static_cast<double>(first) / 100000, p, 5 * std::sqrt(p * (1 - p) / 100000));
}

TEST(RangeShape, ALogNormalHasItsMedian) {
  constexpr int kDraws = 200000;
  struct Case {
    const char16_t* params;
    int64_t min, max;
    double median, sigma;
  } cases[] = {
      {u"1,100000,lognormal:50,1", 1, 100000, 50, 1},
      {u"1,1000,lognormal:400,0.8", 1, 1000, 400, 0.8},  // the upper bound cuts the tail
      {u"-3,30,lognormal:2,1.5", -3, 30, 2, 1.5},        // no mass at or below 0
  };
  for (const Case& c : cases) {
    const std::vector<int64_t> values = DrawNums(c.params, kDraws, 29);
    // The chance of a value up to the median, of a log-normal rounded to whole numbers and
    // truncated to the bounds (and above 0).
    const auto F = [&](double y) {
      return y <= 0 ? 0.0 : StdNormalCdf((std::log(y) - std::log(c.median)) / c.sigma);
    };
    const double lo = F(static_cast<double>(c.min) - 0.5), hi = F(static_cast<double>(c.max) + 0.5);
    const auto cut = static_cast<int64_t>(c.median);
    const double expected = (F(static_cast<double>(cut) + 0.5) - lo) / (hi - lo);
    int64_t below = 0;
    for (int64_t v : values) {
      ASSERT_GE(v, std::max<int64_t>(c.min, 0)) << U8(c.params);
      ASSERT_LE(v, c.max) << U8(c.params);
      below += v <= cut;
    }
    EXPECT_NEAR(static_cast<double>(below) / kDraws, expected,
                5 * std::sqrt(expected * (1 - expected) / kDraws))
        << U8(c.params);
  }
}

// Whatever the shape and however extreme its parameters, no draw leaves the bounds.
TEST(RangeShape, NoDrawEverLeavesTheBounds) {
  const char16_t* cases[] = {
      u"0,10,normal:-1e6,200000",  // 5 deviations below the bounds
      u"0,10,normal:5,1e-9",
      u"0,10,normal:5,1e300",
      u"-9223372036854775808,9223372036854775807,normal:9e18,1e17",
      u"-9223372036854775808,9223372036854775807,normal:0,1",
      u"-0.000000000000000001,0.000000000000000001,normal:0,1",
      u"9223372036854775800,9223372036854775807,lognormal:9223372036854775000,0.1",
      u"1,2,lognormal:1e300,100",
      u"0,0,exponential:1e-300",
      u"0,5,exponential:1e290",
      u"-9223372036854775808,9223372036854775807,exponential:1e19",
      u"5,5,zipf:3",
      u"1,2,zipf:0.000001",
      u"1,9223372036854775807,zipf:1000",
      u"-9223372036854775808,9223372036854775807,zipf:0.01",
  };
  for (const char16_t* params : cases) {
    const TNumRange r = ReadNum(params);
    rtl::RandSeed(31);
    String text;
    for (int i = 0; i < 20000; ++i) {
      text.clear();
      AppendNum(r, text);
      String digits;
      for (char16_t c : text)
        if (c != u'.') digits.push_back(c);
      const int64_t v = rtl::StrToInt64(digits);
      ASSERT_GE(v, r.Min) << U8(params) << ": " << U8(text);
      ASSERT_LE(v, r.Max) << U8(params) << ": " << U8(text);
    }
  }
}

// Row k of R draws from the k-th of R equal slices: never below the value of the row
// before, each within its slice, every value reachable when there are more rows than values.
TEST(RangeShape, OrderedOffsetsGrowWithTheRowWithinTheirSlices) {
  struct Case {
    uint64_t last;
    int64_t rows;
  } cases[] = {
      {999, 1000},  // one value per row
      {999, 10},    // a hundred per row
      {9, 1000},    // fewer values than rows
      {1000003, 997},
      {std::numeric_limits<uint64_t>::max(), 1},  // 2^64 values in one slice
      {std::numeric_limits<uint64_t>::max(), 4099},
  };
  rtl::RandSeed(41);
  for (const Case& c : cases) {
    const TRangeShape shape = OrderedShape(c.last);
    const unsigned __int128 values = static_cast<unsigned __int128>(c.last) + 1;
    uint64_t previous = 0;
    for (int64_t row = 1; row <= c.rows; ++row) {
      const uint64_t offset = DrawOffset(shape, row, c.rows);
      const auto k = static_cast<unsigned __int128>(row - 1);
      const auto from = static_cast<uint64_t>(k * values / c.rows);
      const unsigned __int128 to = (k + 1) * values / c.rows;  // exclusive
      ASSERT_GE(offset, previous) << c.last << " row " << row;
      ASSERT_GE(offset, from) << c.last << " row " << row;
      if (to > from) {
        ASSERT_LT(offset, to) << c.last << " row " << row;
      } else {
        ASSERT_EQ(offset, from) << c.last << " row " << row;
      }
      previous = offset;
    }
    if (c.last < static_cast<uint64_t>(c.rows)) {
      EXPECT_EQ(previous, c.last);
    }
  }
}

TEST(RangeShape, OrderedWithoutARowCountDrawsFromTheWholeRange) {
  const TRangeShape shape = OrderedShape(9);
  rtl::RandSeed(43);
  std::vector<int64_t> counts(10, 0);
  for (int i = 0; i < 10000; ++i) ++counts[DrawOffset(shape, 1, 0)];
  for (int64_t count : counts) EXPECT_GT(count, 850);
}

}  // namespace
