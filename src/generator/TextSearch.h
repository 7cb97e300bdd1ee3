// Text helpers of the generator: a search that ignores the case of ASCII letters, an
// emptiness test and a character search, with 1-based positions. The scans under them live
// in rtl/AsciiText.h and rtl/TextScan.h.
//
//   PosTextEx(u"ab", u"xxAByy");                       // 3
#pragma once

#include <cstdint>

#include "rtl/Strings.h"

// Position of SubStr in S at or after Offset, ignoring the case of a..z only; 0 when absent.
// Only the first min(length(S), Limit) characters are searched. An empty SubStr is found at
// Offset when Offset <= that length + 1. Offset <= 0 or an empty search range gives 0.
int PosTextEx(rtl::StringView SubStr, rtl::StringView S, int Offset = 1, int Limit = 2147483647);

// True exactly when S has no characters (blanks do not count as empty).
inline bool IsEmptyStr(rtl::StringView S) { return S.empty(); }

// Position of the first C in S (exact comparison), or 0.
int CharPos(char16_t C, rtl::StringView S);
