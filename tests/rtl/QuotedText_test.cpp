/*
 * Tests QuoteSubStr, which cuts Count characters from a 1-based Index and wraps them in the quote
 * character, putting the escape character before each quote and each escape. Its appending form is
 * tested as well.
 */
#include "rtl/QuotedText.h"

#include <gtest/gtest.h>

namespace {

// One call's arguments and the expected string. A quote of 0 asks for the plain substring, and an
// escape of 0 leaves quotes inside as they are.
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
  const QuoteCase cases[] = {
      {u"a\"b", true, u'"', u'"', 1, 3, u"\"a\"\"b\""},
      {u"a\"b\\", true, u'"', u'\\', 1, 4, u"\"a\\\"b\\\\\""},
      {u"abc", true, u'"', u'"', 2, 0, u"\"\""},
      {u"abc", false, u'"', u'"', 2, 0, u""},
      {u"abc", true, u'"', u'"', 0, 2, u"\"\""},  // Index below 1 quotes nothing
      {u"abc", true, u'"', u'"', 4, 2, u"\"\""},  // past the end
      {u"abcdef", true, u'\'', u'\'', 2, 3, u"'bcd'"},
      {u"abcdef", true, u'\'', u'\'', 5, 99, u"'ef'"},
      {u"a'b", false, u'\'', 0, 1, 3, u"'a'b'"},  // no escape character
      {u"a\"b", true, 0, u'"', 1, 3, u"a\"b"},    // no quote: plain substring
      {u"abc", true, 0, u'"', 0, 2, u"ab"},       // Copy treats Index 0 as 1
      {u"abc", true, 0, u'"', 2, 0, u""},
      {u"abc", true, 0, u'"', 9, 2, u""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(rtl::QuoteSubStr(c.s, c.quoteEmpty, c.quote, c.escape, c.index, c.count),
              rtl::String(c.expected))
        << rtl::StringToUtf8(c.s) << " index " << c.index << " count " << c.count;
  }
  rtl::String buf = u"x,";
  // Appends after what is already in the buffer rather than replacing it.
  rtl::AppendQuotedSubStr(buf, u"a\"b", true, u'"', u'"', 1, 3);
  EXPECT_EQ(buf, u"x,\"a\"\"b\"");
}

}  // namespace
