/*
 * Turns the 0-based results of the rtl scans into the 1-based positions the generator uses, with 0
 * meaning not found.
 */
#include "generator/TextSearch.h"

#include <algorithm>

#include "rtl/AsciiText.h"

int PosTextEx(rtl::StringView SubStr, rtl::StringView S, int Offset, int Limit) {
  if (Offset <= 0) return 0;
  const int64_t len = std::min<int64_t>(static_cast<int64_t>(S.size()), Limit);
  if (len <= 0 || Offset > len + 1) return 0;
  const size_t at = rtl::FindAsciiText(SubStr, S.substr(0, static_cast<size_t>(len)),
                                       static_cast<size_t>(Offset - 1));
  // For "ab" in "xxAByy" from 1, the scan finds index 2, which is returned as 3.
  return at == rtl::StringView::npos ? 0 : static_cast<int>(at + 1);
}

int CharPos(char16_t C, rtl::StringView S) {
  const size_t i = S.find(C);
  return i == rtl::StringView::npos ? 0 : static_cast<int>(i + 1);
}
