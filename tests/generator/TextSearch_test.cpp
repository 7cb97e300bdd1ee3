#include "generator/TextSearch.h"

#include <gtest/gtest.h>

namespace {

constexpr int kMaxInt = 2147483647;

struct PosCase {
  const char16_t* sub;
  const char16_t* s;
  int offset;
  int limit;
  int expected;
};

TEST(PosTextEx, FindsIgnoringAsciiCaseWithinOffsetAndLimit) {
  const PosCase cases[] = {
      {u"ab", u"xxAByy", 1, kMaxInt, 3},
      {u"ab", u"xxAByy", 3, kMaxInt, 3},
      {u"ab", u"xxAByy", 4, kMaxInt, 0},
      {u"ab", u"xxAByy", 1, 3, 0},  // the occurrence would end at 4
      {u"ab", u"xxAByy", 1, 4, 3},
      {u"AB", u"xxabyy", 1, kMaxInt, 3},
      {u"a", u"A", 1, kMaxInt, 1},
      {u"\u00e9", u"\u00c9", 1, kMaxInt, 0},  // only a..z fold
      {u"\u00e9", u"x\u00e9", 1, kMaxInt, 2},
      {u"[", u"{", 1, kMaxInt, 0},  // 0x5B and 0x7B differ only in bit 0x20
      {u"%%row%%", u"a%%ROW%%", 1, kMaxInt, 2},
      {u"ab", u"xxAByy", 0, kMaxInt, 0},
      {u"ab", u"xxAByy", -3, kMaxInt, 0},
      {u"ab", u"", 1, kMaxInt, 0},
      {u"ab", u"ab", 1, 0, 0},
      {u"", u"abc", 2, kMaxInt, 2},
      {u"", u"abc", 4, kMaxInt, 4},
      {u"", u"abc", 5, kMaxInt, 0},
      {u"aab", u"aaab", 1, kMaxInt, 2},  // restart after a partial match
      {u"abcd", u"abc", 1, kMaxInt, 0},
      // A first character without case: candidates are found eight units at a time.
      {u"%City%", u"0123456789abcdef%%city%", 1, kMaxInt, 18},
      {u"%City%", u"0123456789abcdef%%city%", 1, 22, 0},  // would end past the limit
      {u"%City%", u"%CITY%xxxxxxxxxxxxx%city%", 2, kMaxInt, 20},
      {u"%%", u"%a%b%c%d%e%f%g%h%i%%", 1, kMaxInt, 19},
      {u"%%", u"%a%b%c%d%e%f%g%h%i%%", 40, kMaxInt, 0},
      {u"-x", u"--------------------X", 1, kMaxInt, 20},
  };
  for (const PosCase& c : cases) {
    EXPECT_EQ(PosTextEx(c.sub, c.s, c.offset, c.limit), c.expected)
        << rtl::StringToUtf8(c.sub) << " in " << rtl::StringToUtf8(c.s) << " from " << c.offset
        << " limit " << c.limit;
  }
}

TEST(StrUtils, IsEmptyStrAndCharPos) {
  EXPECT_TRUE(IsEmptyStr(u""));
  EXPECT_FALSE(IsEmptyStr(u" "));
  EXPECT_EQ(CharPos(u'x', u"abc"), 0);
  EXPECT_EQ(CharPos(u'b', u"abcb"), 2);
  EXPECT_EQ(CharPos(u'B', u"abcb"), 0);
  EXPECT_EQ(CharPos(u'a', u""), 0);
}

}  // namespace
