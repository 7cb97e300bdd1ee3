#include "profile/DataProfile.h"

#include <cmath>
#include <cstring>

namespace {

// Characters (code points) of UTF-8 text: every byte that does not continue a character.
uint64_t CharacterCount(std::string_view s) {
  // ASCII, eight bytes at a time: no byte of them continues a character.
  size_t at = 0;
  uint64_t continuing = 0;
  for (; at + 8 <= s.size(); at += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + at, 8);
    if ((w & 0x8080808080808080ull) == 0) continue;
    for (size_t i = 0; i < 8; ++i)
      continuing += (static_cast<unsigned char>(s[at + i]) & 0xC0) == 0x80;
  }
  for (; at < s.size(); ++at) continuing += (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  return s.size() - continuing;
}

TProfileKind KindOf(TValueKind k) {
  switch (k) {
    case TValueKind::Number: return TProfileKind::Number;
    case TValueKind::Date: return TProfileKind::Date;
    case TValueKind::DateTime: return TProfileKind::DateTime;
    case TValueKind::Time: return TProfileKind::Time;
    case TValueKind::Text: break;
  }
  return TProfileKind::Text;
}

int Compare(const TReadValue& a, const TReadValue& b) {
  // Values of one column mostly share their scale: then the units alone decide.
  if (a.Scale == b.Scale) return a.Units < b.Units ? -1 : a.Units > b.Units ? 1 : 0;
  return CompareDecimals(a.Units, a.Scale, b.Units, b.Scale);
}

// A width of AUnits * 10^AExponent of a column of AKind, as a person reads it.
std::string WidthText(TProfileKind AKind, Int128 AUnits, int AExponent) {
  if (AKind == TProfileKind::Date)
    return DecimalText(AUnits, AExponent) + (AUnits == 1 && AExponent == 0 ? " day" : " days");
  if (AKind != TProfileKind::DateTime && AKind != TProfileKind::Time)
    return DecimalText(AUnits, AExponent);
  Int128 seconds = AUnits;
  for (int e = 0; e < AExponent; ++e) seconds *= 10;
  const auto unit = [&](int64_t size, const char* name) {
    return DecimalText(seconds / size, 0) + " " + name + (seconds / size == 1 ? "" : "s");
  };
  if (seconds % 86400 == 0) return unit(86400, "day");
  if (seconds % 3600 == 0) return unit(3600, "hour");
  if (seconds % 60 == 0) return unit(60, "minute");
  return unit(1, "second");
}

std::string EdgeText(TProfileKind AKind, Int128 AUnits, int AExponent, bool AWholeDays) {
  switch (AKind) {
    case TProfileKind::Date: return DateText(static_cast<int64_t>(AUnits * Pow10Capped(AExponent)));
    case TProfileKind::DateTime:
      return DateTimeText(static_cast<int64_t>(AUnits * Pow10Capped(AExponent)), AWholeDays);
    case TProfileKind::Time: return TimeText(static_cast<int64_t>(AUnits * Pow10Capped(AExponent)));
    default: return DecimalText(AUnits, AExponent);
  }
}

}  // namespace

const char* ColumnKindName(TProfileKind AKind) {
  switch (AKind) {
    case TProfileKind::Empty: return "null";
    case TProfileKind::Number: return "number";
    case TProfileKind::Date: return "date";
    case TProfileKind::DateTime: return "datetime";
    case TProfileKind::Time: return "time";
    case TProfileKind::Text: return "text";
  }
  return "text";
}

TColumnProfile::TColumnProfile(std::string AName) : FName(std::move(AName)) {}

void TColumnProfile::KeepLabel(std::string& ALabel, bool& ACut, std::string_view AValue) {
  size_t n = AValue.size();
  ACut = n > TTopValues::kLabelBytes;
  if (ACut) {
    n = TTopValues::kLabelBytes;
    while (n > 0 && (static_cast<unsigned char>(AValue[n]) & 0xC0) == 0x80) --n;
  }
  ALabel.assign(AValue.data(), n);
}

void TColumnProfile::Add(std::string_view AValue, uint64_t hash) {
  const uint64_t order = FRows++;
  if (FExact.Exact()) {
    FExact.Add(hash, &FEstimate);
  } else {
    FEstimate.Add(hash);
  }
  FTop.Add(hash, AValue, order);
  const uint64_t length = CharacterCount(AValue);
  const bool first = FRows - FNulls == 1;
  if (first || length < FMinLength) {
    FMinLength = length;
    KeepLabel(FShortest, FShortestCut, AValue);
  }
  if (first || length > FMaxLength) {
    FMaxLength = length;
    KeepLabel(FLongest, FLongestCut, AValue);
  }
  if (length < kCountedLengths) {
    ++FLengthCounts[length];
  } else {
    FLengths.Add(static_cast<Int128>(length), 0);
  }
  if (FKind != TProfileKind::Text) ReadKind(AValue);
}

void TColumnProfile::ReadKind(std::string_view AValue) {
  TReadValue v;
  ReadValue(AValue, v);
  TProfileKind kind = KindOf(v.Kind);
  if (kind == TProfileKind::Text) {
    FKind = TProfileKind::Text;
    FValues.Clear();
    return;
  }
  // Dates and dates with times share one time line (a date is its midnight).
  if (FKind == TProfileKind::DateTime && kind == TProfileKind::Date) {
    v.Units *= 86400;
    kind = TProfileKind::DateTime;
  } else if (FKind == TProfileKind::Date && kind == TProfileKind::DateTime) {
    FMin.Units *= 86400;
    FMax.Units *= 86400;
    FValues.DaysToSeconds();
    FKind = TProfileKind::DateTime;
  }
  if (FKind == TProfileKind::Empty) {
    FKind = kind;
    if (kind == TProfileKind::DateTime || kind == TProfileKind::Time)
      FValues = TGridHistogram(TGridHistogram::Seconds);
    FMin = FMax = v;
    FMinText = FMaxText = std::string(AValue);
  } else if (kind != FKind) {
    FKind = TProfileKind::Text;
    FValues.Clear();
    return;
  } else {
    if (Compare(v, FMin) < 0) {
      FMin = v;
      FMinText.assign(AValue);
    }
    if (Compare(v, FMax) > 0) {
      FMax = v;
      FMaxText.assign(AValue);
    }
  }
  FValues.Add(v.Units, v.Scale);
}

TColumnReport TColumnProfile::Report(size_t ATop) const {
  TColumnReport r;
  r.Name = FName;
  r.Rows = FRows;
  r.Nulls = FNulls;
  r.DistinctExact = FExact.Exact();
  if (r.DistinctExact) {
    r.Distinct = FExact.Count();
  } else {
    // The estimate, never below what the exact count had already seen.
    const auto estimate = static_cast<uint64_t>(std::llround(FEstimate.Estimate()));
    r.Distinct = std::max<uint64_t>(estimate, kExactDistinct + 1);
  }
  const bool any = FRows > FNulls;
  if (any) {
    r.MinLength = FMinLength;
    r.MaxLength = FMaxLength;
    r.Shortest = FShortest;
    r.Longest = FLongest;
    r.ShortestCut = FShortestCut;
    r.LongestCut = FLongestCut;
  }
  r.Kind = FKind;
  TGridHistogram lengths = FLengths;
  for (uint64_t n = 0; n < kCountedLengths; ++n)
    if (FLengthCounts[n] > 0) lengths.Add(static_cast<Int128>(n), 0, FLengthCounts[n]);
  const TGridHistogram* histogram = &lengths;
  if (FKind != TProfileKind::Text && FKind != TProfileKind::Empty) {
    r.Min = FMinText;
    r.Max = FMaxText;
    histogram = &FValues;
  } else {
    r.HistogramOfLengths = any;
  }
  if (any) {
    const TGridHistogram::TBins bins = histogram->Bins(kHistogramBins);
    const TProfileKind edgeKind = r.HistogramOfLengths ? TProfileKind::Number : FKind;
    r.BinWidth = WidthText(edgeKind, bins.WidthUnits, bins.Exponent);
    // Bins of whole days start at midnight: their edges are dates.
    const bool wholeDays = edgeKind == TProfileKind::DateTime &&
                           (bins.WidthUnits * Pow10Capped(bins.Exponent)) % 86400 == 0;
    for (const TGridHistogram::TBin& b : bins.Bins)
      r.Histogram.push_back({EdgeText(edgeKind, b.From, bins.Exponent, wholeDays),
                             EdgeText(edgeKind, b.To, bins.Exponent, wholeDays), b.Count});
  }
  r.TopExact = FTop.Exact();
  // Once counters have been handed over, the counts are bounds. A value is listed only when
  // it surely came more often than values / counters times, the frequency above which every
  // value is sure to hold a counter: below it the bounds say nothing (a column of evenly
  // spread values would list ten of them with made-up counts).
  const uint64_t sure = (FRows - FNulls) / kTopCounters;
  for (const TTopValues::TEntry& e : FTop.Sorted(r.TopExact ? ATop : kTopCounters)) {
    if (r.Top.size() == ATop) break;
    if (!r.TopExact && e.Count - e.Error <= sure) continue;
    r.Top.push_back({e.Label, e.Cut, e.Count, e.Count - e.Error});
  }
  return r;
}

void TDataProfile::Reset(const std::vector<std::string>& ANames) {
  FColumns.clear();
  for (const std::string& name : ANames) FColumns.push_back(std::make_unique<TColumnProfile>(name));
  FRows = 0;
}

TProfileReport TDataProfile::Report(size_t ATop) const {
  TProfileReport r;
  r.Rows = FRows;
  for (const auto& c : FColumns) r.Columns.push_back(c->Report(ATop));
  return r;
}
