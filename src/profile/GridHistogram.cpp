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

// The steps of the seconds ladder below a day; from a day on the width grows by ten.
constexpr int64_t kSecondSteps[] = {1, 10, 60, 600, 3600, 21600, 86400};

}  // namespace

void TGridHistogram::Clear() {
  FStarted = false;
  FMult = 1;
  FExp = 0;
  FBase = 0;
  FSpan = 0;
  std::memset(FCounts, 0, sizeof FCounts);
}

Int128 TGridHistogram::Index(Int128 AUnits, int AScale, bool& AOk) const {
  AOk = true;
  // value / width = AUnits / (FMult * 10^(AScale + FExp)).
  const int q = AScale + FExp;
  if (q >= 0) {
    Int128 divisor = 0;
    if (q > 38 || __builtin_mul_overflow(FMult, Pow10Capped(q), &divisor)) {
      // A divisor beyond 128 bits exceeds every value: the value is in bin 0 or -1.
      return AUnits < 0 ? -1 : 0;
    }
    return FloorDiv(AUnits, divisor);
  }
  Int128 scaled = 0;
  if (-q > 38 || __builtin_mul_overflow(AUnits, Pow10Capped(-q), &scaled)) {
    AOk = false;
    return 0;
  }
  return FloorDiv(scaled, FMult);
}

void TGridHistogram::Coarsen() {
  // Below a day the seconds ladder steps through its table; every other step is tenfold.
  Int128 ratio = 10;
  bool stepInTable = false;
  if (FLadder == Seconds && FExp == 0) {
    for (size_t i = 0; i + 1 < std::size(kSecondSteps); ++i) {
      if (FMult == kSecondSteps[i]) {
        ratio = kSecondSteps[i + 1] / kSecondSteps[i];
        stepInTable = true;
        break;
      }
    }
  }
  if (stepInTable)
    FMult *= ratio;
  else
    ++FExp;
  if (!FStarted) return;
  const Int128 base = FloorDiv(FBase, ratio);
  const Int128 last = FloorDiv(FBase + (FSpan - 1), ratio);
  uint64_t merged[kBins] = {};
  for (int i = 0; i < FSpan; ++i)
    merged[static_cast<int>(FloorDiv(FBase + i, ratio) - base)] += FCounts[i];
  std::memcpy(FCounts, merged, sizeof FCounts);
  FBase = base;
  FSpan = static_cast<int>(last - base) + 1;
}

void TGridHistogram::AddSlow(Int128 AUnits, int AScale) {
  if (!FStarted) {
    // The first value's last digit sets the finest width (whole units for the seconds
    // ladder), so a column of integers never gets bins narrower than 1.
    if (FLadder == Decimal) FExp = -AScale;
    bool ok = true;
    Int128 idx = Index(AUnits, AScale, ok);
    while (!ok) {
      Coarsen();
      idx = Index(AUnits, AScale, ok);
    }
    FStarted = true;
    FBase = idx;
    FSpan = 1;
    FCounts[0] = 1;
    return;
  }
  for (;;) {
    bool ok = true;
    const Int128 idx = Index(AUnits, AScale, ok);
    if (ok) {
      const Int128 lo = std::min(FBase, idx);
      const Int128 hi = std::max(FBase + (FSpan - 1), idx);
      if (hi - lo < kBins) {
        if (lo < FBase) {
          const int shift = static_cast<int>(FBase - lo);
          std::memmove(FCounts + shift, FCounts, sizeof(uint64_t) * static_cast<size_t>(FSpan));
          std::memset(FCounts, 0, sizeof(uint64_t) * static_cast<size_t>(shift));
          FBase = lo;
        }
        FSpan = static_cast<int>(hi - lo) + 1;
        ++FCounts[static_cast<int>(idx - lo)];
        return;
      }
    }
    Coarsen();
  }
}

void TGridHistogram::DaysToSeconds() {
  if (FLadder == Seconds) return;
  FLadder = Seconds;
  // A width of 10^e days is 86400 * 10^e seconds, a step of the seconds ladder.
  FMult *= 86400;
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
  const auto fits = [&](Int128 g) {
    return FloorDiv(last, g) - FloorDiv(FBase, g) + 1 <= std::max(AMaxBins, 1);
  };
  const auto round = [&](Int128 g) {
    const Int128 seconds = g * FMult * Pow10Capped(FExp);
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
  for (int j = 0; j < count; ++j) {
    TBin& bin = out.Bins[static_cast<size_t>(j)];
    Int128 index = 0, from = 0;
    // Edges beyond 128 bits only for values of 38 digits on a fine grid: shown at the limit.
    if (__builtin_mul_overflow(first + j, group, &index) ||
        __builtin_mul_overflow(index, FMult, &from))
      from = kInt128Max - out.WidthUnits;
    bin.From = from;
    bin.To = from + out.WidthUnits;
  }
  for (int i = 0; i < FSpan; ++i)
    out.Bins[static_cast<size_t>(FloorDiv(FBase + i, group) - first)].Count += FCounts[i];
  return out;
}
