/*
 * Exercises saving and loading of TStoredSettingsList from settings/uStoredSettings.h. Saving
 * numbers lines by their place and omits empty ones. Loading merges sets by name without regard to
 * ASCII case, skips malformed keys and keeps sets the file does not name.
 */
#include "settings/uStoredSettings.h"

#include <gtest/gtest.h>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

// Text of the list with CRLF line ends, the form the expectations are written in.
String Lines(const rtl::TStringList& l) { return l.Text(); }

// A hashed list filled from text and returned owned, so a temporary can be loaded from directly.
std::unique_ptr<TVHashedStringList> FromText(const char* text) {
  auto l = std::make_unique<TVHashedStringList>(256);
  l->SetText(rtl::S(text));
  return l;
}

TEST(StoredSettings, SaveWritesNumberedKeysAndSkipsEmptyLines) {
  TStoredSettingsList sets;
  sets.Add(std::make_unique<TStoredSettings>(u"Orders"));
  sets.GetSettings(0).Settings().SetText(u"x=1\r\n\r\ny=2\r\n");
  TVHashedStringList lst(256);
  // The empty line keeps its number: Count is 3, and the key Column2 is never written.
  sets.SaveToList(lst, u"StoredColumns", u"Column");
  EXPECT_EQ(Lines(lst),
            u"StoredColumnsN=1\r\nStoredColumns1.Name=Orders\r\nStoredColumns1.Count=3\r\n"
            u"StoredColumns1.Column1=x=1\r\nStoredColumns1.Column3=y=2\r\n");

  TStoredSettingsList back;
  back.LoadFromList(lst, u"StoredColumns", u"Column");
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetSettings(0).Name(), u"Orders");
  // Back from the list, the lines are only x=1 and y=2, with the blank one gone.
  EXPECT_EQ(Lines(back.GetSettings(0).Settings()), u"x=1\r\ny=2\r\n");
}

TEST(StoredSettings, EmptyListStillWritesItsCount) {
  TStoredSettingsList sets;
  TVHashedStringList lst(256);
  sets.SaveToList(lst, u"S", u"L");
  EXPECT_EQ(Lines(lst), u"SN=0\r\n");
}

TEST(StoredSettings, DuplicateNamesMergeIntoTheFirstPosition) {
  auto owned = FromText(
      "SN=3\nS1.Name=abc\nS1.Count=1\nS1.L1=a=1\nS2.Name=Other\nS2.Count=1\nS2.L1=o=1\n"
      "S3.Name=ABC\nS3.Count=2\nS3.L1=b=2\nS3.L2=c=3\n");
  TStoredSettingsList sets;
  // ABC at S3 matches abc, so its two lines replace abc's line at position 0, and Other keeps
  // index 1.
  sets.LoadFromList(*owned, u"S", u"L");
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetSettings(0).Name(), u"abc");  // name kept as first given
  EXPECT_EQ(Lines(sets.GetSettings(0).Settings()), u"b=2\r\nc=3\r\n");
  EXPECT_EQ(sets.IndexOfName(u"OTHER"), 1);
}

TEST(StoredSettings, MalformedKeysAreSkipped) {
  struct Case {
    const char* what;
    const char* text;
    int sets;
    const char16_t* firstLines;
  } cases[] = {
      {"no count", "S1.Name=a\nS1.Count=1\nS1.L1=x\n", 0, nullptr},
      {"zero count", "SN=0\nS1.Name=a\n", 0, nullptr},
      {"negative count", "SN=-1\nS1.Name=a\n", 0, nullptr},
      {"count not a number", "SN=two\nS1.Name=a\n", 0, nullptr},
      {"missing name skips the set", "SN=2\nS1.Count=1\nS1.L1=x\nS2.Name=b\nS2.Count=1\nS2.L1=y\n",
       1, u"y\r\n"},
      {"bad line count gives no lines", "SN=1\nS1.Name=a\nS1.Count=x\nS1.L1=x\n", 1, u""},
      {"missing line keys are skipped", "SN=1\nS1.Name=a\nS1.Count=3\nS1.L3=z\n", 1, u"z\r\n"},
  };
  // Any unusable SN value loads no sets. A missing name skips only its own set, and a missing line
  // key skips only its own line.
  for (const Case& c : cases) {
    TStoredSettingsList sets;
    sets.LoadFromList(*FromText(c.text), u"S", u"L");
    ASSERT_EQ(sets.Count(), c.sets) << c.what;
    if (c.firstLines) {
      EXPECT_EQ(Lines(sets.GetSettings(0).Settings()), c.firstLines) << c.what;
    }
  }
}

TEST(StoredSettings, LoadKeepsSetsNotNamedInTheFile) {
  TStoredSettingsList sets;
  sets.Add(std::make_unique<TStoredSettings>(u"Mine"));
  // Loading adds the file's sets after the ones held before.
  sets.LoadFromList(*FromText("SN=1\nS1.Name=New\nS1.Count=0\n"), u"S", u"L");
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetSettings(0).Name(), u"Mine");
  EXPECT_EQ(sets.GetSettings(1).Name(), u"New");
}

TEST(StoredSettings, NamesCompareCaseInsensitivelyForAsciiOnly) {
  TStoredSettingsList sets;
  sets.Add(std::make_unique<TStoredSettings>(u"ABC"));
  sets.Add(std::make_unique<TStoredSettings>(u"\u00c9t\u00e9"));
  EXPECT_EQ(sets.IndexOfName(u"abc"), 0);
  EXPECT_EQ(sets.GetSettingsByName(u"aBc"), &sets.GetSettings(0));
  EXPECT_EQ(sets.IndexOfName(u"\u00e9t\u00e9"), -1);  // é and É differ
  EXPECT_EQ(sets.IndexOfName(u"\u00c9T\u00c9"), -1);
  EXPECT_EQ(sets.GetSettingsByName(u"none"), nullptr);
  sets.Delete(0);
  EXPECT_EQ(sets.Count(), 1);
  // After index 0 is deleted only index 0 is left, so both index 1 and index -1 throw EListError.
  EXPECT_THROW(sets.Delete(1), rtl::EListError);
  EXPECT_THROW(sets.GetSettings(-1), rtl::EListError);
}

}  // namespace
