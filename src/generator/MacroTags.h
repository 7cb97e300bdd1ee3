// Macro tags: lines TagName=Pattern whose names stand for patterns inside column patterns.
// A run expands them once into each column's pattern, each occurrence becoming a group
// "(" + pattern + ")"; a tag used inside another tag's pattern is found in that tag's
// replacement. Expansion is capped at the value cap: a pattern that would grow past it
// raises EMacroExpansionTooLong naming the tag.
//
//   TMacroTags tags;  tags.Set(macroLines);
//   tags.Expand(pattern, true);        // names replaced by groups of their patterns
#pragma once

#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

// Expansion of a macro tag made a text longer than the value cap.
class EMacroExpansionTooLong : public rtl::Exception {
 public:
  EMacroExpansionTooLong(const rtl::String& ATag, const rtl::String& AMessage)
      : rtl::Exception(AMessage), FTag(ATag) {}
  const rtl::String& Tag() const { return FTag; }

 private:
  rtl::String FTag;
};

class TMacroTags {
 public:
  struct Macro {
    rtl::String name;
    rtl::String pattern;
  };

  // Replaces the tags (lines TagName=Pattern; lines without a name are skipped). A tag used
  // in another tag's pattern is stored before the first tag that uses it.
  void Set(const rtl::TStringList& AMacroTagLines);
  // The tags as lines, in their stored order.
  rtl::TStringList Lines() const;
  const std::vector<Macro>& Macros() const { return FMacros; }
  bool Empty() const { return FMacros.empty(); }

  // Replaces tag names in S (last stored first; names found ignoring ASCII case; the search
  // of a tag goes on after its replacement, so a tag naming itself expands once): by
  // "(" + pattern + ")" when AAsPattern, else by a value generated from the pattern. Raises
  // EMacroExpansionTooLong when S would pass the value cap. Linear in the result per tag.
  void Expand(rtl::String& S, bool AAsPattern) const;

 private:
  std::vector<Macro> FMacros;
};
