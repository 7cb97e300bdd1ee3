#include "run/JSONLinesFormat.h"

#include <gtest/gtest.h>

namespace {

using rtl::String;

std::string Line(const std::vector<String>& names, const std::vector<size_t>& written,
                 const std::vector<rtl::StringView>& values,
                 const std::vector<uint8_t>& nulls = {}) {
  TJSONLinesFormat format(names, written, "\r\n");
  TByteBuffer out;
  format.AppendRow(1, values, nulls, out, false);
  return std::string(out.View());
}

TEST(JSONLinesFormat, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    const char* what;
    String value;
    const char* expected;  // the string's body
  } cases[] = {
      {"plain", u"abc", "abc"},
      {"quote and backslash", u"say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
      {"the short forms", u"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {"other controls as \\u00XX", String(u"\0\x01\x1f", 3), "\\u0000\\u0001\\u001f"},
      {"DEL and slash as they are", u"\x7f/", "\x7f/"},
      {"UTF-8 for the rest", u"\u00e9\u2028\U0001F600", "\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80"},
      {"a lone surrogate as U+FFFD", String(1, u'\xD83D') + u"x", "\xEF\xBF\xBDx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Line({u"k"}, {0}, {c.value}), std::string("{\"k\":\"") + c.expected + "\"}\r\n")
        << c.what;
}

TEST(JSONLinesFormat, KeysAreTheWrittenColumnsInOrderAndNullIsNull) {
  EXPECT_EQ(
      Line({u"id", u"@tmp", u"na\"me", u"empty"}, {0, 2, 3}, {u"1", u"t", u"x", u""}, {0, 0, 1, 0}),
      "{\"id\":\"1\",\"na\\\"me\":null,\"empty\":\"\"}\r\n");
  EXPECT_EQ(Line({u"a"}, {}, {u"x"}), "{}\r\n");
}

}  // namespace
