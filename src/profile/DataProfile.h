// A profile of generated data: per column the row count, the NULL share, the distinct
// values (exact up to kExactDistinct, a HyperLogLog estimate beyond), the shortest and longest
// value, the most frequent values with their shares, and, when every non-NULL value reads as
// a number, a date, a date and time or a time of day, the minimum, the maximum and an
// equal-width histogram of the values; otherwise a histogram of the value lengths.
//
// Memory per column is fixed (about 1.3 MiB at most, most of it the exact distinct set, which
// is freed once it overflows), so a profile of 100,000,000 rows costs what one of 1,000 does.
// Values arrive as UTF-8; lengths are counted in characters (code points).
//
//   TDataProfile profile;
//   profile.Reset({"id", "name"});
//   profile.Column(0).Add("17");  profile.Column(1).AddNull();  profile.EndRow();
//   TProfileReport report = profile.Report();   // see ProfileReport.h for text and JSON
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "profile/GridHistogram.h"
#include "profile/Sketches.h"
#include "profile/ValueReading.h"

// What the values of a column read as, all of them (NULLs aside).
enum class TProfileKind { Empty, Number, Date, DateTime, Time, Text };
const char* ColumnKindName(TProfileKind AKind);

struct TProfileBin {
  std::string From;  // the bin holds From <= value < To
  std::string To;
  uint64_t Count = 0;
};

struct TTopValue {
  std::string Value;  // cut to TTopValues::kLabelBytes when Cut
  bool Cut = false;
  uint64_t Count = 0;     // exact when the column's TopExact, else an upper bound
  uint64_t MinCount = 0;  // a lower bound (equal to Count when exact)
};

struct TColumnReport {
  std::string Name;
  uint64_t Rows = 0;
  uint64_t Nulls = 0;
  uint64_t Distinct = 0;  // of the non-NULL values
  bool DistinctExact = true;
  uint64_t MinLength = 0, MaxLength = 0;  // characters, of the non-NULL values
  std::string Shortest, Longest;          // the first value of each length (cut when long)
  bool ShortestCut = false, LongestCut = false;
  TProfileKind Kind = TProfileKind::Empty;
  std::string Min, Max;  // as written, for numbers, dates and times
  // Of the values (numbers, dates, times) or of the lengths (text).
  bool HistogramOfLengths = false;
  std::string BinWidth;  // "10", "0.5", "1 day", "6 h"...
  std::vector<TProfileBin> Histogram;
  // The most frequent values, most first. When not TopExact (more distinct values came than
  // there are counters), only values sure to have come more than values / kTopCounters
  // times are listed, with bounds of their counts.
  std::vector<TTopValue> Top;
  bool TopExact = true;
};

struct TProfileReport {
  uint64_t Rows = 0;
  std::vector<TColumnReport> Columns;
};

class TColumnProfile {
 public:
  static constexpr size_t kExactDistinct = 65536;
  static constexpr size_t kTopCounters = 1024;
  static constexpr int kHistogramBins = 20;

  explicit TColumnProfile(std::string AName);

  void AddNull() {
    ++FRows;
    ++FNulls;
  }
  void Add(std::string_view AValue) { Add(AValue, HashValue(AValue)); }
  // Add with the value's HashValue already at hand.
  void Add(std::string_view AValue, uint64_t AHash);
  // Asks for the memory adding a value of hash AHash touches to be brought near: a caller
  // with the values of several columns hashes and prefetches them all before adding any.
  void Prefetch(uint64_t AHash) const {
    if (FExact.Exact()) {
      FExact.Prefetch(AHash);
    } else {
      FEstimate.Prefetch(AHash);
    }
    FTop.Prefetch(AHash);
  }

  TColumnReport Report(size_t ATop) const;

 private:
  void ReadKind(std::string_view AValue);
  void KeepLabel(std::string& ALabel, bool& ACut, std::string_view AValue);

  std::string FName;
  uint64_t FRows = 0, FNulls = 0;
  // Fed only once the exact count overflows, which hands it every hash seen before.
  THyperLogLog FEstimate;
  TExactDistinct FExact{kExactDistinct};
  TTopValues FTop{kTopCounters};
  uint64_t FMinLength = 0, FMaxLength = 0;
  std::string FShortest, FLongest;
  bool FShortestCut = false, FLongestCut = false;
  TProfileKind FKind = TProfileKind::Empty;
  TReadValue FMin, FMax;
  std::string FMinText, FMaxText;
  TGridHistogram FValues{TGridHistogram::Decimal};
  // Lengths below kCountedLengths are counted here and join the lengths' histogram when a
  // report is made (its bins hold the same counts in whatever order the values came);
  // longer ones go to it at once.
  static constexpr uint64_t kCountedLengths = 256;
  uint64_t FLengthCounts[kCountedLengths] = {};
  TGridHistogram FLengths{TGridHistogram::Decimal};
};

class TDataProfile {
 public:
  // Starts a profile of columns with these names (UTF-8).
  void Reset(const std::vector<std::string>& ANames);
  size_t ColumnCount() const { return FColumns.size(); }
  TColumnProfile& Column(size_t AIndex) { return *FColumns[AIndex]; }
  // Counts a row whose values have been added to every column.
  void EndRow() { ++FRows; }
  uint64_t Rows() const { return FRows; }
  // The figures so far; ATop: most frequent values per column.
  TProfileReport Report(size_t ATop = 10) const;

 private:
  std::vector<std::unique_ptr<TColumnProfile>> FColumns;
  uint64_t FRows = 0;
};
