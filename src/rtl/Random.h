// The random source: one generator (xoshiro256**) per thread. A generation run takes one
// seed (from the clock, or given) and seeds each block of rows from (seed, block number)
// with SeedStream, so the rows depend on the seed alone, never on which thread made them.
// RandSeed makes the calling thread's draws repeat exactly. Random(n) is uniform and
// unbiased.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

namespace detail {
// The generator's four words, one set per thread.
// Each thread draws from its own state, so threads never share or race on it. Constant
// initialised (constinit), so other files reach it directly rather than through a call.
extern thread_local constinit uint64_t gRandom[4];

inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// One step of xoshiro256** over a state held anywhere (the thread's words, or locals the
// compiler keeps in registers): its output, and the state moved on.
inline uint64_t Step(uint64_t& s0, uint64_t& s1, uint64_t& s2, uint64_t& s3) {
  const uint64_t result = Rotl(s1 * 5, 7) * 9;
  const uint64_t t = s1 << 17;
  s2 ^= s0;
  s3 ^= s1;
  s1 ^= s2;
  s0 ^= s3;
  s2 ^= t;
  s3 = Rotl(s3, 45);
  return result;
}

inline uint64_t NextRandom64() { return Step(gRandom[0], gRandom[1], gRandom[2], gRandom[3]); }
}  // namespace detail

// The calling thread's generator as it stands: saved around a draw of other rows made in the
// middle of a row, so the row's own draws go on unchanged.
struct TRandomState {
  uint64_t words[4];
};
inline TRandomState SaveRandom() {
  return TRandomState{
      {detail::gRandom[0], detail::gRandom[1], detail::gRandom[2], detail::gRandom[3]}};
}
inline void RestoreRandom(const TRandomState& AState) {
  for (int i = 0; i < 4; ++i) detail::gRandom[i] = AState.words[i];
}

// Seeds the calling thread's generator with a fixed number: the same seed gives the same
// draws.
void RandSeed(uint64_t seed);
// Seeds the calling thread's generator for stream `stream` of `seed`: distinct streams of
// one seed are independent sequences (a block of rows is one stream).
void SeedStream(uint64_t seed, uint64_t stream);
// A seed from the clock (and the address space), for runs without a given seed.
uint64_t ClockSeed();
// Seeds the calling thread's generator from the clock.
void Randomize();

// A uniform integer in 0..n-1; 0 when n is 0 (the empty range).
inline uint32_t Random(uint32_t n) {
  // Lemire's multiply-and-reject: unbiased, one multiplication in the common case.
  uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(detail::NextRandom64() >> 32)) * n;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < n) {
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;
    while (low < threshold) {
      m = static_cast<uint64_t>(static_cast<uint32_t>(detail::NextRandom64() >> 32)) * n;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

// Several small uniform draws from one 64-bit draw. A number v uniform in 0..range-1 is drawn
// exactly (Lemire's multiply-and-reject), range being lead * n^k for the largest k with range
// <= 2^32; its mixed-radix digits (one in 0..lead-1, then k in 0..n-1) are independent and
// each exactly uniform. They are read most significant first from the fraction v * scale /
// 2^64, one multiplication each (TakeDigit): with range <= 2^32 the rounding of scale never
// reaches a digit.
struct TDigitDraw {
  uint64_t range = 1;
  uint64_t scale = 0;    // ceil(2^64 / range)
  uint64_t reject = 0;   // 2^64 mod range: a product whose low word is below it is drawn again
  uint32_t perDraw = 0;  // k, the digits of n per draw after the lead
  // lead >= 1, n >= 2 (n = 0 or 1: no digits of n). lead * n^k must stay <= 2^32; a lead
  // above 2^32 is not allowed.
  static TDigitDraw For(uint64_t lead, uint64_t n) {
    TDigitDraw d;
    d.range = lead;
    if (n >= 2)
      while (d.range * n <= (uint64_t{1} << 32)) {
        d.range *= n;
        ++d.perDraw;
      }
    d.scale = d.range == 1 ? 0 : (~uint64_t{0}) / d.range + 1;
    d.reject = (0 - d.range) % d.range;
    return d;
  }
  // The fraction of a drawn v in 0..range-1.
  uint64_t Fraction(uint64_t v) const { return v * scale; }
};

// The next digit of radix `radix` from a fraction TLocalRandom::Digits made.
inline uint32_t TakeDigit(uint64_t& fraction, uint32_t radix) {
  const __uint128_t p = static_cast<__uint128_t>(fraction) * radix;
  fraction = static_cast<uint64_t>(p);
  return static_cast<uint32_t>(p >> 64);
}

// The calling thread's generator held in locals for a run of draws (kept in registers), the
// same sequence as the thread's own; Save writes it back.
class TLocalRandom {
 public:
  TLocalRandom()
      : s0(detail::gRandom[0]),
        s1(detail::gRandom[1]),
        s2(detail::gRandom[2]),
        s3(detail::gRandom[3]) {}
  void Save() const {
    detail::gRandom[0] = s0;
    detail::gRandom[1] = s1;
    detail::gRandom[2] = s2;
    detail::gRandom[3] = s3;
  }
  uint64_t Next() { return detail::Step(s0, s1, s2, s3); }
  // As Random(n): uniform in 0..n-1, 0 when n is 0.
  uint32_t Below(uint32_t n) {
    uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(Next() >> 32)) * n;
    if (static_cast<uint32_t>(m) < n) [[unlikely]] {
      const uint32_t threshold = static_cast<uint32_t>(-n) % n;
      while (static_cast<uint32_t>(m) < threshold)
        m = static_cast<uint64_t>(static_cast<uint32_t>(Next() >> 32)) * n;
    }
    return static_cast<uint32_t>(m >> 32);
  }
  // A fraction whose digits (TakeDigit) are one draw of d: the lead's digit first, then
  // d.perDraw digits of n.
  uint64_t Digits(const TDigitDraw& d) {
    for (;;) {
      const __uint128_t m = static_cast<__uint128_t>(Next()) * d.range;
      if (static_cast<uint64_t>(m) >= d.reject) [[likely]]
        return d.Fraction(static_cast<uint64_t>(m >> 64));
    }
  }

 private:
  uint64_t s0, s1, s2, s3;
};

// A uniform integer in 0..n-1 for 64-bit ranges; 0 when n is 0.
inline uint64_t Random64(uint64_t n) {
  if (n == 0) return 0;
  __uint128_t m = static_cast<__uint128_t>(detail::NextRandom64()) * n;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < n) {
    const uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      m = static_cast<__uint128_t>(detail::NextRandom64()) * n;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

// A uniform number in [0, 1) with 53 random bits.
inline double RandomUnit() { return static_cast<double>(detail::NextRandom64() >> 11) * 0x1.0p-53; }

// Random(n) for a signed count: 0 when n is 0 or negative.
inline int32_t RandomInt(int32_t n) {
  return n <= 0 ? 0 : static_cast<int32_t>(Random(static_cast<uint32_t>(n)));
}
inline int64_t RandomInt64(int64_t n) {
  return n <= 0 ? 0 : static_cast<int64_t>(Random64(static_cast<uint64_t>(n)));
}

}  // namespace rtl
