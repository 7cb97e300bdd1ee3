// The choice tables as the settings file reads them: the keys that store a number are read
// as numbers, as files written by hand have always been read.
#include "run/OutputChoices.h"

#include <gtest/gtest.h>

#include "run/InputsSettings.h"
#include "settings/StoredSettings.h"
#include "support/TestFiles.h"

namespace {

TEST(OutputChoices, NumberKeysOfTheSettingsFileAreReadAsNumbers) {
  const struct {
    std::string line;
    TGenerateMode mode;
    TSQLQuoting quoting;
  } cases[] = {
      {"Mode=02", gmSQL, TSQLQuoting::Backticks},
      {"Mode=+1", gmFile, TSQLQuoting::Backticks},
      {"Mode=$2", gmSQL, TSQLQuoting::Backticks},
      {"Mode=2.0", gmList, TSQLQuoting::Backticks},
      {"SQLQuotes=02", gmList, TSQLQuoting::SquareBrackets},
      {"SQLQuotes=0x0", gmList, TSQLQuoting::DoubleQuotes},
      {"SQLQuotes= 2", gmList, TSQLQuoting::Backticks},
  };
  test_support::ScratchDir dir;
  for (const auto& c : cases) {
    test_support::WriteBytes(dir / "qvrn.ini", c.line + "\r\n");
    TGenerateInputs in;
    in.SQLQuotes = TSQLQuoting::Backticks;  // kept when the key names no style
    TStoredSettingsList sets;
    ASSERT_TRUE(LoadSettings(test_support::PathString(dir / "qvrn.ini"), in, sets));
    EXPECT_EQ(in.Mode, c.mode) << c.line;
    EXPECT_EQ(in.SQLQuotes, c.quoting) << c.line;
  }
}

// What a table offers where: the window's items skip the choices it has no caption for, and a
// number beyond its items stands for the first.
TEST(OutputChoices, WindowItemsAreTheChoicesWithACaption) {
  EXPECT_EQ(CaptionIndex(kSQLNameQuotingChoices, TSQLNameQuoting{true, TSQLQuoting::Backticks}), 1);
  EXPECT_EQ(CaptionValue(kSQLNameQuotingChoices, 2).quoting, TSQLQuoting::SquareBrackets);
  EXPECT_EQ(CaptionValue(kSQLNameQuotingChoices, -1),
            (TSQLNameQuoting{true, TSQLQuoting::DoubleQuotes}));
  EXPECT_EQ(CaptionValue(kLineEndChoices, 7), TLineEnds::Windows);
  EXPECT_EQ(ChoiceWords(kSQLNameQuotingChoices),
            (std::vector<std::string>{"none", "double", "backticks", "brackets"}));
}

}  // namespace
