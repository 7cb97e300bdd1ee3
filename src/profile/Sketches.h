// Bounded summaries of a stream of values, the parts a column profile is made of: a 64-bit
// hash of a value's bytes, a HyperLogLog estimate of the distinct count, an exact distinct
// count up to a bound, and the most frequent values (Space-Saving). Each takes memory that
// does not grow with the number of values, so a column of 100,000,000 rows costs what one of
// 1,000 does.
//
//   const uint64_t h = HashValue(bytes);
//   hll.Add(h);  exact.Add(h);  top.Add(h, bytes, row);
//   hll.Estimate();  exact.Exact() ? exact.Count() : ...;  top.Sorted();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A 64-bit hash of a value's bytes whose bits are all usable (the top bits pick a
// HyperLogLog register, the rest give its rank). Never 0.
uint64_t HashValue(std::string_view AValue);

// HyperLogLog with 2^14 one-byte registers: a relative standard error of about 0.8%
// (1.04 / sqrt(16384)) at every cardinality, from 1 to far beyond 10^9.
class THyperLogLog {
 public:
  static constexpr int kPrecision = 14;
  static constexpr size_t kRegisters = size_t{1} << kPrecision;

  THyperLogLog();
  void Add(uint64_t AHash) {
    const size_t index = static_cast<size_t>(AHash >> (64 - kPrecision));
    const uint64_t rest = AHash << kPrecision;
    // Rank: leading zeros of the remaining 50 bits plus one, capped at 51.
    const uint8_t rank = rest == 0 ? static_cast<uint8_t>(64 - kPrecision + 1)
                                   : static_cast<uint8_t>(__builtin_clzll(rest) + 1);
    if (rank > FRegisters[index]) FRegisters[index] = rank;
  }
  // Asks for the register AHash updates to be brought near (values of several columns are
  // hashed before any is added, so their memory is fetched at once).
  void Prefetch(uint64_t AHash) const {
    __builtin_prefetch(FRegisters.data() + (AHash >> (64 - kPrecision)));
  }
  // The estimated number of distinct hashes added.
  double Estimate() const;
  void Clear();

 private:
  std::vector<uint8_t> FRegisters;
};

// The exact number of distinct hashes while it stays at most ABound; beyond, Exact() turns
// false and the set is freed (the caller then reads an estimate). Grows by doubling, so a
// column of few values takes little.
class TExactDistinct {
 public:
  explicit TExactDistinct(size_t ABound) : FBound(ABound) { Clear(); }
  // AHandOver, when given, receives every distinct hash when the set overflows: an estimate
  // fed only from then on ends as if it had been fed every value (it depends on the set of
  // hashes alone), and no value pays for both while the count is exact.
  void Add(uint64_t AHash, THyperLogLog* AHandOver = nullptr);
  void Prefetch(uint64_t AHash) const {
    if (FExact) __builtin_prefetch(FSlots.data() + (AHash & (FSlots.size() - 1)));
  }
  bool Exact() const { return FExact; }
  uint64_t Count() const { return FCount; }
  void Clear();

 private:
  void Grow();

  size_t FBound;
  bool FExact = true;
  uint64_t FCount = 0;
  std::vector<uint64_t> FSlots;  // open addressing, 0 = empty
};

// The most frequent values by the Space-Saving algorithm with a fixed number of counters.
// While no more distinct values arrive than there are counters, every count is exact. After
// that a new value takes over the counter of the least counted one and inherits its count as
// its possible overcount (Error): a count is then an upper bound and Count - Error a lower
// bound of the true frequency, and any value seen more than rows / counters times is sure to
// be held.
//
// The counters hang in a stream summary: one bucket per count held, in a list ordered by
// count, each with the list of its counters. Counting a value moves its counter to the next
// bucket and the least counted counter is the head of the first bucket, so every value costs
// the same few steps however many counters there are, and nothing is allocated after the
// start.
class TTopValues {
 public:
  // Bytes of a value kept to show it (longer values are cut at a character boundary).
  static constexpr size_t kLabelBytes = 96;

  struct TEntry {
    std::string Label;   // the value's text, cut to kLabelBytes
    bool Cut = false;    // the value was longer than its label
    uint64_t Count = 0;  // upper bound (exact while Exact())
    uint64_t Error = 0;  // Count - Error <= true count <= Count
    uint64_t First = 0;  // when the counter took this value (orders equal counts)
  };

  explicit TTopValues(size_t ACounters);
  // AOrder: a number that grows with every value (the row), which orders equal counts.
  void Add(uint64_t AHash, std::string_view AValue, uint64_t AOrder);
  // Asks for what adding AHash reads to be brought near: its place in the index and, once
  // every counter is taken, the counter a new value would take over.
  void Prefetch(uint64_t AHash) const {
    __builtin_prefetch(FIndex.data() + (AHash & (FIndex.size() - 1)));
    if (FUsed == FCounters.size() && FLeast != kNone) {
      const TCounter& next = FCounters[FBuckets[FLeast].Head];
      __builtin_prefetch(FIndex.data() + next.Slot, 1);
      __builtin_prefetch(&FLabels[FBuckets[FLeast].Head], 1);
    }
  }
  // True while every value seen has had its own counter: the counts are exact.
  bool Exact() const { return FExact; }
  // The held values, most frequent first; equal counts in the order they were first held.
  std::vector<TEntry> Sorted(size_t AMax) const;
  void Clear();

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // What is read on every value, apart from the labels, which are written only when a
  // counter takes a value.
  struct TCounter {
    uint64_t Hash = 0;
    uint64_t Error = 0;
    uint64_t First = 0;
    uint32_t Bucket = kNone;
    uint32_t Prev = kNone, Next = kNone;  // the bucket's other counters
    uint32_t Slot = 0;                    // where FIndex holds it
  };
  struct TBucket {
    uint64_t Count = 0;
    uint32_t Head = kNone;                // its counters
    uint32_t Prev = kNone, Next = kNone;  // the buckets of smaller and larger counts
  };
  // A label: values up to kShortLabel bytes (most) fit in half a cache line of their own;
  // longer ones keep their bytes in a place of FLongLabels, touched only by them.
  static constexpr size_t kShortLabel = 30;
  struct alignas(32) TLabel {
    uint8_t Size = 0;  // bytes kept, up to kLabelBytes
    bool Cut = false;
    char Bytes[kShortLabel];
  };
  struct TLongLabel {
    char Bytes[kLabelBytes];
  };
  static_assert(kLabelBytes <= UINT8_MAX, "a label's size is kept in a byte");
  void SetLabel(uint32_t ACounter, std::string_view AValue);
  // One more of the counter's value: it moves to the bucket of the next count.
  void Increment(uint32_t ACounter);
  // A bucket of ACount placed after ABucket (kNone: first), with no counters yet.
  uint32_t NewBucket(uint32_t AAfter, uint64_t ACount);
  void Attach(uint32_t ACounter, uint32_t ABucket);
  // Takes the counter out of its bucket; a bucket left empty is freed.
  void Detach(uint32_t ACounter);
  size_t Find(uint64_t AHash) const;  // slot in FIndex, or the empty slot where it would go
  void EraseSlot(size_t ASlot);
  // A slot of the index: the low half of the hash beside its counter, so a probe reads one
  // place of a table small enough to stay in cache; the counter's whole hash settles a match.
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Counter = 0;  // counter + 1 (0 = empty)
  };

  std::vector<TCounter> FCounters;
  std::vector<TLabel> FLabels;
  std::vector<TLongLabel> FLongLabels;
  std::vector<TBucket> FBuckets;
  std::vector<uint32_t> FFreeBuckets;
  uint32_t FLeast = kNone;    // the bucket of the smallest count
  std::vector<TSlot> FIndex;  // hash -> counter, linear probing, at most a quarter full
  size_t FUsed = 0;
  bool FExact = true;
};
