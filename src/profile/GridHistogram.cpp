#include "profile/GridHistogram.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr Int128 kInt128Max = static_cast<Int128>((static_cast<unsigned __int128>(1) << 127) - 1);

// Floor of a / b for b > 0.
inline Int128 FloorDiv(Int128 a, Int128 b) {
  if (a == static_cast<int64_t>(a) && b == static_cast<int64_t>(b)) {
    // The common case in 64 bits: a 128-bit division is several times slower.
    const int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
    int64_t q = x / y;
    if (x % y != 0 && x < 0) --q;
    return q;
  }
  Int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// a * b for a, b > 0, or the largest 128-bit number when the product is larger. A width
// or ratio so capped still exceeds every grid index, so dividing by it gives 0 or -1 as
// the true one would.
inline Int128 MulCapped(Int128 a, Int128 b) {
  Int128 product = 0;
  return __builtin_mul_overflow(a, b, &product) ? kInt128Max : product;
}

// The steps of the seconds ladder below a day; from a day on the width grows by ten.
constexpr int64_t kSecondSteps[] = {1, 10, 60, 600, 3600, 21600, 86400};

}  // namespace

void TGridHistogram::Clear() {
  FStarted = false;
  FMult = 1;
  FExp = 0;
  FBase = 0;
  FSpan = 0;
  SetIndexLimit();
  std::memset(FCounts, 0, sizeof FCounts);
}

void TGridHistogram::SetIndexLimit() {
  // Bins() merges at most kBins grid bins into one, so an edge is at most 2 * kBins grid
  // bins beyond an index.
  FIndexLimit = kInt128Max / FMult - 2 * kBins;
}

Int128 TGridHistogram::Index(Int128 AUnits, int AScale, bool& AOk) const {
  AOk = true;
  if (AUnits == 0) return 0;
  // value / width = AUnits / (FMult * 10^(AScale + FExp)); 64 bits, as both may be large.
  const int64_t q = static_cast<int64_t>(AScale) + FExp;
  Int128 idx = 0;
  if (q >= 0) {
    idx = FloorDiv(AUnits, MulCapped(FMult, Pow10Capped(static_cast<int>(q))));
  } else {
    Int128 scaled = 0;
    if (-q > 38 || __builtin_mul_overflow(AUnits, Pow10Capped(static_cast<int>(-q)), &scaled)) {
      AOk = false;
      return 0;
    }
    idx = FloorDiv(scaled, FMult);
  }
  AOk = WithinLimit(idx);
  return AOk ? idx : 0;
}

void TGridHistogram::Coarsen(int64_t ASteps) {
  Int128 ratio = 1;  // the new width over the old (capped)
  while (ASteps > 0) {
    // Below a day the seconds ladder steps through its table; every other step is tenfold.
    int64_t step = 0;
    if (FLadder == Seconds && FExp == 0) {
      for (size_t i = 0; i + 1 < std::size(kSecondSteps); ++i)
        if (FMult == kSecondSteps[i]) step = kSecondSteps[i + 1] / kSecondSteps[i];
    }
    if (step != 0) {
      FMult *= step;
      ratio = MulCapped(ratio, step);
      --ASteps;
      continue;
    }
    // Tenfold from here on: all the remaining steps at once.
    FExp = static_cast<int>(FExp + ASteps);
    ratio = MulCapped(ratio, Pow10Capped(static_cast<int>(ASteps)));
    break;
  }
  SetIndexLimit();
  if (!FStarted) return;
  const Int128 base = FloorDiv(FBase, ratio);
  const Int128 last = FloorDiv(FBase + (FSpan - 1), ratio);
  uint64_t counts[kBins] = {};
  for (int i = 0; i < FSpan; ++i)
    counts[static_cast<int>(FloorDiv(FBase + i, ratio) - base)] += FCounts[i];
  std::memcpy(FCounts, counts, sizeof FCounts);
  FBase = base;
  FSpan = static_cast<int>(last - base) + 1;
}

void TGridHistogram::AddSlow(Int128 AUnits, int AScale, uint64_t ACount) {
  // The first value's last digit sets the finest width (whole units for the seconds
  // ladder), so a column of integers never gets bins narrower than 1.
  if (!FStarted && FLadder == Decimal) FExp = -AScale;
  for (;;) {
    bool ok = true;
    const Int128 idx = Index(AUnits, AScale, ok);
    if (!ok) {
      // A width far finer than the value allows: straight to the finest that holds it.
      const int64_t q = static_cast<int64_t>(AScale) + FExp;
      Coarsen(q < -38 ? -q - 38 : 1);
      continue;
    }
    if (!FStarted) {
      FStarted = true;
      FBase = idx;
      FSpan = 1;
      FCounts[0] = ACount;
      return;
    }
    const Int128 lo = std::min(FBase, idx);
    const Int128 hi = std::max(FBase + (FSpan - 1), idx);
    // Unsigned: indexes of opposite signs may lie more than 127 bits apart.
    if (UInt128(hi) - UInt128(lo) >= UInt128(kBins) || !WithinLimit(lo) || !WithinLimit(hi)) {
      Coarsen(1);
      continue;
    }
    if (lo < FBase) {
      const int shift = static_cast<int>(FBase - lo);
      std::memmove(FCounts + shift, FCounts, sizeof(uint64_t) * static_cast<size_t>(FSpan));
      std::memset(FCounts, 0, sizeof(uint64_t) * static_cast<size_t>(shift));
      FBase = lo;
    }
    FSpan = static_cast<int>(hi - lo) + 1;
    FCounts[static_cast<int>(idx - lo)] += ACount;
    return;
  }
}

void TGridHistogram::DaysToSeconds() {
  if (FLadder == Seconds) return;
  FLadder = Seconds;
  // A width of 10^e days is 86400 * 10^e seconds, a step of the seconds ladder.
  FMult *= 86400;
  SetIndexLimit();
  while (FStarted && (!WithinLimit(FBase) || !WithinLimit(FBase + (FSpan - 1)))) Coarsen(1);
}

TGridHistogram::TBins TGridHistogram::Bins(int AMaxBins) const {
  TBins out;
  out.Exponent = FExp;
  if (!FStarted) return out;
  // Decimal widths group by 1, 2 and 5 times a power of ten. Times group so that a bin divides
  // a day or is whole days, so bins start on round marks of the clock (no bins of 5 hours).
  static constexpr int kDecimalGroups[] = {1, 2, 5, 10, 20, 50, 100};
  static constexpr int kTimeGroups[] = {1,  2,  3,  4,  5,  6,  8,  10, 12,
                                        15, 20, 24, 30, 40, 50, 60, 100};
  const Int128 last = FBase + (FSpan - 1);
  // Two bins always fit: a grid that spans zero cannot be one group.
  const int maxBins = std::max(AMaxBins, 2);
  const auto fits = [&](Int128 g) { return FloorDiv(last, g) - FloorDiv(FBase, g) + 1 <= maxBins; };
  const auto round = [&](Int128 g) {
    // Past the table the width is 10^FExp days.
    if (FExp > 0) return true;
    const Int128 seconds = g * FMult;
    return 86400 % seconds == 0 || seconds % 86400 == 0;
  };
  Int128 group = 0;
  if (FLadder == Seconds) {
    for (int g : kTimeGroups)
      if (round(g) && fits(g)) {
        group = g;
        break;
      }
  } else {
    for (int g : kDecimalGroups)
      if (fits(g)) {
        group = g;
        break;
      }
  }
  if (group == 0) {
    // Not reached with the ladders' ratios (at most 10) and a grid of 200 bins; kept so that
    // any grid gets bins.
    group = 1;
    while (!fits(group)) ++group;
  }
  const Int128 first = FloorDiv(FBase, group);
  const int count = static_cast<int>(FloorDiv(last, group) - first) + 1;
  out.WidthUnits = group * FMult;
  out.Bins.resize(static_cast<size_t>(count));
  // Within 128 bits: every index is within FIndexLimit, and a group is at most 2 * kBins.
  for (int j = 0; j < count; ++j) {
    TBin& bin = out.Bins[static_cast<size_t>(j)];
    bin.From = (first + j) * group * FMult;
    bin.To = bin.From + out.WidthUnits;
  }
  for (int i = 0; i < FSpan; ++i)
    out.Bins[static_cast<size_t>(FloorDiv(FBase + i, group) - first)].Count += FCounts[i];
  return out;
}
