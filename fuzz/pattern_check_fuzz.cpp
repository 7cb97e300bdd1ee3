// Fuzz target: the pattern check over columns, macro tags and rotate tags taken from the
// input. The input is text, one line each: "M name=pattern" a macro tag, "R name=file" a
// rotate tag, "X" rotate lines read as patterns, "P" predefined tags off, "S" SQL output
// with the delimiter of a "D text" line, anything else a column line Name=Pattern. The
// check must end without deep recursion whatever the nesting, give the same warnings twice,
// word each one fully, report each finding once per place, and find no tag while
// predefined tags are off.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "generator/PatternCheck.h"
#include "rtl/StringList.h"

namespace {

bool IsTagFinding(TPatternFinding k) {
  switch (k) {
    case TPatternFinding::pfUnknownTag:
    case TPatternFinding::pfBadTagParameters:
    case TPatternFinding::pfNoSuchColumn:
    case TPatternFinding::pfUnknownList:
    case TPatternFinding::pfTagRepeated:
    case TPatternFinding::pfTagInClass:
    case TPatternFinding::pfReversedRange: return true;
    default: return false;
  }
}

void CheckWarnings(const std::vector<TPatternWarning>& warnings, bool predefined) {
  for (size_t i = 0; i < warnings.size(); ++i) {
    const TPatternWarning& w = warnings[i];
    QUORVANE_FUZZ_CHECK(!w.What.empty() && !w.Fix.empty(), "a warning without its text or fix");
    QUORVANE_FUZZ_CHECK(w.Text() == w.Where + u": " + w.What + u"; " + w.Fix,
                        "a warning's text is not where, what and fix");
    QUORVANE_FUZZ_CHECK(predefined || !IsTagFinding(w.Kind), "a tag found with tags off");
    for (size_t j = 0; j < i; ++j)
      QUORVANE_FUZZ_CHECK(!(warnings[j].Kind == w.Kind && warnings[j].Where == w.Where &&
                            warnings[j].What == w.What),
                          "a finding reported twice in one place");
  }
}

bool SameWarnings(const std::vector<TPatternWarning>& a, const std::vector<TPatternWarning>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Kind != b[i].Kind || a[i].Text() != b[i].Text()) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rtl::TStringList lines;
  lines.SetText(rtl::TStringList::DecodeText(bytes));

  TPatternCheckInputs in;
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    const rtl::String& line = lines.Get(i);
    if (line.rfind(u"M ", 0) == 0) {
      in.MacroTagLines.Add(line.substr(2));
    } else if (line.rfind(u"R ", 0) == 0) {
      in.Rotates.Add(line.substr(2));
    } else if (line.rfind(u"D ", 0) == 0) {
      in.Delimiter = line.substr(2);
    } else if (line == u"X") {
      in.RotateAsPatterns = true;
    } else if (line == u"P") {
      in.EvaluatePredefinedTags = false;
    } else if (line == u"S") {
      in.Sql = true;
    } else {
      in.Columns.Add(line);
    }
  }

  const std::vector<TPatternWarning> warnings = CheckPatterns(in);
  CheckWarnings(warnings, in.EvaluatePredefinedTags);
  QUORVANE_FUZZ_CHECK(SameWarnings(warnings, CheckPatterns(in)), "two checks differ");

  // Each column's pattern alone: no names, no column list.
  for (int i = 0; i < in.Columns.Count(); ++i) {
    const rtl::String& line = in.Columns.Get(i);
    const size_t eq = line.find(u'=');
    const rtl::StringView pattern =
        eq == rtl::String::npos ? rtl::StringView(line) : rtl::StringView(line).substr(eq + 1);
    CheckWarnings(CheckPattern(pattern, in.EvaluatePredefinedTags), in.EvaluatePredefinedTags);
  }
  return 0;
}
