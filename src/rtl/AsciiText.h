// Text compared and searched ignoring the case of the ASCII letters a..z only, as tag names,
// list names, settings keys and date formats are: other letters keep their case, so the
// result never depends on the locale.
//
//   rtl::SameAsciiText(u"%%row%%", u"%%ROW%%");        // true
//   rtl::FindAsciiText(u"%%DATE", u"x%%date:1,2%%");    // 1
#pragma once

#include <cstddef>

#include "rtl/Strings.h"

namespace rtl {

constexpr char16_t AsciiUpper(char16_t c) noexcept {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

constexpr char16_t AsciiLower(char16_t c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Whether `word` stands in `s` at `pos` (and `s` is long enough to hold it there).
constexpr bool AsciiTextAt(StringView s, size_t pos, StringView word) noexcept {
  if (pos > s.size() || s.size() - pos < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (AsciiUpper(s[pos + k]) != AsciiUpper(word[k])) return false;
  return true;
}

constexpr bool SameAsciiText(StringView a, StringView b) noexcept {
  return a.size() == b.size() && AsciiTextAt(a, 0, b);
}

// Index of the first `needle` in `s` at or after `from`, or npos. An empty needle is found
// at `from` when `from` <= the length of `s`.
size_t FindAsciiText(StringView needle, StringView s, size_t from = 0) noexcept;

}  // namespace rtl
