// The pattern check over the window's inputs: what `qvrn --check` prints, what a `qvrn`
// run prints as warnings, and what the window shows under the columns.
//
//   for (const TPatternWarning& w : CheckGenerateInputs(inputs)) show(w.Text());
#pragma once

#include <vector>

#include "generator/PatternCheck.h"
#include "run/GenerateInputs.h"

// The check's view of the inputs: the memos, the two switches, SQL when the SQL page is
// the mode, and the delimiter with ^t read as a TAB.
TPatternCheckInputs PatternCheckInputs(const TGenerateInputs& AInputs);

std::vector<TPatternWarning> CheckGenerateInputs(const TGenerateInputs& AInputs);
