#include "profile/Sketches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

TEST(HyperLogLog, EstimateWithinItsErrorFromTenToTenMillion) {
  // The standard error is 0.81%; 4% is five of them, which a fixed input never exceeds by
  // chance, while a biased estimator (such as the raw HyperLogLog formula at a few times the
  // register count) or a weak hash would.
  THyperLogLog hll;
  uint64_t added = 0;
  for (uint64_t n : {10ull, 1000ull, 20000ull, 80000ull, 1000000ull, 10000000ull}) {
    for (; added < n; ++added) hll.Add(HashValue("value-" + std::to_string(added)));
    const double estimate = hll.Estimate();
    EXPECT_NEAR(estimate, static_cast<double>(n), 0.04 * static_cast<double>(n) + 1) << n;
  }
  // Adding the same values again changes nothing.
  const double before = hll.Estimate();
  for (uint64_t i = 0; i < 1000; ++i) hll.Add(HashValue("value-" + std::to_string(i)));
  EXPECT_EQ(hll.Estimate(), before);
  hll.Clear();
  EXPECT_EQ(hll.Estimate(), 0.0);
}

TEST(HyperLogLog, HashSpreadsShortSimilarValues) {
  // Values that differ in one character, as generated columns do: one million distinct
  // six-digit codes.
  THyperLogLog hll;
  char text[7] = {};
  for (int i = 0; i < 1000000; ++i) {
    std::snprintf(text, sizeof text, "%06d", i);
    hll.Add(HashValue(std::string_view(text, 6)));
  }
  EXPECT_NEAR(hll.Estimate(), 1e6, 4e4);
  EXPECT_NE(HashValue(""), HashValue(std::string_view("\0", 1)));
  EXPECT_NE(HashValue("abcdefgh"), HashValue(std::string_view("abcdefgh\0", 9)));
}

TEST(ExactDistinct, ExactUpToItsBoundThenGivesWay) {
  TExactDistinct exact(1000);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 1000; ++i) exact.Add(HashValue(std::to_string(i)));
  EXPECT_TRUE(exact.Exact());
  EXPECT_EQ(exact.Count(), 1000u);
  exact.Add(HashValue("one more"));
  EXPECT_FALSE(exact.Exact());
  exact.Clear();
  exact.Add(HashValue("a"));
  EXPECT_TRUE(exact.Exact());
  EXPECT_EQ(exact.Count(), 1u);
}

TEST(TopValues, ExactCountsAndOrderWhileEveryValueHasACounter) {
  TTopValues top(8);
  const char* stream[] = {"b", "a", "c", "a", "b", "d", "a", "e", "c", "f"};
  uint64_t row = 0;
  for (const char* v : stream) top.Add(HashValue(v), v, row++);
  ASSERT_TRUE(top.Exact());
  const auto sorted = top.Sorted(4);
  ASSERT_EQ(sorted.size(), 4u);
  // a 3; b 2 and c 2 in the order first seen; then d, the first of the ones.
  EXPECT_EQ(sorted[0].Label, "a");
  EXPECT_EQ(sorted[0].Count, 3u);
  EXPECT_EQ(sorted[1].Label, "b");
  EXPECT_EQ(sorted[2].Label, "c");
  EXPECT_EQ(sorted[2].Count, 2u);
  EXPECT_EQ(sorted[3].Label, "d");
  for (const auto& e : sorted) EXPECT_EQ(e.Error, 0u);
}

TEST(TopValues, SkewedStreamOfManyMoreValuesThanCounters) {
  // A Zipf-like stream: value k has weight 1/k, 50,000 values, 1,000,000 draws, 256 counters.
  // The ten most frequent must come out in order, each true count within the bounds given,
  // and each bound no wider than rows / counters.
  constexpr int kValues = 50000, kDraws = 1000000, kCounters = 256;
  std::vector<double> weights(kValues);
  for (int k = 0; k < kValues; ++k) weights[k] = 1.0 / (k + 1);
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::mt19937_64 rng(99);
  TTopValues top(kCounters);
  std::unordered_map<std::string, uint64_t> truth;
  for (uint64_t i = 0; i < kDraws; ++i) {
    std::string v = "v";
    v += std::to_string(pick(rng));
    ++truth[v];
    top.Add(HashValue(v), v, i);
  }
  EXPECT_FALSE(top.Exact());
  std::vector<std::pair<uint64_t, std::string>> ranked;
  for (const auto& [v, n] : truth) ranked.push_back({n, v});
  std::sort(ranked.rbegin(), ranked.rend());
  const auto sorted = top.Sorted(10);
  ASSERT_EQ(sorted.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(sorted[i].Label, ranked[i].second) << i;
    const uint64_t actual = truth[sorted[i].Label];
    EXPECT_LE(sorted[i].Count - sorted[i].Error, actual) << sorted[i].Label;
    EXPECT_GE(sorted[i].Count, actual) << sorted[i].Label;
    EXPECT_LE(sorted[i].Error, static_cast<uint64_t>(kDraws / kCounters)) << sorted[i].Label;
  }
}

TEST(TopValues, LongValuesAreCutAtACharacterBoundary) {
  TTopValues top(4);
  std::string value;
  while (value.size() < 200) value += "\xC3\xA9";  // é, two bytes
  value = "x" + value;                             // odd start: the cut falls inside a character
  top.Add(HashValue(value), value, 0);
  const auto sorted = top.Sorted(1);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_TRUE(sorted[0].Cut);
  EXPECT_LE(sorted[0].Label.size(), TTopValues::kLabelBytes);
  EXPECT_EQ(sorted[0].Label, value.substr(0, sorted[0].Label.size()));
  EXPECT_NE(static_cast<unsigned char>(sorted[0].Label.back()), 0xC3);  // no half character
}

}  // namespace
