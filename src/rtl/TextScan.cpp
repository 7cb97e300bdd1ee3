/*
 * Holds the out-of-line parts of the UTF-16 scans: a search for one unit, a copy of leading ASCII
 * units to bytes, and a search that ignores ASCII case. Each SSE2 loop takes eight units per step
 * and leaves the rest to a scalar loop, which does all the work when SSE2 is absent.
 */
#include "rtl/TextScan.h"

#include "rtl/AsciiText.h"

namespace rtl {

size_t FindUnitWide(StringView s, char16_t c, size_t from) noexcept {
  const size_t n = s.size();
  const char16_t* p = s.data();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
    // The byte mask has two bits per unit, so a match at unit 3 sets bits 6 and 7, and ctz 6 / 2
    // gives 3.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == c) return i;
  return StringView::npos;
}

size_t CopyAsciiRun(const char16_t* src, size_t count, char* dest) noexcept {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Masking with 0xFF80 leaves zero only for units below 0x80; any other unit ends the vector
    // loop, and the scalar loop then finds where the run ends within those eight units.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < count && src[i] < 0x80; ++i) dest[i] = static_cast<char>(src[i]);
  return i;
}

size_t FindAsciiText(StringView needle, StringView s, size_t from) noexcept {
  // A start past the end finds nothing, while an empty needle matches at from, even at s.size().
  if (from > s.size()) return StringView::npos;
  if (needle.empty()) return from;
  if (s.size() - from < needle.size()) return StringView::npos;
  const size_t lastStart = s.size() - needle.size();
  const char16_t first = needle[0];
  if (AsciiUpper(first) == first && AsciiLower(first) == first) {
    // A first unit that case does not touch (such as the % of tags) is found by the fast
    // exact search; only its hits are compared in full.
    for (size_t at = FindUnit(s, first, from); at != StringView::npos && at <= lastStart;
         at = FindUnit(s, first, at + 1)) {
      if (AsciiTextAt(s, at, needle)) return at;
    }
    return StringView::npos;
  }
  const char16_t upper = AsciiUpper(first);
  // For a letter, each position is compared after upper-casing both sides.
  for (size_t at = from; at <= lastStart; ++at)
    if (AsciiUpper(s[at]) == upper && AsciiTextAt(s, at, needle)) return at;
  return StringView::npos;
}

}  // namespace rtl
