#include "ui/TextWidthMeter.h"

#include "ui/QtText.h"

namespace {
// Kerning and shaping can make a text slightly wider than the sum of its characters; an
// estimate within this margin of the floor is measured exactly.
constexpr int kSlack = 6;
constexpr int kSurrogateWidth = 1 << 20;
}  // namespace

TTextWidthMeter::TTextWidthMeter(const QFont& AFont) : FMetrics(AFont), FAdvance(0x10000, -1) {}

int TTextWidthMeter::Width(rtl::StringView AText) const {
  return FMetrics.horizontalAdvance(QS(AText));
}

int TTextWidthMeter::Advance(char16_t c) {
  int16_t& a = FAdvance[c];
  if (a < 0) a = static_cast<int16_t>(FMetrics.horizontalAdvance(QChar(c)));
  return a;
}

int TTextWidthMeter::Estimate(rtl::StringView AText) {
  int sum = 0;
  for (char16_t c : AText) {
    if (rtl::IsHighSurrogate(c) || rtl::IsLowSurrogate(c)) return kSurrogateWidth;
    sum += Advance(c);
  }
  return sum;
}

int TTextWidthMeter::WidthIfAbove(rtl::StringView AText, int AFloor) {
  const int estimate = Estimate(AText);
  if (estimate + kSlack <= AFloor) return estimate;
  return Width(AText);
}
