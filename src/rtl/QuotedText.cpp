/*
 * Writes a 1-based substring either plainly or wrapped in quotes, appending to a caller's buffer.
 * QuoteSubStr is a wrapper that appends to a fresh string. Quoting counts the characters to escape
 * first, reserves once, and copies the substring whole when nothing needs escaping.
 */
#include "rtl/QuotedText.h"

#include <algorithm>
#include <cstdint>

namespace rtl {

void AppendQuotedSubStr(String& out, StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape,
                        int Index, int Count) {
  const int64_t len = static_cast<int64_t>(S.size());
  if (Quote == 0) {
    // Here an Index below 1 is moved to 1 with Count unchanged, so Index 0 with Count 2 takes the
    // first two characters.
    const int64_t start = Index < 1 ? 1 : Index;
    if (start > len || Count <= 0) return;
    const int64_t n = std::min<int64_t>(Count, len - start + 1);
    out.append(S.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n)));
    return;
  }
  const int64_t n = std::min<int64_t>(Count, len - static_cast<int64_t>(Index) + 1);
  // In the quoted path an Index below 1 counts as empty rather than being moved.
  if (Index < 1 || n < 1) {
    if (QuoteEmpty) out.append(2, Quote);
    return;
  }
  const StringView sub = S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(n));
  // First pass counts the escapes so the output grows once.
  size_t k = 0;
  if (Escape != 0) {
    // When Quote and Escape are the same character each occurrence is counted once: u"a\"b" gives
    // k = 1 and the output "a""b" in quotes.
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

String QuoteSubStr(StringView S, bool QuoteEmpty, char16_t Quote, char16_t Escape, int Index,
                   int Count) {
  String result;
  AppendQuotedSubStr(result, S, QuoteEmpty, Quote, Escape, Index, Count);
  return result;
}

}  // namespace rtl
