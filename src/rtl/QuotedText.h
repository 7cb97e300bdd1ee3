// A substring put in quotes with its quote and escape characters escaped: how the delimited
// line parser writes a column back and how the line writer quotes a value.
//
//   rtl::QuoteSubStr(u"a\"b", true, u'"', u'"', 1, 3);   // "a""b" in quotes
#pragma once

#include "rtl/Strings.h"

namespace rtl {

// S[Index..Index+Count-1] (1-based; cut at the end of S) enclosed in Quote, with Escape put
// before every Quote and every Escape inside. A Quote of 0 returns the plain substring; an
// Escape of 0 escapes nothing. An empty substring gives two quotes when QuoteEmpty, else
// nothing.
String QuoteSubStr(StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape, int Index,
                   int Count);
// The same, appended to `out` (for callers that reuse one buffer per line).
void AppendQuotedSubStr(String& out, StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape,
                        int Index, int Count);

}  // namespace rtl
