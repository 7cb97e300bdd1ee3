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

// 0-based index of the first C in S at or after From (exact comparison), or npos. Eight
// units per step: the row loop looks for quotes and tag marks in every value.
size_t FindUnit(rtl::StringView S, char16_t C, size_t From = 0);
