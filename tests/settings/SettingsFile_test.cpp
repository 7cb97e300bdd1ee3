#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"
#include "support/MemoLinesOracle.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

TEST(SettingsList, MemoBlocksReadAsWhenEveryNumberWasVisited) {
  // Random small files: numbered keys in any order and case, with gaps, repeats, leading
  // zeros, empty values, other prefixes in between and lines without a separator.
  std::mt19937 random(12345);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* prefixes[] = {"Columns", "COLUMNS", "columns", "Macroses", "Column", "Columns0"};
  const char* counts[] = {"-1", "0", "1", "3", "7", "12", "x", "03", " 4"};
  for (int file = 0; file < 3000; ++file) {
    std::string text;
    const int lines = pick(14);
    for (int i = 0; i < lines; ++i) {
      switch (pick(8)) {
        case 0: text += std::string("ColumnsN=") + counts[pick(9)]; break;
        case 1: text += std::string("MacrosesN=") + counts[pick(9)]; break;
        case 2:
          text += "Columns";
          text += std::to_string(1 + pick(12));
          text += " no separator";
          break;
        default:
          text += prefixes[pick(6)];
          text += std::to_string(pick(13));
          text += '=';
          if (pick(5) != 0) {
            text += 'v';
            text += std::to_string(i);
          }
      }
      text += "\r\n";
    }
    TVHashedStringList lst(256);
    lst.SetText(rtl::S(text));
    for (const char16_t* prefix : {u"Columns", u"Macroses"}) {
      rtl::TStringList expected, actual;
      test_support::LoadMemoLinesEveryNumber(lst, expected, prefix);
      LoadMemoLines(lst, actual, prefix);
      ASSERT_EQ(actual.Text(), expected.Text()) << text;
    }
  }
}

// A settings file past its limit (or a device such as /dev/zero given as one) is refused,
// naming the file and the limit, before it is read whole.
TEST(SettingsFile, AFilePastTheLimitIsRefused) {
  test_support::ScratchDir dir;
  const auto path = dir / "qvrn.ini";
  test_support::WriteBytes(path, "");
  std::filesystem::resize_file(path, kSettingsFileLimit.Bytes + 1);  // sparse
  for (const String& name : {test_support::PathString(path), String(u"/dev/zero")}) {
    TVHashedStringList lst(256);
    try {
      ReadSettingsFile(name, lst);
      ADD_FAILURE() << "no error for " << rtl::StringToUtf8(name);
    } catch (const rtl::EFileError& e) {
      EXPECT_NE(e.Message().find(name), String::npos) << rtl::StringToUtf8(e.Message());
      EXPECT_NE(e.Message().find(u"more than 16 MiB, the most a settings file may hold"),
                String::npos)
          << rtl::StringToUtf8(e.Message());
    }
  }
}

}  // namespace
