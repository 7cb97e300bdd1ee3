/*
 * Checks the row encoders and identifier quoting by writing rows into a TByteBuffer and comparing
 * the exact bytes. TCopyTextFormat takes a column list and the indices of the columns to write, so
 * a skipped column's text must never appear. TValueRecordFormat's output is walked back with
 * ReadValueLength, which yields each value's length or kNullRecordLength. The last test shows that
 * a table name splits on its dot into separately quoted parts, while a column name stays one part.
 */
#include "db/RecordFormats.h"

#include <gtest/gtest.h>

namespace {

using rtl::String;

TEST(CopyTextFormat, EscapesWhatCopyReadsSpeciallyAndNothingElse) {
  struct Case {
    const char* what;
    String value;
    const char* expected;  // the field as written
  } cases[] = {
      {"plain", u"abc", "abc"},
      {"empty text is not NULL", u"", ""},
      {"tab, line feed, carriage return", u"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"backslash, and a text that looks like NULL", u"\\N", "\\\\N"},
      {"other controls and quotes as they are", u"\b\f\x01'\"", "\b\f\x01'\""},
      {"UTF-8, a lone surrogate as U+FFFD", u"\u00e9\U0001F600" + String(1, u'\xDC00'),
       "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Written indices {0, 2} skip "hidden", so each expected line is the escaped first field, then
    // a tab, then "x" and a line feed, and "h" must never appear.
    TCopyTextFormat format({u"a", u"hidden", u"b"}, {0, 2});
    TByteBuffer out;
    format.AppendRow(1, {c.value, u"h", u"x"}, {}, out, false);
    EXPECT_EQ(std::string(out.View()), std::string(c.expected) + "\tx\n") << c.what;
  }
  TCopyTextFormat format({u"a", u"b"}, {0, 1});
  TByteBuffer out;
  // The nulls vector {1, 0} marks the first value NULL. It is written as \N although its text is
  // empty, unlike the empty-text case above, which writes nothing.
  format.AppendRow(1, {u"", u"y"}, {1, 0}, out, false);
  EXPECT_EQ(std::string(out.View()), "\\N\ty\n");
  try {
    // The second value is three characters with a NUL in the middle, so AppendRow must throw
    // ESQLValueError naming column b rather than write it.
    format.AppendRow(2, {u"y", String(u"n\0l", 3)}, {}, out, false);
    ADD_FAILURE() << "a NUL character was written";
  } catch (const ESQLValueError& e) {
    EXPECT_EQ(e.Message(),
              u"Column b: a value holds a NUL character, which PostgreSQL text cannot carry.");
  }
}

TEST(ValueRecordFormat, RecordsReadBackAsTheValuesInUtf8) {
  TValueRecordFormat format({2, 0});
  TByteBuffer out;
  const String nul(u"a\0b", 3);
  format.AppendRow(1, {nul, u"skipped", u"\u00e9"}, {}, out, false);
  // Written order {2, 0} emits the third value before the first. Row 1 therefore gives é's bytes,
  // then the NUL-holding text. In row 2, nulls index 2 is set, so a NULL comes before "x".
  format.AppendRow(2, {u"x", u"", u""}, {0, 0, 1}, out, false);
  const char* p = out.Data();
  const auto next = [&]() -> std::string {
    const uint32_t n = ReadValueLength(p);
    if (n == kNullRecordLength) return "NULL";
    std::string v(p, n);
    p += n;
    return v;
  };
  EXPECT_EQ(next(), "\xC3\xA9");
  EXPECT_EQ(next(), std::string("a\0b", 3));
  EXPECT_EQ(next(), "NULL");
  EXPECT_EQ(next(), "x");
  EXPECT_EQ(p, out.Data() + out.Size());
}

TEST(DatabaseNames, EachPartIsOneQuotedIdentifier) {
  struct Case {
    const char16_t* name;
    const char* table;
  } cases[] = {
      {u"people", "\"people\""},
      {u"public.People", "\"public\".\"People\""},
      {u"it\"s", "\"it\"\"s\""},
      {u"x\"; DROP TABLE y; --", "\"x\"\"; DROP TABLE y; --\""},
      {u"\u00e9t\u00e9", "\"\xC3\xA9t\xC3\xA9\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteTableName(c.name), c.table) << c.table;
  // A column's dot is part of its name.
  EXPECT_EQ(QuoteIdentifier(u"a.b"), "\"a.b\"");
}

}  // namespace
