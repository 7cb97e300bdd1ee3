/*
 * Checks the UTF-16 string helpers against tables of cases, where each row holds the inputs and
 * the expected result and a loop prints the inputs as UTF-8 on a mismatch. PosTextEx and CharPos
 * return 1-based positions with 0 for a miss, while FindUnit is 0-based and returns npos.
 */
#include "generator/uStrUtils.h"

#include <gtest/gtest.h>

namespace {

// The largest int, passed as the limit when an occurrence may run to the end of the text.
constexpr int kMaxInt = 2147483647;

// One PosTextEx call: offset is the 1-based start of the search, limit the last 1-based position
// an occurrence may reach, and expected the 1-based start found or 0.
struct PosCase {
  const char16_t* sub;
  const char16_t* s;
  int offset;
  int limit;
  int expected;
};

TEST(PosTextEx, FindsIgnoringAsciiCaseWithinOffsetAndLimit) {
  // An empty sub matches at the offset itself while the offset is at most the length plus one: in
  // "abc", offset 4 gives 4 and offset 5 gives 0.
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
      {u"[", u"{", 1, kMaxInt, 0},            // 0x5B and 0x7B differ only in bit 0x20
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
      {u"%City%", u"0123456789abcdef%%city%", 1, 22, 0},   // would end past the limit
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

TEST(FindUnit, FindsTheFirstUnitFromAnyStartInShortAndLongTexts) {
  // Thirty-one units, with quotes at indices 26 and 30, so a search from 0 passes many units
  // before its first hit.
  const rtl::String longText = u"abcdefghijklmnopqrstuvwxyz\"abc\"";
  // Positions here are 0-based; npos means the unit is absent at or after from, including when
  // from is past the end.
  struct Case {
    rtl::StringView s;
    char16_t c;
    size_t from;
    size_t expected;
  } cases[] = {
      {longText, u'"', 0, 26},
      {longText, u'"', 27, 30},
      {longText, u'"', 31, rtl::StringView::npos},
      {longText, u'a', 1, 27},
      {longText, u'Z', 0, rtl::StringView::npos},  // exact, no case folding
      {longText, u'a', 100, rtl::StringView::npos},
      {u"x", u'x', 0, 0},
      {u"", u'x', 0, rtl::StringView::npos},
      // Units that share the quote's low byte do not match.
      {u"\uFF22\u2222\uFF22\u2222\uFF22\u0022\uFF22\uFF22\uFF22", u'\u0022', 0, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindUnit(c.s, c.c, c.from), c.expected)
        << rtl::StringToUtf8(c.s) << " from " << c.from;
  }
}

TEST(StrUtils, IsEmptyStrAndCharPos) {
  EXPECT_TRUE(IsEmptyStr(u""));
  EXPECT_FALSE(IsEmptyStr(u" "));
  // The first exact match counts, so 'b' in "abcb" is 2, and both 'B' and an empty text give 0.
  EXPECT_EQ(CharPos(u'x', u"abc"), 0);
  EXPECT_EQ(CharPos(u'b', u"abcb"), 2);
  EXPECT_EQ(CharPos(u'B', u"abcb"), 0);
  EXPECT_EQ(CharPos(u'a', u""), 0);
}

// A quote of 0 turns quoting off, an escape of 0 leaves quote characters as they are, and
// quoteEmpty decides whether an empty cut still yields a pair of quotes.
struct QuoteCase {
  const char16_t* s;
  bool quoteEmpty;
  char16_t quote;
  char16_t escape;
  int index;
  int count;
  const char16_t* expected;
};

TEST(QuoteSubStr, QuotesEscapesAndCuts) {
  // A count past the end is clipped: index 5 and count 99 on "abcdef" cut "ef", which is then
  // quoted.
  const QuoteCase cases[] = {
      {u"a\"b", true, u'"', u'"', 1, 3, u"\"a\"\"b\""},
      {u"a\"b\\", true, u'"', u'\\', 1, 4, u"\"a\\\"b\\\\\""},
      {u"abc", true, u'"', u'"', 2, 0, u"\"\""},
      {u"abc", false, u'"', u'"', 2, 0, u""},
      {u"abc", true, u'"', u'"', 0, 2, u"\"\""},   // Index below 1 quotes nothing
      {u"abc", true, u'"', u'"', 4, 2, u"\"\""},   // past the end
      {u"abcdef", true, u'\'', u'\'', 2, 3, u"'bcd'"},
      {u"abcdef", true, u'\'', u'\'', 5, 99, u"'ef'"},
      {u"a'b", false, u'\'', 0, 1, 3, u"'a'b'"},   // no escape character
      {u"a\"b", true, 0, u'"', 1, 3, u"a\"b"},     // no quote: plain substring
      {u"abc", true, 0, u'"', 0, 2, u"ab"},        // Copy treats Index 0 as 1
      {u"abc", true, 0, u'"', 2, 0, u""},
      {u"abc", true, 0, u'"', 9, 2, u""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(QuoteSubStr(c.s, c.quoteEmpty, c.quote, c.escape, c.index, c.count),
              rtl::String(c.expected))
        << rtl::StringToUtf8(c.s) << " index " << c.index << " count " << c.count;
  }
  // The quoted cut is appended after what buf already holds, matching QuoteSubStr's result for the
  // same arguments.
  rtl::String buf = u"x,";
  AppendQuotedSubStr(buf, u"a\"b", true, u'"', u'"', 1, 3);
  EXPECT_EQ(buf, u"x,\"a\"\"b\"");
}

}  // namespace
