// Small text helpers shared by the generator, the delimited line parser and the stored
// column sets: a search that ignores the case of ASCII letters, an emptiness test, a
// character search and quoting of a substring. All are pure functions; positions are 1-based.
//
//   PosTextEx(u"ab", u"xxAByy");                       // 3
//   QuoteSubStr(u"a\"b", true, u'"', u'"', 1, 3);      // "a""b" in quotes
#pragma once

#include <cstdint>

#include "rtl/Strings.h"

// Position of SubStr in S at or after Offset, ignoring the case of a..z only; 0 when absent.
// Only the first min(length(S), Limit) characters are searched. An empty SubStr is found at
// Offset when Offset <= that length + 1. Offset <= 0 or an empty search range gives 0.
int PosTextEx(rtl::StringView SubStr, rtl::StringView S, int Offset = 1,
              int Limit = 2147483647);

// True exactly when S has no characters (blanks do not count as empty).
inline bool IsEmptyStr(rtl::StringView S) { return S.empty(); }

// Position of the first C in S (exact comparison), or 0.
int CharPos(char16_t C, rtl::StringView S);

// S[Index..Index+Count-1] (cut at the end of S) enclosed in Quote, with Escape put before
// every Quote and every Escape inside. A Quote of 0 returns the plain substring; an Escape
// of 0 escapes nothing. An empty substring gives two quotes when QuoteEmpty, else nothing.
rtl::String QuoteSubStr(rtl::StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape,
                        int Index, int Count);
// The same, appended to `out` (for callers that reuse one buffer per line).
void AppendQuotedSubStr(rtl::String& out, rtl::StringView S, bool QuoteEmpty, char16_t Quote,
                        char16_t Escape, int Index, int Count);

// The case-folding table used by PosTextEx: a..z map to A..Z, every other unit to itself.
char16_t UpCaseAscii(char16_t c);

// The search of FindUnit for longer texts, eight units per step.
size_t FindUnitWide(rtl::StringView S, char16_t C, size_t From);

// 0-based index of the first C in S at or after From (exact comparison), or npos. The row
// loop looks for quotes and tag marks in every value; most values are short, and for them
// an inline loop beats a call.
inline size_t FindUnit(rtl::StringView S, char16_t C, size_t From = 0) {
  if (From < S.size() && S.size() - From >= 16) return FindUnitWide(S, C, From);
  for (size_t i = From; i < S.size(); ++i)
    if (S[i] == C) return i;
  return rtl::StringView::npos;
}

// Equal texts, compared eight bytes at a time (the character-wise comparison of the
// standard string is several times slower on short texts checked every row).
inline bool SameUnits(rtl::StringView A, rtl::StringView B) {
  const size_t n = A.size();
  if (n != B.size()) return false;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t a, b;
    __builtin_memcpy(&a, A.data() + i, sizeof a);
    __builtin_memcpy(&b, B.data() + i, sizeof b);
    if (a != b) return false;
  }
  for (; i < n; ++i)
    if (A[i] != B[i]) return false;
  return true;
}
