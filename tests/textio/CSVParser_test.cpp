/*
 * Tests of TCSVParser. Each test builds a parser around a column table of a given size and sets
 * its trimming, delimiter or quote options. It then feeds lines to ParseLine, whose second
 * argument decides whether a detected delimiter is kept for later lines. Results are read back
 * through the column accessors, Delimiter(), the shared DataString() buffer and the quoted-value
 * getters. A parser remembers its delimiter between lines, so the order of calls within a test
 * matters.
 */
#include "textio/CSVParser.h"

#include <gtest/gtest.h>

#include "rtl/SysUtils.h"

using rtl::String;

namespace {

using Columns = std::vector<String>;

// Reads only the columns the table stored (ColumnCount), which can be fewer than the count
// ParseLine returns.
Columns ColumnsOf(const TCSVParser& parser) {
  Columns out;
  for (int i = 0; i < parser.ColumnCount(); ++i) out.push_back(parser.GetColumnValue(i));
  return out;
}

// Leaving trim and delimiter out gives a trimming parser that detects its delimiter from the line.
struct ParseCase {
  const char* name;
  String line;
  Columns columns;
  bool trim = true;
  char16_t delimiter = 0;  // preset delimiter, 0 to detect
};

TEST(CSVParser, LinesOnAFreshParser) {
  const ParseCase cases[] = {
      {"empty line", u"", {}},
      {"plain", u"a,b,c", {u"a", u"b", u"c"}},
      {"trailing delimiter", u"a,b,", {u"a", u"b", u""}},
      {"lone delimiter", u",", {u"", u""}},
      {"spaces trimmed", u" a , b ", {u"a", u"b"}},
      {"line of spaces, trimmed", u"   ", {u""}},
      {"line of spaces, untrimmed", u"   ", {u"   "}, false},
      {"untrimmed keeps spaces", u" a , b ", {u" a ", u" b "}, false},
      {"quoted spaces kept", u"\"  a  \" ,b", {u"  a  ", u"b"}},
      {"delimiter inside quotes", u"\"a,b\",c", {u"a,b", u"c"}},
      {"doubled quotes", u"\"say \"\"hi\"\"\",x", {u"say \"hi\"", u"x"}},
      {"quoted last column", u"a,\"b\"", {u"a", u"b"}},
      {"quoted empty column", u"\"\",x", {u"", u"x"}},
      {"quote inside unquoted column is text", u"ab\"c,d", {u"ab\"c", u"d"}},
      {"unclosed quote falls back", u"\"abc,d", {u"\"abc,d"}},
      {"text after closing quote falls back", u"\"abc\"x,d", {u"\"abc\"x,d"}},
      {"untrimmed space after closing quote falls back", u"\"a\" ,b", {u"\"a\" ,b"}, false},
      {"fallback keeps the whole untrimmed line", u"  \"a\"b , c ", {u"  \"a\"b , c "}},
      {"first candidate wins", u"abc|def;ghi", {u"abc", u"def;ghi"}},
      {"candidate after closing quote", u"\"a\";b,c", {u"a", u"b,c"}},
      {"tabs are not trimmed", u"\ta\t, b", {u"\ta\t", u"b"}},
      {"NUL ends the line", String(u"a,b") + u'\0' + u",c", {u"a", u"b"}},
      {"preset delimiter", u"a,b;c", {u"a,b", u"c"}, true, u';'},
      {"non-candidate preset delimiter", u"a\tb", {u"a", u"b"}, true, u'\t'},
      {"no candidate: one column", u"abc def", {u"abc def"}},
  };
  // A fresh parser per case keeps a delimiter detected by one case from splitting the next. No
  // case passes 500 columns, so the returned count must equal the stored one.
  for (const ParseCase& c : cases) {
    TCSVParser parser(500);
    parser.SetTrimColumns(c.trim);
    parser.SetDelimiter(c.delimiter);
    const int found = parser.ParseLine(c.line, true);
    EXPECT_EQ(ColumnsOf(parser), c.columns) << c.name;
    EXPECT_EQ(found, static_cast<int>(c.columns.size())) << c.name;
  }
}

TEST(CSVParser, QuotingOffTreatsQuotesAsText) {
  TCSVParser parser(10);
  parser.SetQuoteChar(0);
  parser.ParseLine(u"\"a,b\",c", true);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"\"a", u"b\"", u"c"}));
}

// The first two lines show no delimiter, so detection stays open (0) and an empty line stores no
// column.
TEST(CSVParser, DelimiterIsFixedByTheFirstLineThatShowsOne) {
  TCSVParser parser(500);
  parser.ParseLine(u"no delimiter here", true);
  EXPECT_EQ(parser.Delimiter(), 0);
  parser.ParseLine(u"", true);
  EXPECT_EQ(parser.Delimiter(), 0);
  EXPECT_EQ(parser.ColumnCount(), 0);

  // ';' appears before ',' in the line, so it is chosen and fixed; the following "x,y" then stays
  // one column.
  parser.ParseLine(u"a;b,c", true);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"a", u"b,c"}));
  EXPECT_EQ(parser.Delimiter(), u';');
  parser.ParseLine(u"x,y", true);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"x,y"}));

  // Clear(true) also forgets the delimiter, so "x,y" afterwards is split on ',' again.
  parser.Clear(false);  // keeps the delimiter
  EXPECT_EQ(parser.ColumnCount(), 0);
  EXPECT_EQ(parser.DataString(), u"");
  EXPECT_EQ(parser.Delimiter(), u';');
  parser.Clear(true);
  parser.ParseLine(u"x,y", true);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"x", u"y"}));
}

// With update false the line is split on the '|' it shows, but Delimiter() stays 0, so the next
// line detects ',' on its own.
TEST(CSVParser, DetectionWithoutUpdateHoldsForOneLineOnly) {
  TCSVParser parser(500);
  parser.ParseLine(u"a|b", false);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"a", u"b"}));
  EXPECT_EQ(parser.Delimiter(), 0);
  parser.ParseLine(u"c,d", false);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"c", u"d"}));
}

// 600 values into a table of 500: ParseLine counts all 600, while only columns 0 to 499 are
// stored.
TEST(CSVParser, ColumnsBeyondTheTableAreCountedNotStored) {
  String line;
  for (int i = 0; i < 600; ++i) {
    if (i) line += u',';
    line += rtl::IntToStr(i);
  }
  TCSVParser parser(500);
  EXPECT_EQ(parser.ParseLine(line, true), 600);
  EXPECT_EQ(parser.ColumnCount(), 500);
  EXPECT_EQ(parser.GetColumnValue(0), u"0");
  EXPECT_EQ(parser.GetColumnValue(499), u"499");

  // A one-column table keeps "a" and still reports 3; a table of size 0 is refused with
  // EListError.
  TCSVParser one(1);
  EXPECT_EQ(one.ParseLine(u"a,b,c", true), 3);
  EXPECT_EQ(ColumnsOf(one), (Columns{u"a"}));
  EXPECT_THROW(TCSVParser(0), rtl::EListError);
}

TEST(CSVParser, BufferIsReusedAndColumnsPointIntoIt) {
  TCSVParser parser(500);
  parser.ParseLine(u"\"a\"\"b\", long column text ,c", true);
  const size_t grown = parser.DataString().size();
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"a\"b", u"long column text", u"c"}));
  // Each column is followed by a NUL at Pos + Length.
  for (int i = 0; i < parser.ColumnCount(); ++i) {
    const TCSVColumn& col = parser.Column(i);
    // Pos counts from 1, as the -1 shows: a column at Pos 2 with Length 3 ends at index 4, where a
    // NUL must follow.
    EXPECT_EQ(parser.DataString()[col.Pos - 1 + col.Length], u'\0') << i;
  }
  // The buffer size stays at what the longer first line grew it to.
  parser.ParseLine(u"x,y", true);  // a shorter line leaves the buffer as large as it was
  EXPECT_EQ(parser.DataString().size(), grown);
  EXPECT_EQ(ColumnsOf(parser), (Columns{u"x", u"y"}));
  EXPECT_EQ(parser.ColumnView(1), u"y");
}

// The line gives a"b, an empty column and plain, each then quoted with different quote characters
// and empty-column settings.
TEST(CSVParser, QuotedColumnValues) {
  TCSVParser parser(500);
  parser.ParseLine(u"\"a\"\"b\",,plain", true);
  struct Case {
    int index;
    char16_t quote;
    bool quoteEmpty;
    String expected;
  } cases[] = {
      {0, u'"', false, u"\"a\"\"b\""}, {1, u'"', true, u"\"\""}, {1, u'"', false, u""},
      {2, u'"', false, u"\"plain\""},  // always quoted when not empty
      {2, u'\'', false, u"'plain'"},   {0, 0, true, u"a\"b"},    {1, 0, true, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parser.GetQuotedColumnValue(c.index, c.quote, c.quoteEmpty), c.expected)
        << c.index << " " << int(c.quote) << " " << c.quoteEmpty;

  // The one-argument form takes '"' as the quote and follows SetQuoteEmptyColumn for empty
  // columns.
  parser.SetQuoteEmptyColumn(true);
  EXPECT_EQ(parser.GetQuotedColumnValue(1), u"\"\"");
  EXPECT_EQ(parser.GetQuotedColumnValue(0), u"\"a\"\"b\"");
}

}  // namespace
