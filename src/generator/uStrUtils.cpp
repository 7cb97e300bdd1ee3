/*
 * Implements the helpers declared in uStrUtils.h. A table built at compile time folds a..z to A..Z
 * for PosTextEx and UpCaseAscii. FindUnitWide scans eight UTF-16 units per step with SSE2 when the
 * build has it, and one unit at a time otherwise. PosTextEx uses the exact FindUnit search when
 * the first searched unit has no case, and otherwise scans comparing folded units. QuoteSubStr
 * wraps AppendQuotedSubStr into a new string.
 */
#include "generator/uStrUtils.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Built at compile time, so it is ready before any code runs and is read-only afterwards.
constexpr std::array<char16_t, 65536> MakeUpperTable() {
  std::array<char16_t, 65536> t{};
  for (uint32_t c = 0; c < 65536; ++c) {
    // Clearing bit 0x20 turns a..z into A..Z ('a' 0x61 becomes 'A' 0x41); every other unit keeps
    // its value, non-ASCII letters included.
    t[c] = static_cast<char16_t>((c >= u'a' && c <= u'z') ? (c & ~0x20u) : c);
  }
  return t;
}

constinit const std::array<char16_t, 65536> kUpperTable = MakeUpperTable();

}  // namespace

char16_t UpCaseAscii(char16_t c) { return kUpperTable[c]; }

size_t FindUnitWide(rtl::StringView S, char16_t C, size_t From) {
  const size_t n = S.size();
  const char16_t* s = S.data();
  size_t i = From;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi16(static_cast<short>(C));
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Each matching 16-bit unit sets two adjacent mask bits, so the lowest set bit divided by two
    // is the unit's offset: a hit in unit 3 sets bits 6 and 7, ctz gives 6, and the result is i +
    // 3.
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  // The remaining fewer than eight units, or all of them without SSE2, are checked one by one; a
  // From at or past the end returns npos.
  for (; i < n; ++i)
    if (s[i] == C) return i;
  return rtl::StringView::npos;
}

int PosTextEx(rtl::StringView SubStr, rtl::StringView S, int Offset, int Limit) {
  if (Offset <= 0) return 0;
  const int64_t len = std::min<int64_t>(static_cast<int64_t>(S.size()), Limit);
  if (len <= 0) return 0;
  const int64_t subLen = static_cast<int64_t>(SubStr.size());
  if (subLen == 0) return Offset <= len + 1 ? Offset : 0;
  const char16_t* s = S.data();
  const char16_t* sub = SubStr.data();
  const char16_t first = kUpperTable[sub[0]];
  // An uppercase first letter must take the folded scan too, since an 'a' in S folds to it: SubStr
  // "Ab" in "xab" is found at 2.
  if (first == sub[0] && !(first >= u'A' && first <= u'Z')) {
    // A first character that case does not touch (such as the % of tags) is found by the
    // fast exact search; only its hits are compared in full.
    const rtl::StringView range = S.substr(0, static_cast<size_t>(len));
    for (size_t at = FindUnit(range, first, static_cast<size_t>(Offset - 1));
         at != rtl::StringView::npos && static_cast<int64_t>(at) + subLen <= len;
         at = FindUnit(range, first, at + 1)) {
      int64_t i = 1;
      while (i < subLen && kUpperTable[s[at + i]] == kUpperTable[sub[i]]) ++i;
      if (i == subLen) return static_cast<int>(at + 1);
    }
    return 0;
  }
  // p is 1-based; the occurrence must end at or before len.
  for (int64_t p = Offset; p + subLen - 1 <= len; ++p) {
    // For "ab" in "xxAByy" the first unit folds to 'A'; p 1 and 2 fail, and at p 3 both 'A' and
    // 'B' match, so 3 is returned.
    if (kUpperTable[s[p - 1]] != first) continue;
    int64_t i = 1;
    while (i < subLen && kUpperTable[s[p - 1 + i]] == kUpperTable[sub[i]]) ++i;
    if (i == subLen) return static_cast<int>(p);
  }
  return 0;
}

int CharPos(char16_t C, rtl::StringView S) {
  const size_t i = S.find(C);
  return i == rtl::StringView::npos ? 0 : static_cast<int>(i + 1);
}

void AppendQuotedSubStr(rtl::String& out, rtl::StringView S, bool QuoteEmpty, char16_t Quote,
                        char16_t Escape, int Index, int Count) {
  const int64_t len = static_cast<int64_t>(S.size());
  if (Quote == 0) {
    // Without quoting, an Index below 1 is treated as 1, and an empty result appends nothing
    // whatever QuoteEmpty says.
    const int64_t start = Index < 1 ? 1 : Index;
    if (start > len || Count <= 0) return;
    const int64_t n = std::min<int64_t>(Count, len - start + 1);
    out.append(S.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
    return;
  }
  const int64_t n = std::min<int64_t>(Count, len - static_cast<int64_t>(Index) + 1);
  // With quoting, an Index below 1 is not moved to 1 but gives the empty result, as does an Index
  // past the end, where n is at most 0.
  if (Index < 1 || n < 1) {
    if (QuoteEmpty) out.append(2, Quote);
    return;
  }
  const rtl::StringView sub = S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(n));
  // First pass counts the escapes so the output grows once.
  size_t k = 0;
  if (Escape != 0) {
    // For a"b with Quote and Escape both '"', k is 1, and the loop below writes a""b between the
    // quotes.
    for (char16_t c : sub) k += (c == Quote || c == Escape) ? 1 : 0;
  }
  out.reserve(out.size() + sub.size() + k + 2);
  out.push_back(Quote);
  if (k == 0) {
    out.append(sub);
  } else {
    for (char16_t c : sub) {
      if (c == Quote || c == Escape) out.push_back(Escape);
      out.push_back(c);
    }
  }
  out.push_back(Quote);
}

rtl::String QuoteSubStr(rtl::StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape,
                        int Index, int Count) {
  rtl::String result;
  AppendQuotedSubStr(result, S, QuoteEmpty, Quote, Escape, Index, Count);
  return result;
}
