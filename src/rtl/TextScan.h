// Scans over UTF-16 text that the row loop, the line writer and the row formats run on every
// value: a unit search, an equality test and the copy of plain ASCII runs to bytes, each
// eight units per step where SSE2 is there. Generated text is nearly all ASCII and most
// values are short, so the short cases stay inline.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/Strings.h"

namespace rtl {

// The search of FindUnit for longer texts, eight units per step.
size_t FindUnitWide(StringView s, char16_t c, size_t from) noexcept;

// Index of the first `c` in `s` at or after `from` (exact comparison), or npos.
inline size_t FindUnit(StringView s, char16_t c, size_t from = 0) noexcept {
  if (from < s.size() && s.size() - from >= 16) return FindUnitWide(s, c, from);
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == c) return i;
  return StringView::npos;
}

// Equal texts, compared four units at a time (the standard string's character-wise
// comparison is several times slower on the short texts compared every row).
inline bool SameUnits(StringView a, StringView b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t x, y;
    __builtin_memcpy(&x, a.data() + i, sizeof x);
    __builtin_memcpy(&y, b.data() + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Copies the leading ASCII units of `src` (at most `count`) to `dest` as bytes; returns how
// many it copied.
size_t CopyAsciiRun(const char16_t* src, size_t count, char* dest) noexcept;

// Eight units at a time: whether each is ASCII and none of up to three stop units (a quote,
// a NUL, a backslash: what an output has to write another way). 0xFFFF marks an unused stop;
// it is not ASCII, so it never matches a unit that counts.
class TPlainUnits {
 public:
  explicit TPlainUnits(char16_t stop1, char16_t stop2 = 0xFFFF, char16_t stop3 = 0xFFFF) noexcept
      : FStops{stop1, stop2, stop3} {
#if defined(__SSE2__)
    FHigh = _mm_set1_epi16(static_cast<short>(0xFF80));
    FZero = _mm_setzero_si128();
    FStop1 = _mm_set1_epi16(static_cast<short>(stop1));
    FStop2 = _mm_set1_epi16(static_cast<short>(stop2));
    FStop3 = _mm_set1_epi16(static_cast<short>(stop3));
#endif
  }

  // Whether the unit is ASCII and no stop.
  bool Plain(char16_t c) const noexcept {
    return c < 0x80 && c != FStops[0] && c != FStops[1] && c != FStops[2];
  }

#if defined(__SSE2__)
  bool Plain8(__m128i u) const noexcept {
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, FHigh), FZero);
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(u, FStop1), _mm_cmpeq_epi16(u, FStop2)),
                     _mm_cmpeq_epi16(u, FStop3));
    return _mm_movemask_epi8(_mm_andnot_si128(stop, ascii)) == 0xFFFF;
  }
  static __m128i Load8(const char16_t* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // The eight units as eight bytes (they are ASCII).
  static void Store8(char* d, __m128i u) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(u, u));
  }
#endif

 private:
  char16_t FStops[3];
#if defined(__SSE2__)
  __m128i FHigh, FZero, FStop1, FStop2, FStop3;
#endif
};

}  // namespace rtl
