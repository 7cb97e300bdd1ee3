#include "rtl/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

using namespace rtl;

namespace {

// Pearson's chi-square statistic of observed counts against equal expected counts.
double ChiSquare(const std::vector<int64_t>& counts, int64_t draws) {
  const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
  double chi = 0;
  for (const int64_t c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

}  // namespace

TEST(Random, ASeedRepeatsExactly) {
  RandSeed(12345);
  std::vector<uint64_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(i % 2 ? Random(1000) : Random64(uint64_t{1} << 40));
  RandSeed(12345);
  for (int i = 0; i < 100; ++i) {
    const uint64_t v = i % 2 ? Random(1000) : Random64(uint64_t{1} << 40);
    ASSERT_EQ(v, first[static_cast<size_t>(i)]) << "draw " << i;
  }
  RandSeed(12346);
  int same = 0;
  for (int i = 0; i < 100; ++i)
    same += (i % 2 ? Random(1000) : Random64(uint64_t{1} << 40)) == first[static_cast<size_t>(i)];
  EXPECT_LT(same, 10) << "another seed gives another sequence";
}

TEST(Random, EmptyAndSingleRanges) {
  RandSeed(1);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Random(0), 0u);
    ASSERT_EQ(Random(1), 0u);
    ASSERT_EQ(Random64(0), 0u);
    ASSERT_EQ(Random64(1), 0u);
    ASSERT_EQ(RandomInt(-5), 0);
    ASSERT_EQ(RandomInt64(-5), 0);
  }
}

TEST(Random, SmallRangesAreUniform) {
  RandSeed(20240601);
  for (const uint32_t n : {2u, 3u, 6u, 10u, 26u, 62u}) {
    SCOPED_TRACE(n);
    std::vector<int64_t> counts(n);
    const int64_t draws = 20000 * static_cast<int64_t>(n);
    for (int64_t i = 0; i < draws; ++i) {
      const uint32_t v = Random(n);
      ASSERT_LT(v, n);
      ++counts[v];
    }
    // For n - 1 <= 61 degrees of freedom the 1e-6 tail lies below 140.
    EXPECT_LT(ChiSquare(counts, draws), 140.0);
  }
}

TEST(Random, RangesNearTheTopOfTheWordAreUnbiased) {
  // A plain modulo of a 32- or 64-bit draw would put half of all values into the first
  // third of these ranges instead of one third.
  RandSeed(7);
  const int64_t draws = 300000;
  {
    const uint32_t n = 3u << 30;  // 3/4 of 2^32
    std::vector<int64_t> thirds(3);
    for (int64_t i = 0; i < draws; ++i) {
      const uint32_t v = Random(n);
      ASSERT_LT(v, n);
      ++thirds[v / (1u << 30)];
    }
    EXPECT_LT(ChiSquare(thirds, draws), 40.0);
  }
  {
    const uint64_t n = uint64_t{3} << 62;  // 3/4 of 2^64
    std::vector<int64_t> thirds(3);
    for (int64_t i = 0; i < draws; ++i) {
      const uint64_t v = Random64(n);
      ASSERT_LT(v, n);
      ++thirds[v >> 62];
    }
    EXPECT_LT(ChiSquare(thirds, draws), 40.0);
  }
}

TEST(Random, SixtyFourBitRangesReachTheirHighBits) {
  RandSeed(99);
  const uint64_t n = 3723753600;  // the seconds of 118 years, beyond 32 bits
  std::array<int64_t, 2> halves{};
  for (int i = 0; i < 100000; ++i) {
    const uint64_t v = Random64(n);
    ASSERT_LT(v, n);
    ++halves[v >= n / 2];
  }
  EXPECT_GT(halves[0], 48000);
  EXPECT_GT(halves[1], 48000);
}

TEST(Random, RandomizeLeavesTheFixedSequence) {
  RandSeed(5);
  const uint64_t seeded = Random64(~uint64_t{0});
  Randomize();
  const uint64_t a = Random64(~uint64_t{0});
  Randomize();
  const uint64_t b = Random64(~uint64_t{0});
  // Three equal 64-bit draws by chance are out of the question.
  EXPECT_FALSE(a == seeded && b == seeded);
  EXPECT_NE(a, b);
}

namespace {
// The mixed-radix digits of v: one of lead, then `count` of n, most significant first.
std::vector<uint32_t> TrueDigits(uint64_t v, uint64_t lead, uint64_t n, uint32_t count) {
  std::vector<uint32_t> digits(count + 1);
  for (uint32_t j = count; j > 0; --j) {
    digits[j] = static_cast<uint32_t>(v % n);
    v /= n;
  }
  digits[0] = static_cast<uint32_t>(v);
  EXPECT_LT(v, lead);
  return digits;
}
}  // namespace

// Every v of a draw must give exactly its own digits: then the digits of a uniform v are
// independent and uniform. The values probed are where rounding would show first: both ends,
// and each side of every multiple of a power of n.
TEST(DigitDraw, EveryProbedNumberGivesExactlyItsDigits) {
  struct TCase {
    uint64_t lead, n;
  } const cases[] = {{1, 10}, {6, 26},    {7, 26},    {1, 2},     {1, 16},         {5, 10},
                     {3, 95}, {1, 65535}, {1000, 62}, {40000, 3}, {1, 4294967295u}};
  std::mt19937_64 pick(7);
  for (const TCase& c : cases) {
    const TDigitDraw d = TDigitDraw::For(c.lead, c.n);
    SCOPED_TRACE(testing::Message() << "lead " << c.lead << ", n " << c.n);
    ASSERT_LE(d.range, uint64_t{1} << 32);
    ASSERT_GT(d.range * c.n, uint64_t{1} << 32);  // as many digits as fit
    std::vector<uint64_t> probes = {0, 1, d.range - 1, d.range - 2, d.range / 2};
    for (uint64_t power = c.n; power < d.range; power *= c.n)
      for (uint64_t m = power; m < d.range; m += power * (1 + d.range / power / 7)) {
        probes.push_back(m - 1);
        probes.push_back(m);
      }
    for (int i = 0; i < 20000; ++i) probes.push_back(pick() % d.range);
    for (const uint64_t v : probes) {
      uint64_t fraction = d.Fraction(v);
      const std::vector<uint32_t> want = TrueDigits(v, c.lead, c.n, d.perDraw);
      ASSERT_EQ(TakeDigit(fraction, static_cast<uint32_t>(c.lead)), want[0]) << "v " << v;
      for (uint32_t j = 1; j <= d.perDraw; ++j)
        ASSERT_EQ(TakeDigit(fraction, static_cast<uint32_t>(c.n)), want[j])
            << "v " << v << ", digit " << j;
    }
  }
}

TEST(DigitDraw, DigitsOfDrawsAreUniformInEveryPlace) {
  RandSeed(99);
  const TDigitDraw d = TDigitDraw::For(6, 26);
  std::vector<std::vector<int64_t>> counts(d.perDraw + 1);
  counts[0].assign(6, 0);
  for (uint32_t j = 1; j <= d.perDraw; ++j) counts[j].assign(26, 0);
  const int64_t draws = 200000;
  TLocalRandom random;
  for (int64_t i = 0; i < draws; ++i) {
    uint64_t fraction = random.Digits(d);
    ++counts[0][TakeDigit(fraction, 6)];
    for (uint32_t j = 1; j <= d.perDraw; ++j) ++counts[j][TakeDigit(fraction, 26)];
  }
  random.Save();
  // 1e-6 tails: 5 degrees of freedom below 36, 25 below 75.
  EXPECT_LT(ChiSquare(counts[0], draws), 36.0);
  for (uint32_t j = 1; j <= d.perDraw; ++j) EXPECT_LT(ChiSquare(counts[j], draws), 75.0) << j;
}

TEST(LocalRandom, FollowsAndAdvancesTheThreadsSequence) {
  RandSeed(5);
  const uint64_t a = Random64(~uint64_t{0}), b = Random64(~uint64_t{0});
  RandSeed(5);
  TLocalRandom random;
  // Random64 of 2^64 - 1 is the raw word less one (for every word but 0).
  EXPECT_EQ(random.Next() - 1, a);
  random.Save();
  // The local copy took one step; the thread goes on from there.
  EXPECT_EQ(Random64(~uint64_t{0}), b);
}
