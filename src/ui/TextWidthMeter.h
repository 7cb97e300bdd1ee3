// TTextWidthMeter: text widths in pixels for sizing table columns over many lines. The sum
// of per-character advances (cached per character) serves as a cheap estimate; the exact
// width from the font is taken only for texts that may be wider than the caller's current
// maximum, which keeps a million lines down to a fraction of a second.
//
//   TTextWidthMeter meter(font());
//   int w = meter.WidthIfAbove(text, storedWidth);   // exact whenever it can exceed it
#pragma once

#include <cstdint>
#include <vector>

#include <QFontMetrics>

#include "rtl/Strings.h"

class TTextWidthMeter {
 public:
  explicit TTextWidthMeter(const QFont& AFont);

  // The exact width of AText.
  int Width(rtl::StringView AText) const;
  // The exact width when AText may be wider than AFloor; otherwise a value not above AFloor.
  int WidthIfAbove(rtl::StringView AText, int AFloor);
  // The width as a sum of character advances (texts with surrogates count as very wide).
  int Estimate(rtl::StringView AText);

 private:
  int Advance(char16_t c);

  QFontMetrics FMetrics;
  std::vector<int16_t> FAdvance;  // -1: not measured yet
};
