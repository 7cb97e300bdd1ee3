// The window's words for a run that Generate turns down: the caption of the warning box, and
// its text, which names the window's own fields where the engine's words name none.
#pragma once

#include "rtl/Strings.h"
#include "run/GenerateRun.h"

inline constexpr char16_t kGenerateCaption[] = u"Generate List";

// The text of the warning box for a refused run.
rtl::String GenerateRefusalText(const TRunOutcome& AOutcome);
