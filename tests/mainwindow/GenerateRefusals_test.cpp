// The window's words for each reason a run is turned down: its own field names where the
// engine's words name none, the engine's words otherwise.
#include "mainwindow/GenerateRefusals.h"

#include <gtest/gtest.h>

#include <map>

#include "support/RunRefusals.h"

namespace {

TEST(GenerateRefusals, EachReasonHasTheWindowsText) {
  const std::map<TRunRefusal, rtl::String> windowWords = {
      {TRunRefusal::NoTableName, u"Please, enter SQL Table Name."},
      {TRunRefusal::NoOutputFile, u"Please, enter Output File Name."},
      {TRunRefusal::JSONLinesWithBOM,
       u"JSON Lines are written without a byte-order mark: choose \"UTF-8 without BOM\"."},
  };
  for (TRunRefusal reason : test_support::kEveryRunRefusal) {
    const TRunOutcome outcome = test_support::RefusedOutcome(reason, u"the engine's words");
    const auto own = windowWords.find(reason);
    EXPECT_EQ(GenerateRefusalText(outcome),
              own != windowWords.end() ? own->second : outcome.Message)
        << static_cast<int>(reason);
  }
  EXPECT_EQ(kGenerateCaption, rtl::String(u"Generate List"));
}

}  // namespace
