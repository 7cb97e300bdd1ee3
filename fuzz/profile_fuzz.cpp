// Fuzz target: the column profile (value reading, minimum and maximum, histograms of values
// and of lengths, distinct counts, most frequent values, the text and JSON reports). The
// input's first byte gives the number of columns (1 to 3) and its second how often the
// values are fed again (1 to 4); the rest is lines, one value each, dealt to the columns in
// turn ("\N" is a NULL). The figures must agree with the values counted here: rows and
// NULLs, lengths, the kind, a minimum and maximum that bound every value, and bins that
// total the values counted, lie end to end, and each hold exactly the values between
// their edges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "profile/DataProfile.h"
#include "profile/ProfileReport.h"
#include "profile/ValueReading.h"
#include "support/ProfileOracle.h"

namespace {

constexpr size_t kMaxValues = 2048;

struct TFedColumn {
  uint64_t rows = 0, nulls = 0;
  std::vector<std::string> values;  // the non-NULL values in order
};

uint64_t Characters(std::string_view s) {
  uint64_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// What the column's values read as together: one kind, dates among moments as moments.
TProfileKind ExpectedKind(const std::vector<std::string>& AValues) {
  TProfileKind kind = TProfileKind::Empty;
  for (const std::string& v : AValues) {
    TReadValue r;
    ReadValue(v, r);
    TProfileKind k = TProfileKind::Text;
    switch (r.Kind) {
      case TValueKind::Number: k = TProfileKind::Number; break;
      case TValueKind::Date: k = TProfileKind::Date; break;
      case TValueKind::DateTime: k = TProfileKind::DateTime; break;
      case TValueKind::Time: k = TProfileKind::Time; break;
      case TValueKind::Text: return TProfileKind::Text;
    }
    if (kind == TProfileKind::Empty || kind == k) {
      kind = k;
    } else if ((kind == TProfileKind::Date && k == TProfileKind::DateTime) ||
               (kind == TProfileKind::DateTime && k == TProfileKind::Date)) {
      kind = TProfileKind::DateTime;
    } else {
      return TProfileKind::Text;
    }
  }
  return kind;
}

// The bins of AReport hold exactly the points (values, or lengths as numbers) of AKind.
void CheckBins(const TColumnReport& AReport, TProfileKind AKind,
               const std::vector<std::string>& APoints) {
  const std::vector<TProfileBin>& bins = AReport.Histogram;
  QUORVANE_FUZZ_CHECK(!bins.empty(), "no histogram for a column with values");
  QUORVANE_FUZZ_CHECK(bins.size() <= static_cast<size_t>(TColumnProfile::kHistogramBins),
                      "more bins than asked for");
  QUORVANE_FUZZ_CHECK(bins.front().Count > 0 && bins.back().Count > 0,
                      "an empty first or last bin");
  uint64_t total = 0;
  for (size_t i = 0; i < bins.size(); ++i) {
    total += bins[i].Count;
    QUORVANE_FUZZ_CHECK(test_support::CompareProfileText(AKind, bins[i].From, bins[i].To) < 0,
                        "a bin that ends before it starts");
    if (i + 1 < bins.size())
      QUORVANE_FUZZ_CHECK(bins[i].To == bins[i + 1].From, "bins not end to end");
  }
  QUORVANE_FUZZ_CHECK(total == APoints.size(), "the bins do not total the values counted");
  std::vector<uint64_t> counted(bins.size(), 0);
  for (const std::string& p : APoints) {
    size_t at = bins.size();
    for (size_t i = 0; i < bins.size() && at == bins.size(); ++i)
      if (test_support::CompareProfileText(AKind, bins[i].From, p) <= 0 &&
          test_support::CompareProfileText(AKind, p, bins[i].To) < 0)
        at = i;
    QUORVANE_FUZZ_CHECK(at < bins.size(), "a value outside every bin");
    ++counted[at];
  }
  for (size_t i = 0; i < bins.size(); ++i)
    QUORVANE_FUZZ_CHECK(counted[i] == bins[i].Count, "a bin's count is not its values'");
}

void CheckColumn(const TColumnReport& r, const TFedColumn& fed) {
  QUORVANE_FUZZ_CHECK(r.Rows == fed.rows && r.Nulls == fed.nulls, "rows or NULLs miscounted");
  const TProfileKind kind = ExpectedKind(fed.values);
  QUORVANE_FUZZ_CHECK(r.Kind == kind, "the column's kind differs");

  std::map<std::string, uint64_t> counts;
  uint64_t shortest = UINT64_MAX, longest = 0;
  std::vector<std::string> lengths;
  for (const std::string& v : fed.values) {
    ++counts[v];
    const uint64_t n = Characters(v);
    shortest = std::min(shortest, n);
    longest = std::max(longest, n);
    lengths.push_back(std::to_string(n));
  }
  if (r.DistinctExact) QUORVANE_FUZZ_CHECK(r.Distinct == counts.size(), "distinct miscounted");
  if (fed.values.empty()) {
    QUORVANE_FUZZ_CHECK(r.Histogram.empty() && r.Min.empty(), "figures of a column of NULLs");
    return;
  }
  QUORVANE_FUZZ_CHECK(r.MinLength == shortest && r.MaxLength == longest, "lengths differ");

  if (kind == TProfileKind::Text) {
    QUORVANE_FUZZ_CHECK(r.HistogramOfLengths && r.Min.empty(), "a text column with a range");
    CheckBins(r, TProfileKind::Number, lengths);
  } else {
    QUORVANE_FUZZ_CHECK(!r.HistogramOfLengths, "a histogram of lengths for values");
    QUORVANE_FUZZ_CHECK(counts.count(r.Min) && counts.count(r.Max), "min or max not a value");
    for (const std::string& v : fed.values) {
      QUORVANE_FUZZ_CHECK(test_support::CompareProfileText(kind, r.Min, v) <= 0,
                          "a value below the minimum");
      QUORVANE_FUZZ_CHECK(test_support::CompareProfileText(kind, v, r.Max) <= 0,
                          "a value above the maximum");
    }
    CheckBins(r, kind, fed.values);
  }

  uint64_t previous = UINT64_MAX;
  for (const TTopValue& t : r.Top) {
    QUORVANE_FUZZ_CHECK(t.Count <= previous, "most frequent values out of order");
    previous = t.Count;
    QUORVANE_FUZZ_CHECK(t.MinCount <= t.Count, "a count's bounds cross");
    if (r.TopExact && !t.Cut)
      QUORVANE_FUZZ_CHECK(counts[t.Value] == t.Count, "an exact count that is not exact");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t columns = 1 + data[0] % 3;
  const int rounds = 1 + data[1] % 4;
  std::vector<std::string_view> lines;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (size_t start = 0; start <= text.size() && lines.size() < kMaxValues;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  TDataProfile profile;
  const std::vector<std::string> names = {"a", "b", "c"};
  profile.Reset(std::vector<std::string>(names.begin(), names.begin() + columns));
  std::vector<TFedColumn> fed(columns);
  uint64_t rows = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < lines.size(); i += columns) {
      for (size_t c = 0; c < columns; ++c) {
        TFedColumn& f = fed[c];
        ++f.rows;
        const std::string_view v = i + c < lines.size() ? lines[i + c] : std::string_view("\\N");
        if (v == "\\N") {
          ++f.nulls;
          profile.Column(c).AddNull();
        } else {
          f.values.emplace_back(v);
          profile.Column(c).Add(v);
        }
      }
      profile.EndRow();
      ++rows;
    }
  }

  const TProfileReport report = profile.Report();
  QUORVANE_FUZZ_CHECK(report.Rows == rows, "rows miscounted");
  QUORVANE_FUZZ_CHECK(report.Columns.size() == columns, "columns lost");
  for (size_t c = 0; c < columns; ++c) CheckColumn(report.Columns[c], fed[c]);

  const std::string shown = ProfileText(report);
  QUORVANE_FUZZ_CHECK(!shown.empty(), "an empty text report");
  const std::string json = ProfileJSON(report);
  QUORVANE_FUZZ_CHECK(
      json.size() > 2 && json.front() == '{' && json.substr(json.size() - 2) == "}\n",
      "a JSON report that is not one object");
  return 0;
}
