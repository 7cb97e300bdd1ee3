// Every reason a run can be turned down, for the tests that check how each program words
// them.
#pragma once

#include "run/GenerateRun.h"

namespace test_support {

inline constexpr TRunRefusal kEveryRunRefusal[] = {
    TRunRefusal::RowCount,     TRunRefusal::RowsPerStatement, TRunRefusal::NoTableName,
    TRunRefusal::TableName,    TRunRefusal::NoOutputFile,     TRunRefusal::JSONLinesWithBOM,
    TRunRefusal::MacroTooLong, TRunRefusal::NoWrittenColumns, TRunRefusal::RepeatedJSONKey,
    TRunRefusal::ColumnName,   TRunRefusal::RowsDoNotFit,     TRunRefusal::TagParameters,
};

// A refused outcome with the reason, the engine's message and a name at fault.
inline TRunOutcome RefusedOutcome(TRunRefusal AReason, const rtl::String& AMessage) {
  TRunOutcome outcome;
  outcome.Status = TRunStatus::rsRefused;
  outcome.Refusal = AReason;
  outcome.Message = AMessage;
  outcome.Subject = u"name";
  return outcome;
}

}  // namespace test_support
