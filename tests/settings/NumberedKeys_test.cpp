/*
 * Checks that TNumberedKeys, built once from a settings list, reports for a prefix the sorted
 * numbers written after it in key names, from 1 up to a given last. The prefix matches without
 * regard to case, and each number is taken once.
 */
#include "settings/NumberedKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Numbers = std::vector<int>;

rtl::TStringList List(const char* text) {
  rtl::TStringList l;
  l.SetText(rtl::S(text));
  return l;
}

TEST(NumberedKeys, NumbersAreThoseTheNamesHoldUpToTheLast) {
  const rtl::TStringList lst = List(
      "Columns12=a\ncolumns3=b\nCOLUMNS3=dup\nColumns012=lead zero\nColumns0=zero\n"
      "Columns=none\nColumns7 no separator\nColumnsN=2000000000\nMacroses5=m\n"
      "Columns2147483647=max\nColumns2147483648=too big\nColumns99999999999=eleven digits\n");
  // Dropped here are the repeated 3, the leading-zero 012, 0, the bare and N keys, the line
  // without a separator and the numbers past int range.
  const TNumberedKeys numbered(lst);
  struct Case {
    const char16_t* prefix;
    int last;
    Numbers expected;
  } cases[] = {
      {u"Columns", 2000000000, {3, 12}},
      {u"cOLUMNS", 12, {3, 12}},
      {u"Columns", 11, {3}},
      {u"Columns", 2147483647, {3, 12, 2147483647}},
      {u"Columns", 0, {}},
      {u"Columns1", 100, {2}},   // Columns1 followed by 2 also reads Columns12
      {u"Columns0", 100, {12}},  // the only way 012 is a key
      {u"Columns214748364", 9, {7, 8}},
      {u"Macroses", 5, {5}},
      {u"Rotates", 100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numbered.Numbers(c.prefix, c.last), c.expected) << rtl::StringToUtf8(c.prefix);
}

TEST(NumberedKeys, NumbersBeforeASuffix) {
  const rtl::TStringList lst =
      List("S1.Name=a\ns12.NAME=b\nS3.Count=1\nS4.Name.x=c\nS5.Names=d\nS.Name=e\n");
  // With a suffix, the digits must be followed by exactly .Name in any case, so S4.Name.x and
  // S5.Names do not count.
  const TNumberedKeys numbered(lst, u".Name");
  EXPECT_EQ(numbered.Numbers(u"S", 100), (Numbers{1, 12}));
  EXPECT_EQ(numbered.Numbers(u"S1", 100), (Numbers{2}));
}

}  // namespace
