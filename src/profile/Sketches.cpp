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

inline uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint32_t Load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace

uint64_t HashValue(std::string_view AValue) {
  // One multiply and rotate per 8 bytes, then the full mix once: the mix carries every
  // input bit to every output bit, which is what the sketches need of the top bits. Every
  // byte is read with whole loads (the last word of a long value overlaps the one before),
  // so no value costs a call to copy its end.
  constexpr uint64_t kOdd1 = 0x9E3779B97F4A7C15ull, kOdd2 = 0xC2B2AE3D27D4EB4Full;
  const char* p = AValue.data();
  const size_t size = AValue.size();
  uint64_t h = kOdd1 ^ (static_cast<uint64_t>(size) * kOdd2);
  const auto step = [&h](uint64_t w) {
    h ^= w * kOdd1;
    h = ((h << 31) | (h >> 33)) * kOdd2;
  };
  if (size >= 8) {
    size_t at = 0;
    for (; at + 8 <= size; at += 8) step(Load64(p + at));
    if (at < size) step(Load64(p + size - 8));
  } else if (size >= 4) {
    step(Load32(p) | (uint64_t{Load32(p + size - 4)} << 32));
  } else if (size > 0) {
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    step(byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16));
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

void TExactDistinct::Add(uint64_t AHash, THyperLogLog* AHandOver) {
  if (!FExact) return;
  const size_t mask = FSlots.size() - 1;
  size_t at = static_cast<size_t>(AHash) & mask;
  while (FSlots[at] != 0) {
    if (FSlots[at] == AHash) return;
    at = (at + 1) & mask;
  }
  if (FCount == FBound) {
    // One more than the bound: from here on the caller's estimate stands.
    if (AHandOver != nullptr) {
      for (uint64_t h : FSlots)
        if (h != 0) AHandOver->Add(h);
      AHandOver->Add(AHash);
    }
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
  const size_t counters = std::max<size_t>(ACounters, 1);
  FCounters.resize(counters);
  FLabels.resize(counters);
  FLongLabels.resize(counters);
  // Every bucket holds a counter: never more buckets than counters.
  FBuckets.resize(counters);
  FFreeBuckets.reserve(counters);
  size_t index = 1;
  while (index < counters * 4) index *= 2;
  FIndex.assign(index, TSlot{});
  Clear();
}

void TTopValues::Clear() {
  std::fill(FIndex.begin(), FIndex.end(), TSlot{});
  FFreeBuckets.clear();
  for (size_t b = FBuckets.size(); b-- > 0;) FFreeBuckets.push_back(static_cast<uint32_t>(b));
  FLeast = kNone;
  FUsed = 0;
  FExact = true;
}

size_t TTopValues::Find(uint64_t AHash) const {
  const size_t mask = FIndex.size() - 1;
  size_t at = static_cast<size_t>(AHash) & mask;
  const auto low = static_cast<uint32_t>(AHash);
  for (;; at = (at + 1) & mask) {
    const TSlot slot = FIndex[at];
    if (slot.Counter == 0) return at;
    if (slot.Hash == low && FCounters[slot.Counter - 1].Hash == AHash) return at;
  }
}

void TTopValues::EraseSlot(size_t ASlot) {
  // Backward-shift deletion: entries after the hole that probed past it move into it.
  const size_t mask = FIndex.size() - 1;
  size_t hole = ASlot;
  size_t at = (hole + 1) & mask;
  while (FIndex[at].Counter != 0) {
    const size_t home = static_cast<size_t>(FIndex[at].Hash) & mask;
    // The entry may move to the hole when its home is not cyclically in (hole, at].
    const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (!stays) {
      FIndex[hole] = FIndex[at];
      FCounters[FIndex[hole].Counter - 1].Slot = static_cast<uint32_t>(hole);
      hole = at;
    }
    at = (at + 1) & mask;
  }
  FIndex[hole] = TSlot{};
}

void TTopValues::SetLabel(uint32_t ACounter, std::string_view AValue) {
  TLabel& label = FLabels[ACounter];
  size_t n = AValue.size();
  label.Cut = n > kLabelBytes;
  if (label.Cut) {
    n = kLabelBytes;
    // Back to the start of a character.
    while (n > 0 && (static_cast<unsigned char>(AValue[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(n <= kShortLabel ? label.Bytes : FLongLabels[ACounter].Bytes, AValue.data(), n);
  label.Size = static_cast<uint8_t>(n);
}

uint32_t TTopValues::NewBucket(uint32_t AAfter, uint64_t ACount) {
  const uint32_t b = FFreeBuckets.back();
  FFreeBuckets.pop_back();
  TBucket& bucket = FBuckets[b];
  bucket.Count = ACount;
  bucket.Head = kNone;
  bucket.Prev = AAfter;
  bucket.Next = AAfter == kNone ? FLeast : FBuckets[AAfter].Next;
  if (bucket.Next != kNone) FBuckets[bucket.Next].Prev = b;
  if (AAfter == kNone) {
    FLeast = b;
  } else {
    FBuckets[AAfter].Next = b;
  }
  return b;
}

void TTopValues::Attach(uint32_t ACounter, uint32_t ABucket) {
  TCounter& c = FCounters[ACounter];
  TBucket& bucket = FBuckets[ABucket];
  c.Bucket = ABucket;
  c.Prev = kNone;
  c.Next = bucket.Head;
  if (bucket.Head != kNone) FCounters[bucket.Head].Prev = ACounter;
  bucket.Head = ACounter;
}

void TTopValues::Detach(uint32_t ACounter) {
  TCounter& c = FCounters[ACounter];
  const uint32_t b = c.Bucket;
  TBucket& bucket = FBuckets[b];
  if (c.Prev != kNone) {
    FCounters[c.Prev].Next = c.Next;
  } else {
    bucket.Head = c.Next;
  }
  if (c.Next != kNone) FCounters[c.Next].Prev = c.Prev;
  c.Bucket = kNone;
  if (bucket.Head != kNone) return;
  // Empty: out of the list of buckets.
  if (bucket.Prev != kNone) {
    FBuckets[bucket.Prev].Next = bucket.Next;
  } else {
    FLeast = bucket.Next;
  }
  if (bucket.Next != kNone) FBuckets[bucket.Next].Prev = bucket.Prev;
  FFreeBuckets.push_back(b);
}

void TTopValues::Increment(uint32_t ACounter) {
  const TCounter& c = FCounters[ACounter];
  const uint32_t b = c.Bucket;
  const uint64_t count = FBuckets[b].Count + 1;
  const uint32_t next = FBuckets[b].Next;
  if (next != kNone && FBuckets[next].Count == count) {
    Detach(ACounter);
    Attach(ACounter, next);
  } else if (c.Prev == kNone && c.Next == kNone) {
    // Alone in its bucket, and no bucket of the next count: the bucket itself counts up.
    FBuckets[b].Count = count;
  } else {
    const uint32_t to = NewBucket(b, count);
    Detach(ACounter);
    Attach(ACounter, to);
  }
}

void TTopValues::Add(uint64_t AHash, std::string_view AValue, uint64_t AOrder) {
  const size_t slot = Find(AHash);
  if (FIndex[slot].Counter != 0) {
    Increment(FIndex[slot].Counter - 1);
    return;
  }
  if (FUsed < FCounters.size()) {
    // A free counter, in the bucket of count 1 (the first bucket, when there is one).
    const auto k = static_cast<uint32_t>(FUsed++);
    TCounter& c = FCounters[k];
    c.Hash = AHash;
    c.Error = 0;
    c.First = AOrder;
    SetLabel(k, AValue);
    FIndex[slot] = {static_cast<uint32_t>(AHash), k + 1};
    c.Slot = static_cast<uint32_t>(slot);
    const uint32_t ones =
        FLeast != kNone && FBuckets[FLeast].Count == 1 ? FLeast : NewBucket(kNone, 1);
    Attach(k, ones);
    return;
  }
  // Every counter is taken: one of the least counted is given to the new value.
  FExact = false;
  const uint32_t k = FBuckets[FLeast].Head;
  TCounter& c = FCounters[k];
  EraseSlot(c.Slot);
  c.Hash = AHash;
  c.Error = FBuckets[FLeast].Count;
  c.First = AOrder;
  SetLabel(k, AValue);
  const size_t to = Find(AHash);
  FIndex[to] = {static_cast<uint32_t>(AHash), k + 1};
  c.Slot = static_cast<uint32_t>(to);
  Increment(k);
}

std::vector<TTopValues::TEntry> TTopValues::Sorted(size_t AMax) const {
  std::vector<uint32_t> order(FUsed);
  for (size_t i = 0; i < FUsed; ++i) order[i] = static_cast<uint32_t>(i);
  const auto countOf = [this](uint32_t k) { return FBuckets[FCounters[k].Bucket].Count; };
  const auto before = [&](uint32_t a, uint32_t b) {
    const uint64_t x = countOf(a), y = countOf(b);
    return x != y ? x > y : FCounters[a].First < FCounters[b].First;
  };
  const size_t n = std::min(AMax, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                    before);
  std::vector<TEntry> entries;
  entries.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t k = order[i];
    const TCounter& c = FCounters[k];
    const TLabel& label = FLabels[k];
    entries.push_back(
        {std::string(label.Size <= kShortLabel ? label.Bytes : FLongLabels[k].Bytes, label.Size),
         label.Cut, countOf(k), c.Error, c.First});
  }
  return entries;
}
