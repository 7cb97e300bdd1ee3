// The help text on the pattern language and every predefined tag, each with an example:
// printed by `qvrn --help-patterns` and shown by the window, so both say the same.
//
//   puts(rtl::StringToUtf8(PatternHelpText()).c_str());
#pragma once

#include "rtl/Strings.h"

// Lines end with "\n"; plain text, at most 92 characters a line.
rtl::String PatternHelpText();
