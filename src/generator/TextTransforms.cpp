#include "generator/TextTransforms.h"

#include <algorithm>

#include "generator/TextTables.h"
#include "generator/ValueTagSteps.h"

using rtl::String;
using rtl::StringView;

namespace {

char16_t MapByRuns(char16_t c, const TCaseRun* ARuns, size_t ACount) {
  const TCaseRun* end = ARuns + ACount;
  // The last run that starts at or before c.
  const TCaseRun* run =
      std::upper_bound(ARuns, end, c, [](char16_t u, const TCaseRun& r) { return u < r.First; });
  if (run == ARuns) return c;
  --run;
  if (c > run->Last || (c - run->First) % run->Stride != 0) return c;
  return static_cast<char16_t>(static_cast<int32_t>(c) + run->Delta);
}

// Kept by the ASCII fold as they are: the private-use characters and U+FDD0, which stand
// for value tags still to be drawn (generator/ValueTagSteps.h) in a value as drawn.
bool KeptByFold(char16_t c) { return c == kValueTagMark || (c >= 0xE000 && c <= 0xF8FF); }

const TAsciiFold* FindFold(char16_t c) {
  const TAsciiFold* end = kAsciiFolds + kAsciiFoldsCount;
  const TAsciiFold* f = std::lower_bound(
      kAsciiFolds, end, c, [](const TAsciiFold& a, char16_t u) { return a.Letter < u; });
  return f != end && f->Letter == c ? f : nullptr;
}

size_t FoldLength(const TAsciiFold* f) {
  size_t n = 0;
  while (n < 3 && f->Ascii[n] != 0) ++n;
  return n;
}

void Lower(String& S, size_t AFrom) {
  for (size_t i = AFrom; i < S.size(); ++i) S[i] = LowerUnit(S[i]);
}

void Upper(String& S, size_t AFrom) {
  for (size_t i = AFrom; i < S.size(); ++i) S[i] = UpperUnit(S[i]);
}

// Folds in two passes within the text itself: forward, ASCII and one-letter folds are
// written and what has no fold is dropped, while a letter that folds to more stays as it
// is (so writing never overtakes reading); then, when such letters remain, backward from
// the grown end, each is spelled out.
void Ascii(String& S, size_t AFrom) {
  size_t to = AFrom;
  size_t grow = 0;
  for (size_t i = AFrom; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c < 0x80 || KeptByFold(c)) {
      S[to++] = c;
      continue;
    }
    const TAsciiFold* f = FindFold(c);
    if (f == nullptr) continue;
    const size_t n = FoldLength(f);
    S[to++] = n == 1 ? static_cast<char16_t>(f->Ascii[0]) : c;
    grow += n - 1;
  }
  S.resize(to);
  if (grow == 0) return;
  S.resize(to + grow);
  size_t write = to + grow;
  for (size_t read = to; read > AFrom;) {
    const char16_t c = S[--read];
    if (c < 0x80 || KeptByFold(c)) {
      S[--write] = c;
      continue;
    }
    const TAsciiFold* f = FindFold(c);
    for (size_t k = FoldLength(f); k > 0; --k) S[--write] = static_cast<char16_t>(f->Ascii[k - 1]);
  }
}

}  // namespace

bool TextTransformNamed(StringView AName, TTextTransform& AStep) {
  if (rtl::SameAsciiText(AName, u"lower")) {
    AStep = TTextTransform::Lower;
  } else if (rtl::SameAsciiText(AName, u"upper")) {
    AStep = TTextTransform::Upper;
  } else if (rtl::SameAsciiText(AName, u"ascii")) {
    AStep = TTextTransform::Ascii;
  } else {
    return false;
  }
  return true;
}

char16_t LowerUnit(char16_t c) {
  if (c < 0x80) return rtl::AsciiLower(c);
  return MapByRuns(c, kLowerRuns, kLowerRunsCount);
}

char16_t UpperUnit(char16_t c) {
  if (c < 0x80) return rtl::AsciiUpper(c);
  return MapByRuns(c, kUpperRuns, kUpperRunsCount);
}

StringView AsciiFoldOf(char16_t c, char16_t (&ABuffer)[4]) {
  if (c < 0x80 || KeptByFold(c)) {
    ABuffer[0] = c;
    return StringView(ABuffer, 1);
  }
  const TAsciiFold* f = FindFold(c);
  if (f == nullptr) return {};
  const size_t n = FoldLength(f);
  for (size_t k = 0; k < n; ++k) ABuffer[k] = static_cast<char16_t>(f->Ascii[k]);
  return StringView(ABuffer, n);
}

void ApplyTextTransforms(TTextTransforms ATransforms, String& AText, size_t AFrom) {
  for (int i = 0, n = ATransforms.Count(); i < n; ++i) {
    switch (ATransforms.At(i)) {
      case TTextTransform::Lower: Lower(AText, AFrom); break;
      case TTextTransform::Upper: Upper(AText, AFrom); break;
      case TTextTransform::Ascii: Ascii(AText, AFrom); break;
    }
  }
}
