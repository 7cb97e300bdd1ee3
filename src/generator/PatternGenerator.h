// The pattern generator: turns a pattern of the small regular-expression language
// (literals, escapes, `.`, [classes], (groups), alternatives with `|`, and the quantifiers
// `?`, {n}, {n,m}) into one random string it describes. Patterns are compiled once and
// cached by their text; draws come from rtl::Random, the calling thread's own generator.
//
//   rtl::String v = GeneratePatternValue(u"[A-Z]{5,10}");
//   AppendPatternValue(u"[0-9]{6}", rowBuffer);          // appends into a reused buffer
#pragma once

#include "generator/CompiledPattern.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

// One random value of Pattern; the empty pattern gives the empty string without a draw.
// Malformed patterns never raise: they shorten the value. Values are capped at
// kMaxGeneratedValueLength code units.
rtl::String GeneratePatternValue(const rtl::String& Pattern);
// The same value appended to `out`.
void AppendPatternValue(rtl::StringView Pattern, rtl::String& out);

// Generates every top-level alternative of Pattern: returns the first and adds the others
// to Alternatives, the last one first. The whole value is one of these with equal odds.
rtl::String GeneratePatternPart(const rtl::String& Pattern, rtl::TStringList& Alternatives);

// One character of the class text (the text between `[` and `]`), or the empty string when
// the class offers none.
rtl::String RandomCharFromClass(const rtl::String& ClassText);

// The parse of Pattern as text (see TCompiledPattern::Dump), for tests and diagnostics.
rtl::String DumpPattern(const rtl::String& Pattern);
