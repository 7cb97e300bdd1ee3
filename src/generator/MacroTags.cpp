/*
 * Expands macro tag names in a text, into a group of the tag's pattern or into a value drawn from
 * it. Set orders the tags so that Expand, working from last to first, inserts a tag's pattern
 * before searching for the tags that pattern uses. Each tag rebuilds the text in a scratch string
 * that is then swapped in.
 */
#include "generator/MacroTags.h"

#include "generator/CompiledPattern.h"
#include "generator/PatternGenerator.h"
#include "generator/TextSearch.h"

using rtl::String;
using rtl::StringView;

namespace {
[[noreturn]] void TooLong(const String& ATag) {
  throw EMacroExpansionTooLong(ATag,
                               u"The macro tag " + ATag + u" makes a pattern longer than " +
                                   rtl::IntToStr(static_cast<int64_t>(kMaxGeneratedValueLength)) +
                                   u" characters; the run is not started.");
}
}  // namespace

void TMacroTags::Set(const rtl::TStringList& AMacroTagLines) {
  FMacros.clear();
  for (int i = 0; i < AMacroTagLines.Count(); ++i) {
    const String& line = AMacroTagLines.Get(i);
    const size_t eq = line.find(u'=');
    // A line with no '=', or with '=' first, has no name and is skipped. The pattern is everything
    // after the first '=', so it may hold '='.
    if (eq == String::npos || eq == 0) continue;
    Macro m{line.substr(0, eq), line.substr(eq + 1)};
    // Before the first stored tag whose pattern uses this one, so it is expanded later and
    // finds this name inside that tag's replacement.
    size_t at = FMacros.size();
    for (size_t j = 0; j < FMacros.size(); ++j) {
      if (PosTextEx(m.name, FMacros[j].pattern, 1) > 0) {
        at = j;
        break;
      }
    }
    FMacros.insert(FMacros.begin() + static_cast<std::ptrdiff_t>(at), std::move(m));
  }
}

rtl::TStringList TMacroTags::Lines() const {
  rtl::TStringList lines;
  for (const Macro& m : FMacros) lines.Add(m.name + u"=" + m.pattern);
  return lines;
}

void TMacroTags::Expand(String& S, bool AAsPattern) const {
  String out, value;
  for (size_t m = FMacros.size(); m-- > 0;) {
    const Macro& macro = FMacros[m];
    int p = PosTextEx(macro.name, S, 1);
    if (p == 0) continue;
    out.clear();
    size_t copied = 0;
    while (p > 0) {
      // PosTextEx is 1-based and returns 0 for none. For p=2 in "xTAGy", at=1: "x" is copied, then
      // the replacement, and copied becomes 4.
      const size_t at = static_cast<size_t>(p - 1);
      out.append(S, copied, at - copied);
      if (AAsPattern) {
        out.push_back(u'(');
        out.append(macro.pattern);
        out.push_back(u')');
      } else {
        value.clear();
        AppendPatternValue(macro.pattern, value);
        out.append(value);
      }
      // This check runs after each occurrence, so many occurrences stop the expansion soon after
      // the cap.
      if (out.size() > kMaxGeneratedValueLength) {
        TooLong(macro.name);
      }
      copied = at + macro.name.size();
      // The search goes on in S, not in the inserted text, so a replacement holding its own name
      // is not expanded again.
      p = copied < S.size() ? PosTextEx(macro.name, S, static_cast<int>(copied) + 1) : 0;
    }
    out.append(S, copied, String::npos);
    if (out.size() > kMaxGeneratedValueLength) {
      TooLong(macro.name);
    }
    S.swap(out);
  }
}
