// The help on the pattern language and every tag, each with an example: one table of sections
// that `qvrn --help-patterns` prints as plain text and the window's help shows as rich text,
// so both say the same.
//
//   puts(rtl::StringToUtf8(PatternHelpText()).c_str());
//   for (const TPatternHelpSection& s : PatternHelpSections()) ... s.Items[i].Example ...
#pragma once

#include <span>

#include "rtl/Strings.h"

// One thing a pattern may hold: how it is written, what it makes, and a column line that uses
// it (Name=Pattern, ready for the columns box; empty where a column of its own makes no sense).
struct TPatternHelpItem {
  rtl::StringView Syntax;
  rtl::StringView Meaning;
  rtl::StringView Example;
};

// A group of items under a title, with text before and after them (either may be empty).
struct TPatternHelpSection {
  rtl::StringView Title;
  rtl::StringView Intro;
  std::span<const TPatternHelpItem> Items;
  rtl::StringView Notes;
};

std::span<const TPatternHelpSection> PatternHelpSections();

// The names of the built-in lists %%LIST:Name%% reads, as one line ("first_names ...").
rtl::String BuiltinListNamesText();

// The sections as plain text: lines end with "\n", at most 92 characters a line.
rtl::String PatternHelpText();
