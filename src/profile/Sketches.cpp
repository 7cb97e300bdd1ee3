#include "profile/Sketches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The finaliser of SplitMix64: every input bit reaches every output bit.
inline uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

uint64_t HashValue(std::string_view AValue) {
  const char* p = AValue.data();
  size_t n = AValue.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(n) * 0xC2B2AE3D27D4EB4Full);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h ^ Mix(w));
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = Mix(h ^ Mix(w ^ (uint64_t{0xA5} << 56)));
  }
  h = Mix(h);
  return h == 0 ? 1 : h;
}

// --- HyperLogLog ---------------------------------------------------------------------------

THyperLogLog::THyperLogLog() : FRegisters(kRegisters, 0) {}

void THyperLogLog::Clear() { std::fill(FRegisters.begin(), FRegisters.end(), uint8_t{0}); }

double THyperLogLog::Estimate() const {
  // Ertl's improved estimator ("New cardinality estimation algorithms for HyperLogLog
  // sketches", 2017): from the histogram of register values alone, without the empirical
  // bias tables of HyperLogLog++, and unbiased from a handful of values to the largest
  // counts. Registers still at 0 are handled by sigma, registers at the cap by tau.
  constexpr int q = 64 - kPrecision;
  const double m = static_cast<double>(kRegisters);
  std::vector<uint64_t> c(q + 2, 0);
  for (uint8_t r : FRegisters) ++c[r];
  const auto sigma = [](double x) {
    if (x >= 1.0) return HUGE_VAL;
    double y = 1.0, z = x, previous;
    do {
      x *= x;
      previous = z;
      z += x * y;
      y += y;
    } while (z != previous);
    return z;
  };
  const auto tau = [](double x) {
    if (x <= 0.0 || x >= 1.0) return 0.0;
    double y = 1.0, z = 1.0 - x, previous;
    do {
      x = std::sqrt(x);
      previous = z;
      y *= 0.5;
      z -= (1.0 - x) * (1.0 - x) * y;
    } while (z != previous);
    return z / 3.0;
  };
  if (c[0] == kRegisters) return 0.0;
  double z = m * tau(1.0 - static_cast<double>(c[q + 1]) / m);
  for (int k = q; k >= 1; --k) z = 0.5 * (z + static_cast<double>(c[k]));
  z += m * sigma(static_cast<double>(c[0]) / m);
  const double alpha = 0.5 / std::log(2.0);
  return alpha * m * m / z;
}

// --- Exact distinct count --------------------------------------------------------------------

void TExactDistinct::Clear() {
  FExact = true;
  FCount = 0;
  FSlots.assign(64, 0);
}

void TExactDistinct::Grow() {
  std::vector<uint64_t> old;
  old.swap(FSlots);
  FSlots.assign(old.size() * 2, 0);
  const size_t mask = FSlots.size() - 1;
  for (uint64_t h : old) {
    if (h == 0) continue;
    size_t at = static_cast<size_t>(h) & mask;
    while (FSlots[at] != 0) at = (at + 1) & mask;
    FSlots[at] = h;
  }
}

void TExactDistinct::Add(uint64_t AHash) {
  if (!FExact) return;
  const size_t mask = FSlots.size() - 1;
  size_t at = static_cast<size_t>(AHash) & mask;
  while (FSlots[at] != 0) {
    if (FSlots[at] == AHash) return;
    at = (at + 1) & mask;
  }
  if (FCount == FBound) {
    // One more than the bound: from here on the caller's estimate stands.
    FExact = false;
    std::vector<uint64_t>().swap(FSlots);
    ++FCount;
    return;
  }
  FSlots[at] = AHash;
  ++FCount;
  // At most half full, so probes stay short.
  if (FCount * 2 > FSlots.size()) Grow();
}

// --- Space-Saving --------------------------------------------------------------------------

TTopValues::TTopValues(size_t ACounters) {
  FCounters.resize(std::max<size_t>(ACounters, 1));
  size_t index = 1;
  while (index < FCounters.size() * 2) index *= 2;
  FIndex.assign(index, 0);
  FHeap.reserve(FCounters.size());
  FHeapPos.assign(FCounters.size(), 0);
}

void TTopValues::Clear() {
  std::fill(FIndex.begin(), FIndex.end(), 0u);
  FHeap.clear();
  FUsed = 0;
  FExact = true;
}

size_t TTopValues::Find(uint64_t AHash) const {
  const size_t mask = FIndex.size() - 1;
  size_t at = static_cast<size_t>(AHash) & mask;
  while (FIndex[at] != 0 && FCounters[FIndex[at] - 1].Hash != AHash) at = (at + 1) & mask;
  return at;
}

void TTopValues::EraseSlot(size_t ASlot) {
  // Backward-shift deletion: entries after the hole that probed past it move into it.
  const size_t mask = FIndex.size() - 1;
  size_t hole = ASlot;
  size_t at = (hole + 1) & mask;
  while (FIndex[at] != 0) {
    const size_t home = static_cast<size_t>(FCounters[FIndex[at] - 1].Hash) & mask;
    // The entry may move to the hole when its home is not cyclically in (hole, at].
    const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (!stays) {
      FIndex[hole] = FIndex[at];
      hole = at;
    }
    at = (at + 1) & mask;
  }
  FIndex[hole] = 0;
}

void TTopValues::SetLabel(TCounter& c, std::string_view AValue) {
  size_t n = AValue.size();
  c.Cut = n > kLabelBytes;
  if (c.Cut) {
    n = kLabelBytes;
    // Back to the start of a character.
    while (n > 0 && (static_cast<unsigned char>(AValue[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(c.Label, AValue.data(), n);
  c.LabelSize = static_cast<uint32_t>(n);
}

void TTopValues::SiftDown(size_t AAt) {
  const size_t n = FHeap.size();
  const uint32_t moving = FHeap[AAt];
  const uint64_t count = FCounters[moving].Count;
  for (;;) {
    size_t child = 2 * AAt + 1;
    if (child >= n) break;
    if (child + 1 < n && FCounters[FHeap[child + 1]].Count < FCounters[FHeap[child]].Count) ++child;
    if (FCounters[FHeap[child]].Count >= count) break;
    FHeap[AAt] = FHeap[child];
    FHeapPos[FHeap[AAt]] = static_cast<uint32_t>(AAt);
    AAt = child;
  }
  FHeap[AAt] = moving;
  FHeapPos[moving] = static_cast<uint32_t>(AAt);
}

void TTopValues::SiftUp(size_t AAt) {
  const uint32_t moving = FHeap[AAt];
  const uint64_t count = FCounters[moving].Count;
  while (AAt > 0) {
    const size_t parent = (AAt - 1) / 2;
    if (FCounters[FHeap[parent]].Count <= count) break;
    FHeap[AAt] = FHeap[parent];
    FHeapPos[FHeap[AAt]] = static_cast<uint32_t>(AAt);
    AAt = parent;
  }
  FHeap[AAt] = moving;
  FHeapPos[moving] = static_cast<uint32_t>(AAt);
}

void TTopValues::Add(uint64_t AHash, std::string_view AValue, uint64_t AOrder) {
  const size_t slot = Find(AHash);
  if (FIndex[slot] != 0) {
    const uint32_t k = FIndex[slot] - 1;
    ++FCounters[k].Count;
    SiftDown(FHeapPos[k]);
    return;
  }
  if (FUsed < FCounters.size()) {
    // A free counter, moved up past every counter counted more than once.
    const uint32_t k = static_cast<uint32_t>(FUsed++);
    TCounter& c = FCounters[k];
    c.Hash = AHash;
    c.Count = 1;
    c.Error = 0;
    c.First = AOrder;
    SetLabel(c, AValue);
    FIndex[slot] = k + 1;
    FHeap.push_back(k);
    SiftUp(FHeap.size() - 1);
    return;
  }
  // Every counter is taken: the least counted one is given to the new value.
  FExact = false;
  const uint32_t k = FHeap[0];
  TCounter& c = FCounters[k];
  EraseSlot(Find(c.Hash));
  c.Hash = AHash;
  c.Error = c.Count;
  ++c.Count;
  c.First = AOrder;
  SetLabel(c, AValue);
  FIndex[Find(AHash)] = k + 1;
  SiftDown(0);
}

std::vector<TTopValues::TEntry> TTopValues::Sorted(size_t AMax) const {
  std::vector<uint32_t> order(FUsed);
  for (size_t i = 0; i < FUsed; ++i) order[i] = static_cast<uint32_t>(i);
  const auto before = [this](uint32_t a, uint32_t b) {
    const TCounter& x = FCounters[a];
    const TCounter& y = FCounters[b];
    return x.Count != y.Count ? x.Count > y.Count : x.First < y.First;
  };
  const size_t n = std::min(AMax, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                    before);
  std::vector<TEntry> entries;
  entries.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TCounter& c = FCounters[order[i]];
    entries.push_back({std::string(c.Label, c.LabelSize), c.Cut, c.Count, c.Error, c.First});
  }
  return entries;
}
