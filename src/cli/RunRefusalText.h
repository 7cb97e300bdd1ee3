// qvrn's words for a run the engine turns down: where the engine's words are about a field
// the user fills, qvrn names the option that fills it.
#pragma once

#include <string>

#include "run/GenerateRun.h"

namespace qvrn {

// The message for a refused run (rsRefused or rsInvalidInput), without the "qvrn: " prefix.
std::string RunRefusalText(const TRunOutcome& AOutcome);

}  // namespace qvrn
