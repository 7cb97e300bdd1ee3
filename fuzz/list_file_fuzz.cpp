// Fuzz target: a %%LIST%% file read with its weights, and the text transforms over its
// values. The input is the file's bytes. Whatever they hold, the list keeps one value per
// line: a weighted file's values are its lines up to their last TAB, and its alias table
// draws only lines of a weight above zero; a file whose weights cannot be drawn says why and
// draws nothing; any other file keeps its lines whole. Each value transformed in place
// equals the value transformed one character at a time into a new text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "generator/TextTransforms.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/Strings.h"

namespace {

// The transforms one character at a time, into a new text: the oracle of the in-place ones.
rtl::String TransformedCopy(TTextTransforms ASteps, rtl::StringView AText) {
  rtl::String text(AText);
  for (int i = 0; i < ASteps.Count(); ++i) {
    rtl::String out;
    for (size_t k = 0; k < text.size(); ++k) {
      const char16_t c = text[k];
      switch (ASteps.At(i)) {
        case TTextTransform::Lower: out.push_back(LowerUnit(c)); break;
        case TTextTransform::Upper: out.push_back(UpperUnit(c)); break;
        case TTextTransform::Ascii: {
          char16_t buffer[4];
          out += AsciiFoldOf(c, buffer);
          break;
        }
      }
    }
    text.swap(out);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  rtl::TUtf8Lines original;
  original.SetBytes(bytes);
  TListValues list;
  list.Lines.SetBytes(bytes);
  ReadListWeights(list);

  const int count = original.Count();
  QUORVANE_FUZZ_CHECK(list.Count() == count, "a line was lost or added");
  const TPickTable& w = list.Weights;
  if (!list.Problem.empty()) {
    QUORVANE_FUZZ_CHECK(w.Keep.empty(), "weights kept beside a problem");
    rtl::String drawn;
    list.AppendDraw(drawn);
    QUORVANE_FUZZ_CHECK(drawn.empty(), "a list with a problem drew a value");
  }
  for (int i = 0; i < count; ++i) {
    const std::string_view line = original.Utf8(i);
    const std::string_view value = list.Lines.Utf8(i);
    if (w.Keep.empty()) {
      QUORVANE_FUZZ_CHECK(value == line, "a line of a file without weights changed");
    } else {
      const size_t tab = line.rfind('\t');
      QUORVANE_FUZZ_CHECK(value == line.substr(0, tab), "a value is not its line up to its TAB");
    }
  }
  if (!w.Keep.empty()) {
    QUORVANE_FUZZ_CHECK(w.Keep.size() == static_cast<size_t>(count) &&
                            w.Alias.size() == w.Keep.size() && w.Span > 0,
                        "the alias table does not fit the lines");
    // The units each line draws: its own column's kept part and what columns lend it.
    std::vector<uint64_t> units(w.Keep.size(), 0);
    for (size_t c = 0; c < w.Keep.size(); ++c) {
      QUORVANE_FUZZ_CHECK(w.Keep[c] <= w.Span && w.Alias[c] < w.Keep.size(), "a bad column");
      units[c] += w.Keep[c];
      units[w.Alias[c]] += w.Span - w.Keep[c];
    }
    rtl::RandSeed(size);
    for (int k = 0; k < 64; ++k) {
      const size_t drawn = DrawPickIndex(w);
      QUORVANE_FUZZ_CHECK(drawn < units.size() && units[drawn] > 0, "a line of no weight drawn");
    }
  }

  // Every transform and a pair of them over each value (the first lines only).
  const TTextTransforms kinds[] = {{1}, {2}, {3}, {3 << 2 | 1}, {2 << 2 | 3}};
  for (int i = 0; i < count && i < 32; ++i) {
    const rtl::String value = list.Lines.Get(i);
    for (const TTextTransforms steps : kinds) {
      rtl::String text = u"x";
      text += value;
      ApplyTextTransforms(steps, text, 1);
      QUORVANE_FUZZ_CHECK(text[0] == u'x', "a transform reached before its start");
      QUORVANE_FUZZ_CHECK(text.substr(1) == TransformedCopy(steps, value),
                          "a transform in place differs from one into a new text");
    }
  }
  return 0;
}
