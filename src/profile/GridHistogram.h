// An equal-width histogram of a stream whose range is not known in advance, in constant
// memory and exact.
//
// The bins lie on a fixed grid: bin i holds the values in [i*w, (i+1)*w), where the width w
// is a step of a ladder in which every step divides the next (for numbers the powers of ten,
// 0.01, 0.1, 1, 10, ...; for seconds 1 s, 10 s, 1 min, 10 min, 1 h, 6 h, 1 day, 10 days, ...).
// At most kBins consecutive bins are kept. A value that falls outside them and would make the
// range too wide moves the grid one step up the ladder, which merges each aligned group of
// bins into one bin of the new grid. Because the groups are aligned on the same grid the
// values were counted on, merging never splits a bin: every count stays the exact number of
// values in its bin, whatever order the values came in. The cost is resolution, never
// accuracy: the grid ends between kBins / ratio and kBins bins wide.
//
// Values are exact decimals (units / 10^scale, see ValueReading.h), so a bin edge such as
// 0.29 is 0.29 and not the nearest binary fraction.
//
//   TGridHistogram h(TGridHistogram::Decimal);
//   h.Add(1250, 2);  h.Add(7, 0);       // 12.50 and 7
//   for (const auto& bin : h.Bins(20)) ... bin.From, bin.To (units * 10^Exponent), bin.Count
#pragma once

#include <cstdint>
#include <vector>

#include "profile/ValueReading.h"

class TGridHistogram {
 public:
  enum TLadder {
    Decimal,  // widths 10^e, e starting at the first value's last decimal
    Seconds,  // widths 1 s, 10 s, 60 s, 600 s, 1 h, 6 h, 1 day, then 10^e days
  };
  static constexpr int kBins = 200;

  // One bin as shown: [From, To) * 10^Exponent, and its count.
  struct TBin {
    Int128 From = 0;
    Int128 To = 0;
    uint64_t Count = 0;
  };
  struct TBins {
    int Exponent = 0;        // every edge is units * 10^Exponent
    Int128 WidthUnits = 0;   // To - From of every bin
    std::vector<TBin> Bins;  // consecutive, the first and last not empty
  };

  explicit TGridHistogram(TLadder ALadder) : FLadder(ALadder) { Clear(); }
  void Clear();
  bool Empty() const { return !FStarted; }

  // Counts the value AUnits / 10^AScale (AScale >= 0), ACount times.
  void Add(Int128 AUnits, int AScale, uint64_t ACount = 1) {
    if (FStarted) {
      bool ok = true;
      const Int128 idx = Index(AUnits, AScale, ok);
      // Unsigned: the distance between two indexes of opposite signs may exceed 127 bits.
      if (ok && idx >= FBase && UInt128(idx) - UInt128(FBase) < UInt128(FSpan)) {
        FCounts[static_cast<int>(idx - FBase)] += ACount;
        return;
      }
    }
    AddSlow(AUnits, AScale, ACount);
  }

  // A histogram of whole days becomes one of seconds (the same bins, 86400 times wider in
  // seconds): for a column of dates that meets a date with a time.
  void DaysToSeconds();

  // The bins in at most AMaxBins (at least 2) equal-width groups: the grid's bins merged by
  // 1, 2, 5, 10, 20, 50 or 100 (seconds: by what keeps a bin a divisor or a multiple of a
  // day), aligned on multiples of the group's width.
  TBins Bins(int AMaxBins) const;

 private:
  using UInt128 = unsigned __int128;
  // The grid index of the value (floor of value / width); false when it does not fit the
  // grid's index limit at this width (the grid must be coarser first).
  Int128 Index(Int128 AUnits, int AScale, bool& AOk) const;
  bool WithinLimit(Int128 AIndex) const { return AIndex <= FIndexLimit && AIndex >= -FIndexLimit; }
  void AddSlow(Int128 AUnits, int AScale, uint64_t ACount);
  // Moves the width ASteps steps up the ladder and merges the bins accordingly.
  void Coarsen(int64_t ASteps);
  void SetIndexLimit();

  TLadder FLadder;
  bool FStarted = false;
  // The width is FMult * 10^FExp.
  Int128 FMult = 1;
  int FExp = 0;
  Int128 FBase = 0;  // grid index of FCounts[0]
  // The largest index magnitude kept: bin edges (an index plus a group of bins) times FMult
  // then stay within 128 bits.
  Int128 FIndexLimit = 0;
  int FSpan = 0;  // bins in use: FCounts[0 .. FSpan)
  uint64_t FCounts[kBins];
};
