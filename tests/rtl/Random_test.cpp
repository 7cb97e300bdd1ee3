#include "rtl/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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

TEST(ForEachRandom, UniformAndUnbiasedForAnyCount) {
  RandSeed(314159);
  struct Case {
    uint32_t n;
    size_t count;  // odd counts take the last draw alone
  } cases[] = {{10, 6}, {26, 7}, {62, 1}, {3u << 30, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // Values are tallied in three equal bands of the range (or one cell per value).
    const uint32_t cells = c.n <= 62 ? c.n : 3;
    const uint32_t width = c.n <= 62 ? 1 : (1u << 30);
    std::vector<int64_t> counts(cells);
    int64_t draws = 0;
    for (int round = 0; round < 40000; ++round) {
      size_t calls = 0;
      ForEachRandom(c.n, c.count, [&](size_t i, uint32_t v) {
        ASSERT_EQ(i, calls++);
        ASSERT_LT(v, c.n);
        ++counts[v / width];
      });
      ASSERT_EQ(calls, c.count);
      draws += static_cast<int64_t>(c.count);
    }
    EXPECT_LT(ChiSquare(counts, draws), 140.0);
  }
}

TEST(ForEachRandom, TheTwoDrawsOfOneStepAreIndependent) {
  // All 36 pairs of two draws from 0..5 equally likely: the halves of one generator
  // output must not be related.
  RandSeed(2718);
  std::vector<int64_t> pairs(36);
  const int64_t rounds = 36 * 5000;
  for (int64_t r = 0; r < rounds; ++r) {
    uint32_t first = 0;
    ForEachRandom(6, 2, [&](size_t i, uint32_t v) {
      if (i == 0)
        first = v;
      else
        ++pairs[first * 6 + v];
    });
  }
  EXPECT_LT(ChiSquare(pairs, rounds), 140.0);  // 35 degrees of freedom
}

TEST(ForEachRandom, RepeatsWithTheSeedAndAdvancesTheSharedState) {
  auto run = [] {
    std::vector<uint32_t> v;
    for (int call = 0; call < 3; ++call)
      ForEachRandom(1000, 5, [&](size_t, uint32_t r) { v.push_back(r); });
    v.push_back(Random(1000));  // the plain draw continues from where the loop left off
    return v;
  };
  RandSeed(77);
  const std::vector<uint32_t> a = run();
  RandSeed(77);
  EXPECT_EQ(run(), a);
  // Each call starts where the last one ended, so the three calls differ.
  EXPECT_NE(std::vector<uint32_t>(a.begin(), a.begin() + 5),
            std::vector<uint32_t>(a.begin() + 5, a.begin() + 10));
  EXPECT_NE(std::vector<uint32_t>(a.begin() + 5, a.begin() + 10),
            std::vector<uint32_t>(a.begin() + 10, a.begin() + 15));
}
