/*
 * Tests the built-in word lists, read from the folder that the fixture passes to
 * SetBuiltinListFolder before each test. FindBuiltinList looks a list up by name regardless of
 * case and returns a shared TStringList pointer, or null for an unknown name. kBuiltinListNames
 * fixes the order of the lists, and IndexOfBuiltinList follows it. The last test checks the order
 * of the folders searched.
 */
#include "generator/BuiltinLists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string U8(rtl::StringView s) { return rtl::StringToUtf8(s); }

class BuiltinLists : public ::testing::Test {
 protected:
  void SetUp() override { SetBuiltinListFolder(rtl::S(QUORVANE_LISTS_DIR)); }
};

TEST_F(BuiltinLists, EachListHasItsSizeAndCleanDistinctLines) {
  struct Case {
    const char16_t* name;
    int min, max;
  } cases[] = {
      {u"first_names", 2000, 5000}, {u"last_names", 300, 1000},   {u"cities", 800, 3000},
      {u"countries", 200, 300},     {u"street_names", 400, 2000}, {u"companies", 300, 1000},
  };
  // The cases follow kBuiltinListNames index by index, so adding or reordering a list there fails
  // this test first.
  ASSERT_EQ(std::size(cases), kBuiltinListNames.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(kBuiltinListNames[i], rtl::StringView(c.name));
    const rtl::TStringList* list = FindBuiltinList(c.name);
    ASSERT_NE(list, nullptr) << U8(c.name);
    EXPECT_GE(list->Count(), c.min) << U8(c.name);
    EXPECT_LE(list->Count(), c.max) << U8(c.name);
    std::set<String> seen;
    for (int k = 0; k < list->Count(); ++k) {
      const String& line = list->Get(k);
      EXPECT_FALSE(line.empty()) << U8(c.name) << " line " << k + 1;
      // Each line must be non-empty, have no surrounding whitespace, hold no replacement character
      // and appear only once in its list.
      EXPECT_EQ(rtl::Trim(line), line) << U8(c.name) << " line " << k + 1;
      EXPECT_EQ(line.find(u'\uFFFD'), String::npos) << U8(c.name) << " line " << k + 1;
      EXPECT_TRUE(seen.insert(line).second) << U8(c.name) << " repeats " << U8(line);
    }
  }
}

TEST_F(BuiltinLists, NamesIgnoreCaseAndOtherNamesAreNoList) {
  EXPECT_EQ(FindBuiltinList(u"Countries"), FindBuiltinList(u"countries"));
  // Index 4 follows kBuiltinListNames, in which street_names is the fifth entry.
  EXPECT_EQ(IndexOfBuiltinList(u"STREET_NAMES"), 4);
  EXPECT_EQ(FindBuiltinList(u"planets"), nullptr);
  EXPECT_EQ(FindBuiltinList(u""), nullptr);
  // A file name with its extension is not a list name.
  EXPECT_EQ(FindBuiltinList(u"cities.txt"), nullptr);
}

// Eight threads look up the same list at once. They must all get the same non-null pointer.
TEST_F(BuiltinLists, ThreadsReadingAtOnceShareOneList) {
  std::vector<const rtl::TStringList*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = FindBuiltinList(u"last_names"); });
  for (auto& t : threads) t.join();
  for (const auto* list : seen) EXPECT_EQ(list, seen[0]);
  ASSERT_NE(seen[0], nullptr);
}

TEST(BuiltinListFolders, NextToTheProgramFirstThenTheInstallPrefix) {
  const std::vector<String> folders = BuiltinListFolders();
  // Three folders are listed. The first contains /share/quorvane/lists, and the last is the
  // install folder QUORVANE_LISTS_INSTALL_DIR.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_NE(folders[0].find(u"/share/quorvane/lists"), String::npos);
  EXPECT_EQ(folders[2], rtl::S(QUORVANE_LISTS_INSTALL_DIR));
}

}  // namespace
