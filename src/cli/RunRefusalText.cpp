/*
 * Turns a refused run's outcome into qvrn's message, naming the command-line option wherever the
 * engine's refusal reason concerns a field the user fills.
 */
#include "cli/RunRefusalText.h"

#include "rtl/Strings.h"

namespace qvrn {

std::string RunRefusalText(const TRunOutcome& AOutcome) {
  switch (AOutcome.Refusal) {
    case TRunRefusal::NoTableName: return "--sql needs a table name";
    case TRunRefusal::NoOutputFile: return "--output needs a file name";
    case TRunRefusal::RowsPerStatement: return "--sql-batch needs 1 or more rows per statement";
    case TRunRefusal::JSONLinesWithBOM:
      return "JSON Lines are written without a byte-order mark; add --no-bom";
    // Any other refusal reason keeps the engine's own message, converted to UTF-8.
    default: return rtl::StringToUtf8(AOutcome.Message);
  }
}

}  // namespace qvrn
