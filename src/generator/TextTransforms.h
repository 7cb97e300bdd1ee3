// Text transforms written after the name of a column reference or a list: lower case, upper
// case and ASCII folding of the value, in the order written ("%%=name:ascii:lower%%",
// "%%LIST:cities:upper%%"). Each works on the value where it already lies in the output, so
// a row allocates nothing for it beyond the value's own growth.
//
//   TTextTransforms t;
//   const rtl::StringView name = SplitTextTransforms(u"city:upper", isColumn, t);  // "city"
//   const size_t at = out.size();
//   out += u"Zürich";
//   ApplyTextTransforms(t, out, at);                                              // "ZÜRICH"
//
// Case: Unicode's simple case mappings of every character of the Basic Multilingual Plane
// (Latin, Greek, Cyrillic, Armenian, Georgian, ...), one character at a time: the length never
// changes (ß stays ß in upper case, a final sigma is σ). ASCII: each Latin letter with an
// ASCII spelling becomes it (é e, ß ss, Ø O, Æ AE, Ł L, ﬁ fi, full-width letters), ASCII
// stays, and every other character is dropped (other scripts, signs, combining accents, a
// character outside the Basic Multilingual Plane), so the result is ASCII; only the
// private-use characters (U+E000..U+F8FF) and U+FDD0 are kept, which stand for value tags
// not yet drawn in the text of a column to the right as drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/AsciiText.h"
#include "rtl/Strings.h"

enum class TTextTransform : uint8_t { Lower = 1, Upper = 2, Ascii = 3 };

// The most transforms one name may carry.
constexpr int kMaxTextTransforms = 8;

// Transforms in the order they apply: two bits each, the first in the lowest bits.
struct TTextTransforms {
  uint32_t Steps = 0;
  bool Empty() const { return Steps == 0; }
  int Count() const {
    int n = 0;
    for (uint32_t s = Steps; s != 0; s >>= 2) ++n;
    return n;
  }
  TTextTransform At(int i) const { return static_cast<TTextTransform>(Steps >> (2 * i) & 3); }
  // Puts AStep before the others (names are read from their end).
  void Prepend(TTextTransform AStep) { Steps = Steps << 2 | static_cast<uint32_t>(AStep); }
  bool operator==(const TTextTransforms&) const = default;
};

// The transform a suffix names ("lower", "upper", "ascii", ASCII case ignored), or false.
bool TextTransformNamed(rtl::StringView AName, TTextTransform& AStep);

// The name in AText and the transforms after it. AText is the name as written when
// ANames(AText) is true (a column or list whose name holds ':' keeps working); otherwise
// ":lower", ":upper" and ":ascii" are taken off its end one by one (at most
// kMaxTextTransforms), until ANames(the rest) is true. When no rest is a name, AText as
// written without transforms (it then names nothing, as before).
template <class Names>
rtl::StringView SplitTextTransforms(rtl::StringView AText, const Names& ANames,
                                    TTextTransforms& ATransforms) {
  ATransforms = {};
  if (ANames(AText)) return AText;
  TTextTransforms found;
  rtl::StringView rest = AText;
  for (int n = 0; n < kMaxTextTransforms; ++n) {
    const size_t colon = rest.rfind(u':');
    TTextTransform step;
    if (colon == rtl::StringView::npos || !TextTransformNamed(rest.substr(colon + 1), step)) break;
    found.Prepend(step);
    rest = rest.substr(0, colon);
    if (ANames(rest)) {
      ATransforms = found;
      return rest;
    }
  }
  return AText;
}

// Applies the transforms to AText from AFrom on, in place (the text after AFrom may grow:
// ß folds to ss).
void ApplyTextTransforms(TTextTransforms ATransforms, rtl::String& AText, size_t AFrom = 0);

// One character in lower or upper case (itself when it has no simple mapping).
char16_t LowerUnit(char16_t c);
char16_t UpperUnit(char16_t c);
// What the ASCII fold makes of a character: itself for ASCII (and the characters it keeps),
// its spelling for a Latin letter that has one, else empty.
rtl::StringView AsciiFoldOf(char16_t c, char16_t (&ABuffer)[4]);
