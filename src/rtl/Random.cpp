#include "rtl/Random.h"

#include <chrono>
#include <cstdint>

namespace rtl {

namespace detail {
// Seeded at start so that a draw before the first Randomize is still random-looking.
thread_local constinit uint64_t gRandom[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull,
                                              0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};
}  // namespace detail

namespace {
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void RandSeed(uint64_t seed) {
  // SplitMix64 spreads any seed (0 included) over the full state, as the generator's
  // authors recommend.
  for (auto& word : detail::gRandom) word = SplitMix64(seed);
}

void SeedStream(uint64_t seed, uint64_t stream) {
  // The stream number is mixed before it meets the seed, so neighbouring blocks of one
  // seed and neighbouring seeds start far apart.
  uint64_t x = stream;
  const uint64_t mixedStream = SplitMix64(x);
  RandSeed(seed ^ mixedStream);
}

uint64_t ClockSeed() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  uint64_t x = static_cast<uint64_t>(now) ^ reinterpret_cast<uintptr_t>(&x);
  return SplitMix64(x);
}

void Randomize() { RandSeed(ClockSeed()); }

}  // namespace rtl
