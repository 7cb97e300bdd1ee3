/*
 * Tests the row writer's two text helpers and its row loop. QuoteSQLName and AppendQuotedValue are
 * checked against tables of inputs and expected text. The RowLoop fixture wires a column list, a
 * value list and a TLineWriter over a string list into TGenerateRowsSettings, then calls
 * GenerateRows with a TQuorvane and a TProgress. Each test sets mode, delimiter, quoting and alias
 * fields before calling Run. Break and termination reach the loop only through the shared
 * TProgress, which is either pressed by a list at a chosen line count or set terminated before the
 * loop starts.
 */
#include "run/RowWriter.h"

#include <gtest/gtest.h>

#include "generator/QuorvaneUnit.h"
#include "progress/uProgress.h"
#include "rtl/SysUtils.h"
#include "textio/uLineReaderWriter.h"

namespace {

using rtl::String;

// The expected texts show each style splitting the name at every dot, quoting each part on its own
// and doubling that style's closing character inside it; "x." splits into "x" and an empty part,
// so it gives `x`.``.
TEST(QuoteSQLName, EachStyleQuotesDottedPartsSeparately) {
  struct Case {
    const char16_t* name;
    TSQLNameQuotes quotes;
    const char16_t* expected;
  } cases[] = {
      {u"dbo.T", qNone, u"dbo.T"},
      {u"dbo.T", qDoubleQuotes, u"\"dbo\".\"T\""},
      {u"dbo.T", qBackticks, u"`dbo`.`T`"},
      {u"dbo.T", qSquareBrackets, u"[dbo].[T]"},
      {u"a\"b", qDoubleQuotes, u"\"a\"\"b\""},
      {u"a`b", qBackticks, u"`a``b`"},
      {u"a]b", qSquareBrackets, u"[a]]b]"},  // a ] cannot end the identifier early
      {u"a[b", qSquareBrackets, u"[a[b]"},
      {u"", qDoubleQuotes, u"\"\""},
      {u"x.", qBackticks, u"`x`.``"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuoteSQLName(c.name, c.quotes), c.expected) << rtl::StringToUtf8(c.name);
}

TEST(QuotedValue, DoublesEveryOccurrenceIgnoringAsciiCase) {
  struct Case {
    const char16_t* value;
    bool quote;
    const char16_t* q;
    const char16_t* expected;
  } cases[] = {
      {u"plain", true, u"\"", u"\"plain\""},
      {u"say \"hi\"", true, u"\"", u"\"say \"\"hi\"\"\""},
      {u"it's", true, u"'", u"'it''s'"},
      {u"a**b**", true, u"**", u"**a****b******"},
      {u"xABy", true, u"ab", u"abxababyab"},  // found ignoring case, replaced by the doubled quote
      {u"Aha", true, u"a", u"aaahaaa"},       // a one-letter quote still ignores case
      {u"\"\"x\"", true, u"\"", u"\"\"\"\"\"x\"\"\""},  // quotes at both ends and side by side
      {u"v", true, u"", u"v"},              // empty quote text: no quoting
      {u"v\"", false, u"\"", u"v\""},
      {u"", true, u"\"", u"\"\""},
  };
  for (const Case& c : cases) {
    // Out starts with ">" so the check proves the call appends to existing text rather than
    // replacing it.
    String out = u">";
    const String q = c.q;
    // The doubled quote is built as q + q; for "xABy" with quote "ab", the "AB" is matched
    // ignoring case and becomes "abab", and wrapping gives "ab" + "x" + "abab" + "y" + "ab".
    AppendQuotedValue(out, c.value, c.quote, q, q + q);
    EXPECT_EQ(out, String(u">") + c.expected) << rtl::StringToUtf8(c.value);
  }
}

// A list target that presses Break once it holds a given number of lines.
class BreakingList : public rtl::TStringList {
 public:
  // Holds a reference to the progress, which must outlive the list.
  BreakingList(TProgress& p, int at) : FProgress(p), FAt(at) {}

 protected:
  // The base insert runs first so Count already includes the new line; Break is pressed when the
  // count first equals FAt.
  void InsertLine(int index, const String& s, rtl::TObject* object) override {
    rtl::TStringList::InsertLine(index, s, object);
    if (Count() == FAt) FProgress.BreakClick();
  }

 private:
  TProgress& FProgress;
  int FAt;
};

// Run appends to the shared columns list, so a test that calls Run more than once clears it first;
// the writer lives only inside Run, and GenerateRows returns before it goes away.
struct RowLoop : ::testing::Test {
  // Literal patterns, so every value is known.
  void Run(std::initializer_list<const char16_t*> cols, int32_t rows, rtl::TStringList& out) {
    for (const char16_t* c : cols) columns.Add(c);
    TLineWriter writer(out, false);
    grs.outLines = &writer;
    grs.nRows = rows;
    grs.lstColumns = &columns;
    grs.lstValues = &values;
    // Sets the progress maximum to the row count, so the tests can check Position and Processed
    // afterwards.
    progress.SetMax(rows);
    progress.StartProgress();
    GenerateRows(grs, quorvane, progress);
  }
  TGenerateRowsSettings grs;
  TQuorvane quorvane;
  TProgress progress;
  rtl::TStringList columns, values, lines;
};

TEST_F(RowLoop, DelimitedLinesLeaveOutAliasColumns) {
  grs.mode = gmFile;
  grs.sDelimiter = u";";
  grs.bQuote = true;
  grs.sQuote = u"\"";
  grs.sDoubleQuote = u"\"\"";
  grs.bAliasSymbol = true;
  grs.sAliasSymbol = u"@";
  // "@hidden" starts with the alias symbol and is left out of every line; %%ROW%% counts 1, 2, 3
  // across the three rows.
  Run({u"a=x", u"@hidden=h", u"b=say \"hi\"", u"c=%%ROW%%"}, 3, lines);
  EXPECT_EQ(lines.Text(),
            u"\"x\";\"say \"\"hi\"\"\";\"1\"\r\n\"x\";\"say \"\"hi\"\"\";\"2\"\r\n"
            u"\"x\";\"say \"\"hi\"\"\";\"3\"\r\n");
  EXPECT_EQ(progress.Position(), 3);
  EXPECT_EQ(progress.Processed(), 3);
}

TEST_F(RowLoop, QuotesAnywhereInShortAndLongValuesAreDoubled) {
  // Values are copied eight units at a time: quotes in the first block, in the units after
  // the last whole block, and values without one, on both sides of eight and sixteen units.
  grs.mode = gmFile;
  grs.sDelimiter = u",";
  grs.bQuote = true;
  grs.sQuote = u"\"";
  grs.sDoubleQuote = u"\"\"";
  // Lengths with quotes: a is 7+1, b is 8+1+1, c is 15+1, d is just the quote, e is exactly 8 with
  // no quote, and f is a quote followed by 16 units.
  Run({u"a=1234567\"", u"b=12345678\"9", u"c=123456789abcdef\"", u"d=\"", u"e=12345678",
       u"f=\"23456789abcdefgh"},
      1, lines);
  EXPECT_EQ(lines.Text(),
            u"\"1234567\"\"\",\"12345678\"\"9\",\"123456789abcdef\"\"\",\"\"\"\",\"12345678\","
            u"\"\"\"23456789abcdefgh\"\r\n");
}

TEST_F(RowLoop, EmptyFirstValueStillGetsItsField) {
  grs.mode = gmList;
  grs.sDelimiter = u",";
  // Unquoted list mode: three columns give two delimiters even when the first and last values are
  // empty, so the line is ",y,".
  Run({u"a=", u"b=y", u"c="}, 1, lines);
  EXPECT_EQ(lines.Text(), u",y,\r\n");
}

TEST_F(RowLoop, SqlStatementsJoinNamesByCommaAndValuesByTheDelimiter) {
  grs.mode = gmSQL;
  grs.sDelimiter = u" | ";
  grs.bQuote = true;
  grs.sQuote = u"'";
  grs.sDoubleQuote = u"''";
  grs.bAliasSymbol = true;
  grs.sAliasSymbol = u"#";
  grs.sSQLTableName = u"dbo.T";
  grs.qSQLNameQuotes = qSquareBrackets;
  // "#tmp" is hidden. The ']' in "na]me" is doubled inside brackets. The names are joined by ","
  // while the values are joined by " | ".
  Run({u"id=%%ROW%%", u"#tmp=z", u"na]me=it's"}, 2, lines);
  EXPECT_EQ(lines.Text(),
            u"INSERT INTO [dbo].[T] ([id],[na]]me]) VALUES ('1' | 'it''s');\r\n"
            u"INSERT INTO [dbo].[T] ([id],[na]]me]) VALUES ('2' | 'it''s');\r\n");
}

TEST_F(RowLoop, AllColumnsHiddenGiveEmptyLinesInEveryMode) {
  for (TGenerateMode mode : {gmFile, gmSQL}) {
    RowLoop::TearDown();
    TGenerateRowsSettings fresh;
    // Resets every setting to a fresh default so the first pass's mode and fields don't carry into
    // the second.
    grs = fresh;
    columns.Clear();
    grs.mode = mode;
    grs.bAliasSymbol = true;
    grs.sAliasSymbol = u"@";
    grs.sSQLTableName = u"T";
    rtl::TStringList out;
    Run({u"@a=1", u"@b=2"}, 2, out);
    // With every column hidden, each of the two rows is still an empty line ending in "\r\n", and
    // the SQL mode writes no statement text.
    EXPECT_EQ(out.Text(), u"\r\n\r\n") << mode;
  }
}

TEST_F(RowLoop, NoRowsForZeroOrNegativeCounts) {
  // Each pass uses a new output list; a count of zero or below writes nothing and leaves the
  // progress position at 0.
  for (int32_t n : {0, -5}) {
    rtl::TStringList out;
    columns.Clear();
    Run({u"a=1"}, n, out);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(progress.Position(), 0);
  }
}

TEST_F(RowLoop, BreakDuringRowFiveEndsAfterFiveCompleteRows) {
  // Break is pressed as the fifth line goes in; that row is kept and no sixth is written, so the
  // last line is "5".
  BreakingList out(progress, 5);
  Run({u"a=%%ROW%%"}, 100, out);
  EXPECT_EQ(out.Count(), 5);
  EXPECT_EQ(out.Get(4), u"5");
  EXPECT_EQ(progress.Position(), 5);
}

TEST_F(RowLoop, TheFirstRowIsWrittenEvenWhenAlreadyTerminated) {
  // Set up by hand rather than through Run, so neither SetMax nor StartProgress is called after
  // the progress is marked terminated.
  columns.Add(u"a=1");
  TLineWriter writer(lines, false);
  grs.outLines = &writer;
  grs.nRows = 10;
  grs.lstColumns = &columns;
  grs.lstValues = &values;
  progress.SetTerminated(true);
  GenerateRows(grs, quorvane, progress);
  // Of the 10 rows asked for, only the first is written; termination is seen only after it.
  EXPECT_EQ(lines.Count(), 1);
}

}  // namespace
