/*
 * Thin wrappers over TCompiledPattern: each compiles or fetches the pattern and writes its draws
 * into a string. An empty pattern returns before any compiling, and DumpPattern builds a fresh
 * TCompiledPattern instead of going through Get.
 */
#include "generator/PatternGenerator.h"

rtl::String GeneratePatternValue(const rtl::String& Pattern) {
  rtl::String out;
  AppendPatternValue(Pattern, out);
  return out;
}

void AppendPatternValue(rtl::StringView Pattern, rtl::String& out) {
  if (Pattern.empty()) return;
  TCompiledPattern::Get(Pattern)->AppendTo(out);
}

rtl::String GeneratePatternPart(const rtl::String& Pattern, rtl::TStringList& Alternatives) {
  rtl::String first;
  if (Pattern.empty()) return first;
  const auto compiled = TCompiledPattern::Get(Pattern);
  compiled->AppendAlternative(0, first);
  rtl::String text;
  // Going down from the last alternative to 1 adds them last first, while alternative 0 is
  // returned. Clearing `text` keeps each entry to one alternative.
  for (int i = compiled->TopAlternativeCount() - 1; i >= 1; --i) {
    text.clear();
    compiled->AppendAlternative(i, text);
    Alternatives.Add(text);
  }
  return first;
}

rtl::String RandomCharFromClass(const rtl::String& ClassText) {
  rtl::String out;
  TCompiledPattern::AppendClassChar(ClassText, out);
  return out;
}

rtl::String DumpPattern(const rtl::String& Pattern) { return TCompiledPattern(Pattern).Dump(); }
