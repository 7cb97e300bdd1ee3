/*
 * Tests how TJSONLinesFormat turns one row into a line of JSON. Line builds a format from column
 * names, the indices of the columns to write and a line break, appends row 1, and returns the
 * bytes. The cases check that string values are escaped and converted to UTF-8, and that keys
 * follow the written indices in order. They also check that a NULL flag gives null and that typed
 * columns write numbers and booleans bare only when the text is valid JSON for them.
 */
#include "run/JSONLinesFormat.h"

#include <gtest/gtest.h>

namespace {

using rtl::String;

std::string Line(const std::vector<String>& names, const std::vector<size_t>& written,
                 const std::vector<rtl::StringView>& values,
                 const std::vector<uint8_t>& nulls = {}) {
  // Every line here ends in "\r\n", so each expected string carries that break.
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
  // Each expected body is wrapped as {"k":"..."} followed by the CRLF break, so only the escaping
  // of the value differs between cases.
  for (const Case& c : cases)
    EXPECT_EQ(Line({u"k"}, {0}, {c.value}), std::string("{\"k\":\"") + c.expected + "\"}\r\n")
        << c.what;
}

TEST(JSONLinesFormat, KeysAreTheWrittenColumnsInOrderAndNullIsNull) {
  // Written indices {0, 2, 3} skip "@tmp", and the NULL flag on index 2 writes null whatever its
  // text. The quote in that key is escaped like a value's, and the empty text of "empty" stays the
  // string "".
  EXPECT_EQ(
      Line({u"id", u"@tmp", u"na\"me", u"empty"}, {0, 2, 3}, {u"1", u"t", u"x", u""}, {0, 0, 1, 0}),
      "{\"id\":\"1\",\"na\\\"me\":null,\"empty\":\"\"}\r\n");
  // With no written columns the object is empty, even though a value is given.
  EXPECT_EQ(Line({u"a"}, {}, {u"x"}), "{}\r\n");
}

}  // namespace

namespace {

// Each value written in a column of each type: a number or boolean where the value is one
// as JSON writes it, a string otherwise (so the line stays JSON), null for NULL.
TEST(JSONLinesFormat, NumberAndBooleanColumnsWriteTheirValuesBareWhenJSONReadsThem) {
  const TColumnType integer{TColumnKind::Integer}, numeric{TColumnKind::Numeric, 2},
      boolean{TColumnKind::Boolean}, date{TColumnKind::Date}, uuid{TColumnKind::Uuid};
  struct Case {
    TColumnType type;
    const char16_t* value;
    const char* expected;
  } cases[] = {
      {integer, u"17", "17"},
      {integer, u"-9223372036854775808", "-9223372036854775808"},
      {integer, u"0", "0"},
      {integer, u"-0", "-0"},
      {numeric, u"-0.50", "-0.50"},
      {numeric, u"99.99", "99.99"},
      {numeric, u"1e5", "1e5"},
      {numeric, u"2.5E-3", "2.5E-3"},
      // Not JSON numbers: strings.
      {integer, u"", "\"\""},
      {integer, u"007", "\"007\""},
      {integer, u"-", "\"-\""},
      {integer, u"+1", "\"+1\""},
      {integer, u" 1", "\" 1\""},
      {integer, u"1 ", "\"1 \""},
      {numeric, u".5", "\".5\""},
      {numeric, u"5.", "\"5.\""},
      {numeric, u"1e", "\"1e\""},
      {numeric, u"0x10", "\"0x10\""},
      {numeric, u"NaN", "\"NaN\""},
      {numeric, u"\uFF11", "\"\xEF\xBC\x91\""},  // a full-width digit
      {boolean, u"true", "true"},
      {boolean, u"FALSE", "false"},
      {boolean, u"yes", "\"yes\""},
      {boolean, u"1", "\"1\""},
      // Types JSON has no form of: strings, as text is.
      {date, u"2020-01-01", "\"2020-01-01\""},
      {uuid, u"1b4e28ba-2fa1-41d2-883f-0016d3cca427", "\"1b4e28ba-2fa1-41d2-883f-0016d3cca427\""},
      {TColumnType{}, u"17", "\"17\""},
  };
  for (const Case& c : cases) {
    // Both columns share the case's type, but column n is always flagged NULL, so each line must
    // end with "n":null. That shows NULL wins over any type.
    TJSONLinesFormat format({u"k", u"n"}, {0, 1}, "\n", {c.type, c.type});
    TByteBuffer out;
    format.AppendRow(1, {c.value, u"1"}, {0, 1}, out, false);
    EXPECT_EQ(std::string(out.View()), std::string("{\"k\":") + c.expected + ",\"n\":null}\n")
        << rtl::StringToUtf8(ColumnTypeName(c.type)) << " " << rtl::StringToUtf8(c.value);
  }
  // Types are those of the columns, not of the written ones' positions.
  TJSONLinesFormat format({u"@h", u"id", u"t"}, {1, 2}, "\n",
                          {TColumnType{}, integer, TColumnType{}});
  TByteBuffer out;
  // An empty NULL list marks no value as NULL.
  format.AppendRow(1, {u"x", u"5", u"6"}, {}, out, false);
  EXPECT_EQ(std::string(out.View()), "{\"id\":5,\"t\":\"6\"}\n");
}

}  // namespace
