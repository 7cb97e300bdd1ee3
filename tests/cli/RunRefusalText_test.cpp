// qvrn's words for each reason a run is turned down: the option that fills the field at
// fault where the engine's words name none, the engine's words otherwise.
#include "cli/RunRefusalText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/RunRefusals.h"

namespace {

TEST(RunRefusalText, EachReasonInQvrnsWords) {
  const std::map<TRunRefusal, std::string> qvrnWords = {
      {TRunRefusal::NoTableName, "--sql needs a table name"},
      {TRunRefusal::NoOutputFile, "--output needs a file name"},
      {TRunRefusal::RowsPerStatement, "--sql-batch needs 1 or more rows per statement"},
      {TRunRefusal::JSONLinesWithBOM,
       "JSON Lines are written without a byte-order mark; add --no-bom"},
  };
  for (TRunRefusal reason : test_support::kEveryRunRefusal) {
    // The engine's words, written as UTF-8.
    const TRunOutcome outcome =
        test_support::RefusedOutcome(reason, u"Table name \"\u00e9t\u00e9\" is blank.");
    const auto own = qvrnWords.find(reason);
    EXPECT_EQ(qvrn::RunRefusalText(outcome),
              own != qvrnWords.end() ? own->second : "Table name \"\xC3\xA9t\xC3\xA9\" is blank.")
        << static_cast<int>(reason);
  }
}

}  // namespace
