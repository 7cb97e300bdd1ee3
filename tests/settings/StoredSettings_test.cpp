/*
 * Tests TStoredSettingsList. Saving writes a count key, then for each set a Name key, a Count key
 * and one key per non-empty line. Loading merges those sets into the ones the list already holds.
 * Round trips, malformed keys, the case rules for names and huge counts are checked. A random loop
 * holds LoadFromList to LoadEveryNumber, a loader that plainly visits every number up to each
 * count, and LookupBudgetList makes a load that walks a huge count fail at once.
 */
#include "settings/StoredSettings.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"
#include "support/LookupBudgetList.h"

namespace {

using rtl::String;

// The list's text with CRLF after each line, the form every expectation here spells out.
String Lines(const rtl::TStringList& l) { return l.Text(); }

// Builds a hashed list from newline-separated text. The owning pointer lets a test pass
// *FromText(...) straight to LoadFromList.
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
  sets.SaveToList(lst, u"StoredColumns", u"Column");
  // The blank second line still counts, so Count is 3 and Column2 is absent: numbers keep each
  // line's place, while empty lines are not written.
  EXPECT_EQ(Lines(lst),
            u"StoredColumnsN=1\r\nStoredColumns1.Name=Orders\r\nStoredColumns1.Count=3\r\n"
            u"StoredColumns1.Column1=x=1\r\nStoredColumns1.Column3=y=2\r\n");

  TStoredSettingsList back;
  // Loading skips the absent Column2, so the blank line does not come back.
  back.LoadFromList(lst, u"StoredColumns", u"Column");
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetSettings(0).Name(), u"Orders");
  EXPECT_EQ(Lines(back.GetSettings(0).Settings()), u"x=1\r\ny=2\r\n");
}

TEST(StoredSettings, EmptyListStillWritesItsCount) {
  TStoredSettingsList sets;
  TVHashedStringList lst(256);
  // Even with no sets, the count key SN=0 is written.
  sets.SaveToList(lst, u"S", u"L");
  EXPECT_EQ(Lines(lst), u"SN=0\r\n");
}

TEST(StoredSettings, DuplicateNamesMergeIntoTheFirstPosition) {
  auto owned = FromText(
      "SN=3\nS1.Name=abc\nS1.Count=1\nS1.L1=a=1\nS2.Name=Other\nS2.Count=1\nS2.L1=o=1\n"
      "S3.Name=ABC\nS3.Count=2\nS3.L1=b=2\nS3.L2=c=3\n");
  TStoredSettingsList sets;
  // S3's ABC matches abc at position 0 without regard to case. Its lines replace a=1 while the
  // first name is kept, and the set count stays 2.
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
  // Each case loads into a fresh list. A count that is absent, zero, negative or not a number
  // yields no sets, and a bad line count keeps the set but gives it no lines.
  for (const Case& c : cases) {
    TStoredSettingsList sets;
    sets.LoadFromList(*FromText(c.text), u"S", u"L");
    ASSERT_EQ(sets.Count(), c.sets) << c.what;
    if (c.firstLines) {
      EXPECT_EQ(Lines(sets.GetSettings(0).Settings()), c.firstLines) << c.what;
    }
  }
}

TEST(StoredSettings, HugeCountsVisitOnlyTheKeysThatExist) {
  // The budget is 100 name lookups. Loading must look up only the keys present in the file, since
  // visiting all 2000000000 numbers would exceed the budget and throw its runtime_error.
  test_support::LookupBudgetList lst(100);
  lst.SetText(
      rtl::S("SN=2000000000\nS5.Name=five\nS5.Count=2147483647\nS5.L1=a\n"
             "S5.L2000000000=b\nS1999999999.Name=last\nS1999999999.Count=1\n"
             "S1999999999.L1=c\nS2000000001.Name=beyond the count\n"));
  TStoredSettingsList sets;
  // S5's line count of 2147483647 admits L2000000000, while S2000000001 lies past SN and is
  // ignored.
  sets.LoadFromList(lst, u"S", u"L");
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetSettings(0).Name(), u"five");
  EXPECT_EQ(Lines(sets.GetSettings(0).Settings()), u"a\r\nb\r\n");
  EXPECT_EQ(sets.GetSettings(1).Name(), u"last");
  EXPECT_EQ(Lines(sets.GetSettings(1).Settings()), u"c\r\n");
}

// The load that visits every set and line number up to the counts, as it was before the
// numbers were taken from the keys; the oracle for small counts.
void LoadEveryNumber(TStoredSettingsList& sets, const rtl::TStringList& lst) {
  // An absent or unreadable SN becomes -1, so the loop does not run.
  const int count = rtl::StrToIntDef(lst.Values(u"SN"), -1);
  for (int i = 1; i <= count; ++i) {
    String prefix = u"S";
    rtl::AppendInt(prefix, i);
    const String name = lst.Values(prefix + u".Name");
    if (name.empty()) continue;
    // A set found by name has its lines cleared, so a later set with the same name replaces its
    // lines rather than adding to them.
    TStoredSettings* set = sets.GetSettingsByName(name);
    if (set) {
      set->Settings().Clear();
    } else {
      sets.Add(std::make_unique<TStoredSettings>(name));
      set = &sets.GetSettings(sets.Count() - 1);
    }
    const int lines = rtl::StrToIntDef(lst.Values(prefix + u".Count"), -1);
    for (int j = 1; j <= lines; ++j) {
      const String value = lst.Values(prefix + u".L" + rtl::IntToStr(j));
      // Empty values, like missing keys, add no line.
      if (!value.empty()) set->Settings().Add(value);
    }
  }
}

TEST(StoredSettings, SetsReadAsWhenEveryNumberWasVisited) {
  std::mt19937 random(54321);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Includes an empty name, which the loaders skip, and é in UTF-8, to check that non-ASCII names
  // stay exact.
  const char* names[] = {"a", "A", "b", "", "\xc3\xa9"};
  const char* counts[] = {"-1", "0", "2", "5", "11", "x", "02"};
  for (int file = 0; file < 3000; ++file) {
    std::string text;
    const int lines = pick(16);
    for (int i = 0; i < lines; ++i) {
      // Set prefixes are sometimes a lower-case s, and case 3 writes .NAME or .count, so both
      // loaders see keys that differ only in case.
      const std::string set = std::string(pick(4) == 0 ? "s" : "S") + std::to_string(pick(12));
      switch (pick(6)) {
        case 0: text += std::string("SN=") + counts[pick(7)]; break;
        case 1: text += set + ".Name=" + names[pick(5)]; break;
        case 2: text += set + ".Count=" + counts[pick(7)]; break;
        case 3: text += set + (pick(2) ? ".NAME=" : ".count=") + names[pick(5)]; break;
        default:
          text += set + ".L" + std::to_string(pick(12)) + "=" +
                  (pick(4) ? "v" + std::to_string(i) : "");
      }
      text += "\n";
    }
    // Each file is loaded through both list kinds, since they may resolve repeated keys to
    // different lines and the two loaders must agree on either.
    for (bool hashed : {true, false}) {
      // A hashed list finds the last of repeated keys, a plain one the first.
      std::unique_ptr<rtl::TStringList> lst;
      if (hashed)
        lst = std::make_unique<TVHashedStringList>(256);
      else
        lst = std::make_unique<rtl::TStringList>();
      lst->SetText(rtl::S(text));
      TStoredSettingsList expected, actual;
      // Both sides start with a set named B, so merging into a set held before the load is
      // compared too.
      expected.Add(std::make_unique<TStoredSettings>(u"B"));
      actual.Add(std::make_unique<TStoredSettings>(u"B"));
      LoadEveryNumber(expected, *lst);
      actual.LoadFromList(*lst, u"S", u"L");
      ASSERT_EQ(actual.Count(), expected.Count()) << text;
      for (int i = 0; i < actual.Count(); ++i) {
        EXPECT_EQ(actual.GetSettings(i).Name(), expected.GetSettings(i).Name()) << text;
        EXPECT_EQ(Lines(actual.GetSettings(i).Settings()),
                  Lines(expected.GetSettings(i).Settings()))
            << text;
      }
    }
  }
}

TEST(StoredSettings, LoadKeepsSetsNotNamedInTheFile) {
  TStoredSettingsList sets;
  sets.Add(std::make_unique<TStoredSettings>(u"Mine"));
  // Mine is not named in the file and stays in front, and New is appended after it.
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
  // With one set left, Delete and GetSettings throw EListError for an index outside 0..Count-1.
  EXPECT_THROW(sets.Delete(1), rtl::EListError);
  EXPECT_THROW(sets.GetSettings(-1), rtl::EListError);
}

}  // namespace
