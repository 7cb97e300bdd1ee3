#include "generator/ValuePicture.h"

#include "rtl/AsciiText.h"

namespace value_picture {

// Looks for Needle (ASCII case ignored) in the picture from From on. At: every value has
// it there, made of literal units; None: no value has it; Ambiguous: whether and where a
// value has it depends on what the holes yield.
FindResult FindInPicture(const Picture& P, StringView Needle, size_t From, bool ForNames) {
  auto mayYield = [&](const Hole& h, char16_t c) {
    return !(ForNames && h.opaqueToNames) && h.units.HasFolded(c);
  };
  const auto& s = P.syms;
  for (size_t k = From; k < s.size(); ++k) {
    if (s[k].hole >= 0) {
      // A match may start inside what the hole yields.
      if (mayYield(P.holes[static_cast<size_t>(s[k].hole)], Needle[0]))
        return {Found::Ambiguous, 0};
      continue;
    }
    size_t i = 0, t = k;
    bool acrossEmptyHole = false;
    while (i < Needle.size() && t < s.size()) {
      if (s[t].hole < 0) {
        if (rtl::AsciiUpper(s[t].ch) != rtl::AsciiUpper(Needle[i])) break;
        ++i;
        ++t;
        continue;
      }
      // A partial match runs into a hole: it completes if the hole yields the rest, or
      // yields nothing and the text after it does.
      const Hole& h = P.holes[static_cast<size_t>(s[t].hole)];
      if (mayYield(h, Needle[i])) return {Found::Ambiguous, 0};
      if (!h.mayBeEmpty) break;
      acrossEmptyHole = true;
      ++t;
    }
    if (i == Needle.size()) return {acrossEmptyHole ? Found::Ambiguous : Found::At, k};
  }
  return {Found::None, 0};
}

// Looks for the next tag of a kind (its prefix, and its parameters up to "%%" when it has
// them) from From on. At: every value has it there, made of literal units; None: no more
// tags of this kind (the next one is left unclosed); Ambiguous: what is drawn decides
// whether and where one stands, or what its parameters are.
Found FindTagInPicture(const Picture& P, StringView Prefix, bool HasParams, size_t From,
                       TagAt& ATag) {
  const FindResult r = FindInPicture(P, Prefix, From, false);
  if (r.kind != Found::At) return r.kind;
  ATag.at = r.at;
  ATag.end = r.at + Prefix.size();
  ATag.params.clear();
  if (!HasParams) return Found::At;
  const FindResult close = FindInPicture(P, u"%%", ATag.end, false);
  if (close.kind != Found::At) return close.kind;
  if (P.HasHoleIn(ATag.end, close.at)) return Found::Ambiguous;
  for (size_t i = ATag.end; i < close.at; ++i) ATag.params.push_back(P.syms[i].ch);
  ATag.end = close.at + 2;
  return Found::At;
}

}  // namespace value_picture
