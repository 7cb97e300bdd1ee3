#include "profile/Sketches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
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

TEST(TopValues, CountsKeepTheirBoundsThroughEveryStepAndAClear) {
  // Streams that move counters up and down the counts in every way: few values counted many
  // times, about as many values as counters, and far more. Each held count bounds its value's
  // true count from both sides, the counts add up to the values seen, and every value seen more
  // than values / counters times is held.
  const struct {
    size_t counters;
    int values;
    int draws;
    double skew;  // weight of value k: 1 / (k + 1)^skew
  } cases[] = {
      {1, 5, 200, 1.0},     {4, 4, 1000, 0.0},     {7, 9, 3000, 0.5},
      {64, 64, 20000, 1.2}, {64, 500, 20000, 1.0}, {100, 100000, 50000, 0.0},
  };
  for (const auto& c : cases) {
    TTopValues top(c.counters);
    for (int round = 0; round < 2; ++round) {  // the second after a Clear
      std::vector<double> weights(static_cast<size_t>(c.values));
      for (size_t k = 0; k < weights.size(); ++k) weights[k] = 1.0 / std::pow(k + 1.0, c.skew);
      std::discrete_distribution<int> pick(weights.begin(), weights.end());
      std::mt19937_64 rng(7 + static_cast<uint64_t>(round));
      std::unordered_map<std::string, uint64_t> truth;
      top.Clear();
      for (int i = 0; i < c.draws; ++i) {
        const std::string v = "v" + std::to_string(pick(rng));
        ++truth[v];
        top.Add(HashValue(v), v, static_cast<uint64_t>(i));
      }
      const std::string what = std::to_string(c.counters) + " counters, " +
                               std::to_string(c.values) + " values, round " + std::to_string(round);
      const auto held = top.Sorted(c.counters);
      EXPECT_EQ(top.Exact(), truth.size() <= c.counters) << what;
      ASSERT_EQ(held.size(), std::min(c.counters, truth.size())) << what;
      uint64_t sum = 0;
      std::set<std::string> labels;
      for (size_t i = 0; i < held.size(); ++i) {
        const auto& e = held[i];
        sum += e.Count;
        EXPECT_TRUE(labels.insert(e.Label).second) << what << ": " << e.Label << " twice";
        ASSERT_EQ(truth.count(e.Label), 1u) << what << ": " << e.Label;
        EXPECT_LE(e.Count - e.Error, truth[e.Label]) << what << ": " << e.Label;
        EXPECT_GE(e.Count, truth[e.Label]) << what << ": " << e.Label;
        if (top.Exact()) {
          EXPECT_EQ(e.Error, 0u) << what;
        }
        if (i > 0) {
          EXPECT_TRUE(held[i - 1].Count > e.Count ||
                      (held[i - 1].Count == e.Count && held[i - 1].First < e.First))
              << what << ": out of order at " << i;
        }
      }
      EXPECT_EQ(sum, static_cast<uint64_t>(c.draws)) << what;
      for (const auto& [v, n] : truth) {
        if (n > static_cast<uint64_t>(c.draws) / c.counters) {
          EXPECT_EQ(labels.count(v), 1u) << what << ": " << v << " seen " << n << " times";
        }
      }
    }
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

// Labels of every length, short and long, and a counter handed from a value of one length to
// one of another keeps the label of the value it holds.
TEST(TopValues, LabelsOfEveryLengthSurviveTakeOvers) {
  const size_t lengths[] = {0, 1, 29, 30, 31, 32, 64, 95, 96, 97, 150};
  std::vector<std::string> values;
  for (size_t i = 0; i < std::size(lengths); ++i) {
    std::string v(lengths[i], static_cast<char>('a' + i));
    if (!v.empty()) v.back() = static_cast<char>('A' + i);  // the last byte kept shows
    values.push_back(v);
  }
  const auto cut = [](const std::string& v) { return v.substr(0, TTopValues::kLabelBytes); };
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    // Two counters: a then b twice; c takes over a's counter, then a takes one back.
    const std::string& a = values[i];
    const std::string& b = values[i + 1];
    const std::string c = "z" + b;
    TTopValues top(2);
    uint64_t order = 0;
    for (const std::string* v : {&a, &b, &b}) top.Add(HashValue(*v), *v, order++);
    const auto before = top.Sorted(2);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].Label, cut(b));
    EXPECT_EQ(before[1].Label, cut(a));
    EXPECT_EQ(before[0].Cut, b.size() > TTopValues::kLabelBytes);
    for (const std::string* v : {&c, &a, &a}) top.Add(HashValue(*v), *v, order++);
    const auto after = top.Sorted(2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].Label, cut(a)) << a.size() << " after " << c.size();
    EXPECT_EQ(after[0].Cut, a.size() > TTopValues::kLabelBytes);
    EXPECT_TRUE(after[1].Label == cut(b) || after[1].Label == cut(c)) << after[1].Label;
  }
}

}  // namespace
