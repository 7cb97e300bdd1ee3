#include "run/GenerateRows.h"

#include <gtest/gtest.h>

#include "generator/RowValueGenerator.h"
#include "progress/Progress.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"
#include "textio/LineWriter.h"

namespace {

using rtl::String;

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

TEST(RowFormatLine, EveryLengthWithAQuoteAWideCharacterOrABackslashAnywhere) {
  // The line is written in steps of eight, four and one units: a unit written another way
  // (the quote doubled, a character beyond ASCII encoded, MySQL's backslash escaped) must be
  // met at every place of values of every length around those steps.
  struct Style {
    bool sql;
    TSQLNameQuotes names;
    char16_t quote;
    const char* escapedBackslash;
  } styles[] = {{false, qNone, u'"', "\\"}, {true, qBackticks, u'\'', "\\\\"}};
  for (const Style& style : styles) {
    TRowFormatSettings settings;
    settings.sql = style.sql;
    settings.sqlTable = u"t";
    settings.sqlNameQuotes = style.names;
    const TRowFormat format(settings, {u"v"}, "\n");
    const std::string q(1, static_cast<char>(style.quote));
    const std::string head = style.sql ? "INSERT INTO `t` (`v`) VALUES (" : "";
    const std::string tail = style.sql ? ");\n" : "\n";
    for (size_t length = 1; length <= 19; ++length) {
      for (size_t at = 0; at < length; ++at) {
        for (const char16_t odd : {style.quote, u'\u00e9', u'\\'}) {
          String value(length, u'a');
          value[at] = odd;
          std::string expected = head + q;
          for (const char16_t c : value) {
            if (c == style.quote)
              expected += q + q;
            else if (c == u'\u00e9')
              expected += "\xC3\xA9";
            else if (c == u'\\')
              expected += style.escapedBackslash;
            else
              expected += static_cast<char>(c);
          }
          expected += q + tail;
          TByteBuffer out;
          format.Append({value}, out);
          ASSERT_EQ(std::string(out.View()), expected)
              << "length " << length << " at " << at << " unit " << static_cast<int>(odd);
        }
      }
    }
  }
}

TEST(QuotedValue, DoublesEveryExactOccurrence) {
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
      // Text that only looks like the quote in another case stays as it is: doubling it
      // would change the value read back.
      {u"xABy", true, u"ab", u"abxAByab"},
      {u"xaby", true, u"ab", u"abxababyab"},
      {u"Aha", true, u"a", u"aAhaaa"},
      {u"\"\"x\"", true, u"\"", u"\"\"\"\"\"x\"\"\""},  // quotes at both ends and side by side
      {u"v", true, u"", u"v"},                          // empty quote text: no quoting
      {u"v\"", false, u"\"", u"v\""},
      {u"", true, u"\"", u"\"\""},
  };
  for (const Case& c : cases) {
    String out = u">";
    const String q = c.q;
    AppendQuotedValue(out, c.value, c.quote, q, q + q);
    EXPECT_EQ(out, String(u">") + c.expected) << rtl::StringToUtf8(c.value);
  }
}

// A list target that presses Break once it holds a given number of lines.
class BreakingList : public rtl::TStringList {
 public:
  BreakingList(TProgress& p, int at) : FProgress(p), FAt(at) {}

 protected:
  void InsertLine(int index, const String& s, rtl::TObject* object) override {
    rtl::TStringList::InsertLine(index, s, object);
    if (Count() == FAt) FProgress.BreakClick();
  }

 private:
  TProgress& FProgress;
  int FAt;
};

struct RowLoop : ::testing::Test {
  // Literal patterns, so every value is known.
  void Run(std::initializer_list<const char16_t*> cols, int64_t rows, rtl::TStringList& out,
           int threads = 1) {
    for (const char16_t* c : cols) columns.Add(c);
    TLineWriter writer(out, false);
    auto program = quorvane.Compile(columns);
    TRowFormat rowFormat(format, program->ColumnNames(), writer.LineBreakBytes());
    grs.outLines = &writer;
    grs.program = program;
    grs.format = &rowFormat;
    grs.nRows = rows;
    grs.partRows = rows;
    grs.threads = threads;
    progress.SetMax(rows);
    progress.StartProgress();
    GenerateRows(grs, progress);
  }
  TGenerateRowsSettings grs;
  TRowFormatSettings format;
  TRowValueGenerator quorvane;
  TProgress progress;
  rtl::TStringList columns, lines;
};

TEST_F(RowLoop, DelimitedLinesLeaveOutAliasColumns) {
  format.delimiter = u";";
  format.aliasSymbol = true;
  format.aliasText = u"@";
  Run({u"a=x", u"@hidden=h", u"b=say \"hi\"", u"c=%%ROW%%"}, 3, lines);
  EXPECT_EQ(lines.Text(),
            u"\"x\";\"say \"\"hi\"\"\";\"1\"\r\n\"x\";\"say \"\"hi\"\"\";\"2\"\r\n"
            u"\"x\";\"say \"\"hi\"\"\";\"3\"\r\n");
  EXPECT_EQ(progress.Position(), 3);
  EXPECT_EQ(progress.Processed(), 3);
}

TEST_F(RowLoop, QuotesAnywhereInShortAndLongValuesAreDoubled) {
  Run({u"a=1234567\"", u"b=12345678\"9", u"c=123456789abcdef\"", u"d=\"", u"e=12345678",
       u"f=\"23456789abcdefgh"},
      1, lines);
  EXPECT_EQ(lines.Text(),
            u"\"1234567\"\"\",\"12345678\"\"9\",\"123456789abcdef\"\"\",\"\"\"\",\"12345678\","
            u"\"\"\"23456789abcdefgh\"\r\n");
}

TEST_F(RowLoop, EmptyFirstValueStillGetsItsField) {
  format.quote = false;
  Run({u"a=", u"b=y", u"c="}, 1, lines);
  EXPECT_EQ(lines.Text(), u",y,\r\n");
}

TEST_F(RowLoop, SqlStatementsJoinNamesByCommaAndValuesByTheDelimiter) {
  format.sql = true;
  format.delimiter = u" | ";
  format.aliasSymbol = true;
  format.aliasText = u"#";
  format.sqlTable = u"dbo.T";
  format.sqlNameQuotes = qSquareBrackets;
  Run({u"id=%%ROW%%", u"#tmp=z", u"na]me=it's"}, 2, lines);
  EXPECT_EQ(lines.Text(),
            u"INSERT INTO [dbo].[T] ([id],[na]]me]) VALUES (N'1' | N'it''s');\r\n"
            u"INSERT INTO [dbo].[T] ([id],[na]]me]) VALUES (N'2' | N'it''s');\r\n");
}

TEST_F(RowLoop, AllColumnsHiddenGiveEmptyDelimitedLines) {
  format.aliasSymbol = true;
  format.aliasText = u"@";
  Run({u"@a=1", u"@b=2"}, 2, lines);
  EXPECT_EQ(lines.Text(), u"\r\n\r\n");
}

TEST_F(RowLoop, NoRowsForZeroOrNegativeCounts) {
  for (int64_t n : {0, -5}) {
    rtl::TStringList out;
    columns.Clear();
    Run({u"a=1"}, n, out);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(progress.Position(), 0);
  }
}

TEST_F(RowLoop, BreakLeavesACompletePrefixOfTheRowsInOrder) {
  // Pressed as soon as the first line arrives; the rows made by then are written, in order,
  // and every later block is dropped.
  format.quote = false;
  for (int threads : {1, 3}) {
    columns.Clear();
    BreakingList out(progress, 1);
    Run({u"a=%%ROW%%"}, 1000000, out, threads);
    ASSERT_GT(out.Count(), 0) << threads;
    EXPECT_LT(out.Count(), 1000000) << threads;
    for (int i = 0; i < out.Count(); ++i) ASSERT_EQ(out.Get(i), rtl::IntToStr(i + 1)) << threads;
    EXPECT_EQ(progress.Position(), out.Count()) << threads;
  }
}

TEST_F(RowLoop, TheFirstRowIsWrittenEvenWhenAlreadyTerminated) {
  progress.SetTerminated(true);
  columns.Add(u"a=1");
  TLineWriter writer(lines, false);
  auto program = quorvane.Compile(columns);
  TRowFormat rowFormat(format, program->ColumnNames(), writer.LineBreakBytes());
  grs.outLines = &writer;
  grs.program = program;
  grs.format = &rowFormat;
  grs.nRows = grs.partRows = 10;
  GenerateRows(grs, progress);
  EXPECT_EQ(lines.Count(), 1);
}

TEST_F(RowLoop, RotateLinesReadAsPatternsGiveTheSameRowsOnAnyThreadCount) {
  // Two columns splice lines of one list into their patterns on every row, on every thread
  // at once; the rows are the seed's, whichever thread makes them.
  test_support::ScratchDir scratch;
  test_support::WriteBytes(scratch / "pats.txt", "[0-9]{3}\n[A-Z]{2}\nx(a|b)\n");
  rtl::TStringList rotates;
  rotates.Add(u"<P>=" + test_support::PathString(scratch / "pats.txt"));
  quorvane.LoadRotates(rotates);
  quorvane.SetRotateAsPatterns(true);
  format.quote = false;
  grs.seed = 9;
  String first;
  for (int threads : {1, 2, 4}) {
    columns.Clear();
    rtl::TStringList out;
    Run({u"a=<P>", u"b=<P>x"}, 300000, out, threads);
    ASSERT_EQ(out.Count(), 300000) << threads;
    if (threads == 1) {
      first = out.Text();
      continue;
    }
    EXPECT_TRUE(out.Text() == first) << threads << " threads";
  }
  // Every value is a line drawn as a pattern: no name and no parenthesis is left over.
  EXPECT_EQ(first.find(u'<'), String::npos);
  EXPECT_EQ(first.find(u'('), String::npos);
}

// The lines of rows AFirst..ALast of a run of ARunRows rows with ABatch rows per statement.
String BatchedStatements(int64_t AFirst, int64_t ALast, int64_t ABatch, int64_t ARunRows) {
  String text;
  for (int64_t r = AFirst; r <= ALast; ++r) {
    if ((r - 1) % ABatch == 0) text += u"INSERT INTO t (n) VALUES ";
    text += u"('" + rtl::IntToStr(r) + u"')";
    text += r % ABatch == 0 || r == ARunRows ? u";\r\n" : u",\r\n";
  }
  return text;
}

TEST_F(RowLoop, SqlBatchesGroupRowsByTheirNumberInTheWholeRun) {
  struct Case {
    int64_t rows, batch;
    int threads;
  } cases[] = {{10, 1, 1},       {10, 3, 1},      {5, 10, 1},
               {10000, 3000, 3}, {9000, 4096, 2}, {12289, 7, 3}};
  for (const Case& c : cases) {
    columns.Clear();
    rtl::TStringList out;
    format.sql = true;
    format.sqlTable = u"t";
    format.sqlBatch = c.batch;
    format.sqlLastRow = c.rows;
    Run({u"n=%%ROW%%"}, c.rows, out, c.threads);
    EXPECT_TRUE(out.Text() == BatchedStatements(1, c.rows, c.batch, c.rows))
        << c.rows << " rows, " << c.batch << " per statement, " << c.threads << " threads";
  }
}

TEST_F(RowLoop, ABreakClosesTheOpenStatement) {
  format.sql = true;
  format.sqlTable = u"t";
  format.sqlBatch = 1000;
  format.sqlLastRow = 1000000;
  for (int threads : {1, 3}) {
    columns.Clear();
    BreakingList out(progress, 1);
    Run({u"n=%%ROW%%"}, 1000000, out, threads);
    ASSERT_GT(out.Count(), 0) << threads;
    ASSERT_LT(out.Count(), 1000000) << threads;
    // Whole statements up to the last row, which ends its statement wherever it stands.
    String expected = BatchedStatements(1, out.Count(), 1000, 1000000);
    if (out.Count() % 1000 != 0) expected.replace(expected.size() - 3, 1, u";");
    EXPECT_TRUE(out.Text() == expected) << threads << " threads, " << out.Count() << " rows";
  }
}

TEST(BatchPartRange, PartsHoldWholeStatementsAndCoverTheRowsOnce) {
  struct Case {
    int64_t rows, batch, n;
  } cases[] = {{10, 3, 2}, {10, 3, 5}, {1000003, 500, 4},    {7, 1, 3},
               {3, 10, 2}, {0, 5, 2},  {INT64_MAX, 1000, 3}, {INT64_MAX, INT64_MAX, 2}};
  for (const Case& c : cases) {
    int64_t covered = 0;  // counted this way, INT64_MAX rows cannot overflow
    for (int64_t k = 1; k <= c.n; ++k) {
      int64_t first = 0, count = 0;
      BatchPartRange(c.rows, c.batch, k, c.n, first, count);
      if (count == 0) continue;
      EXPECT_EQ(first - 1, covered) << c.rows << "/" << c.batch << " part " << k;
      EXPECT_EQ((first - 1) % c.batch, 0) << c.rows << "/" << c.batch << " part " << k;
      covered += count;
    }
    EXPECT_EQ(covered, c.rows) << c.rows << "/" << c.batch;
  }
}

TEST(PartRange, SlicesCoverTheRowsOnceInOrder) {
  struct Case {
    int64_t rows, n;
  } cases[] = {{10, 3}, {7, 7}, {3, 5}, {0, 2}, {1000003, 4}, {INT64_MAX, 3}};
  for (const Case& c : cases) {
    // Rows covered so far (counted this way, the last part of INT64_MAX rows cannot overflow).
    int64_t covered = 0;
    for (int64_t k = 1; k <= c.n; ++k) {
      int64_t first = 0, count = 0;
      PartRange(c.rows, k, c.n, first, count);
      EXPECT_EQ(first - 1, covered) << c.rows << " " << k << "/" << c.n;
      EXPECT_GE(count, 0);
      covered += count;
    }
    EXPECT_EQ(covered, c.rows) << c.rows << "/" << c.n;
  }
}

}  // namespace

namespace {

// The line the format must write for one value, built the plain way: quote doubling on
// UTF-16 text, the MySQL escapes, then UTF-8 with U+FFFD for a lone surrogate.
std::string ExpectedLine(const String& value, char16_t quote, bool sql, bool mysql) {
  String quoted;
  quoted += quote;
  for (char16_t c : value) {
    if (c == quote) quoted += quote;
    if (sql && mysql && c == u'\\') {
      quoted += u"\\\\";
      continue;
    }
    if (sql && mysql && c == 0) {
      quoted += u"\\0";
      continue;
    }
    quoted += c;
  }
  quoted += quote;
  String cleaned;
  for (size_t i = 0; i < quoted.size(); ++i) {
    const char16_t c = quoted[i];
    if (rtl::IsHighSurrogate(c) && i + 1 < quoted.size() && rtl::IsLowSurrogate(quoted[i + 1])) {
      cleaned += c;
      cleaned += quoted[++i];
    } else if (rtl::IsHighSurrogate(c) || rtl::IsLowSurrogate(c)) {
      cleaned += u'\uFFFD';
    } else {
      cleaned += c;
    }
  }
  const std::string head = !sql    ? ""
                           : mysql ? "INSERT INTO `t` (`a`) VALUES ("
                                   : "INSERT INTO t (a) VALUES (";
  return head + rtl::StringToUtf8(cleaned) + (sql ? ");" : "") + "\n";
}

// Values of every length up to three blocks of eight units, with one character that needs
// care at every position: each path of the encoder (whole blocks, the overlapping last
// block, the four-unit step, unit by unit) meets it.
TEST(RowFormatEncoding, EveryLengthAndPositionMatchesThePlainEncoding) {
  struct Style {
    const char* name;
    bool sql;
    TSQLNameQuotes names;
    char16_t quote;
  } styles[] = {{"delimited", false, qNone, u'"'},
                {"sql", true, qNone, u'\''},
                {"mysql", true, qBackticks, u'\''}};
  const String specials[] = {
      u"\"",           u"'", u"\u00e9", u"\u20ac", u"\U0001F600", String(1, u'\xD800'), u"\\",
      String(1, u'\0')};
  for (const Style& st : styles) {
    TRowFormatSettings settings;
    settings.sql = st.sql;
    settings.sqlTable = u"t";
    settings.sqlNameQuotes = st.names;
    TRowFormat format(settings, {u"a"}, "\n");
    for (size_t len = 0; len <= 24; ++len) {
      for (const String& special : specials) {
        for (size_t at = 0; at <= len; ++at) {
          String value(len, u'x');
          if (len > 0 && at < len) value.replace(at, 1, special);
          const bool nul = value.find(u'\0') != String::npos;
          TByteBuffer out;
          if (st.sql && st.names != qBackticks && nul) {
            EXPECT_THROW(format.Append({value}, out), ESQLValueError);
            continue;
          }
          format.Append({value}, out);
          ASSERT_EQ(std::string(out.View()),
                    ExpectedLine(value, st.quote, st.sql, st.names == qBackticks))
              << st.name << " length " << len << " at " << at;
        }
      }
    }
  }
}

}  // namespace

namespace {

TEST(RowFormatNulls, ANullIsAnUnquotedEmptyFieldOrTheWordNull) {
  struct Case {
    const char* what;
    bool sql;
    bool quote;
    const char* expected;
  } cases[] = {
      {"quoted delimited", false, true, "\"x\",,\"\"\n"},
      {"unquoted delimited", false, false, "x,,\n"},
      {"sql", true, true, "INSERT INTO t (a,b,c) VALUES ('x',NULL,'');\n"},
  };
  for (const Case& c : cases) {
    TRowFormatSettings settings;
    settings.sql = c.sql;
    settings.quote = c.quote;
    settings.sqlTable = u"t";
    TRowFormat format(settings, {u"a", u"b", u"c"}, "\n");
    TByteBuffer out;
    const std::vector<uint8_t> nulls = {0, 1, 0};
    format.Append({u"x", u"", u""}, out, &nulls);
    EXPECT_EQ(std::string(out.View()), c.expected) << c.what;
  }
}

}  // namespace

namespace {

// SQL Server's text: each value a Unicode literal, and never a backslash right before a line
// break inside one (the server drops both as a line continuation). The other styles keep
// their plain literals.
TEST(RowFormatSqlServer, ValuesAreUnicodeLiteralsCutBeforeABackslashLineBreak) {
  struct Case {
    const char* what;
    TSQLNameQuotes names;
    String value;
    const char* expected;  // the VALUES part
  } cases[] = {
      {"plain", qSquareBrackets, u"x", "(N'x',NULL)"},
      {"empty", qSquareBrackets, u"", "(N'',NULL)"},
      {"outside any code page", qSquareBrackets, u"\u0416\u4e2d\U0001F600",
       "(N'\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80',NULL)"},
      {"quote doubled", qSquareBrackets, u"it's", "(N'it''s',NULL)"},
      {"backslash elsewhere", qSquareBrackets, u"C:\\dir\\x\\", "(N'C:\\dir\\x\\',NULL)"},
      {"line break without backslash", qSquareBrackets, u"a\r\nb", "(N'a\r\nb',NULL)"},
      {"backslash CR LF", qSquareBrackets, u"C:\\dir\\\r\nnext",
       "(CAST(N'C:\\dir\\' AS NVARCHAR(MAX))+N'\r\nnext',NULL)"},
      {"backslash LF at the end", qSquareBrackets, u"a\\\n",
       "(CAST(N'a\\' AS NVARCHAR(MAX))+N'\n',NULL)"},
      {"backslash CR, twice, quote in a piece", qSquareBrackets, u"\\\r'\\\\\n",
       "(CAST(N'\\' AS NVARCHAR(MAX))+N'\r''\\\\'+N'\n',NULL)"},
      {"long value", qSquareBrackets, String(40, u'y') + u"\\\n" + String(40, u'z'),
       "(CAST(N'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\\' AS NVARCHAR(MAX))+N'\n"
       "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz',NULL)"},
      // Cuts met in each stretch of a long value: its first eight units, across two, in the
      // last eight, and among characters past ASCII.
      {"cut in the first eight", qSquareBrackets, u"abcdef\\\nghijklmnop",
       "(CAST(N'abcdef\\' AS NVARCHAR(MAX))+N'\nghijklmnop',NULL)"},
      {"cut across eight", qSquareBrackets, u"abcdefg\\\r\nhijklmnop",
       "(CAST(N'abcdefg\\' AS NVARCHAR(MAX))+N'\r\nhijklmnop',NULL)"},
      {"cut in the last eight", qSquareBrackets, u"abcdefghijk\\\n",
       "(CAST(N'abcdefghijk\\' AS NVARCHAR(MAX))+N'\n',NULL)"},
      {"cuts among non-ASCII", qSquareBrackets, u"\u00e9\\\n\u00e9\\\r\u00e9x",
       "(CAST(N'\xC3\xA9\\' AS NVARCHAR(MAX))+N'\n\xC3\xA9\\'+N'\r\xC3\xA9x',NULL)"},
      {"long value, backslash before no break", qSquareBrackets, u"abcdefgh\\ijklmnop\\",
       "(N'abcdefgh\\ijklmnop\\',NULL)"},
      {"standard style unchanged", qDoubleQuotes, u"C:\\dir\\\r\n\u0416",
       "('C:\\dir\\\r\n\xD0\x96',NULL)"},
      {"no quoting unchanged", qNone, u"a\\\n", "('a\\\n',NULL)"},
      {"MySQL unchanged", qBackticks, u"a\\\n", "('a\\\\\n',NULL)"},
  };
  for (const Case& c : cases) {
    TRowFormatSettings settings;
    settings.sql = true;
    settings.sqlTable = u"t";
    settings.sqlNameQuotes = c.names;
    TRowFormat format(settings, {u"a", u"b"}, "\n");
    TByteBuffer out;
    const std::vector<uint8_t> nulls = {0, 1};
    format.Append({c.value, u"v"}, out, &nulls);
    const std::string line(out.View());
    const size_t values = line.find(" VALUES ");
    ASSERT_NE(values, std::string::npos) << c.what;
    EXPECT_EQ(line.substr(values + 8), std::string(c.expected) + ";\n") << c.what;
  }
  // A NUL is refused in this style as in the standard one.
  TRowFormatSettings settings;
  settings.sql = true;
  settings.sqlTable = u"t";
  settings.sqlNameQuotes = qSquareBrackets;
  TRowFormat format(settings, {u"a"}, "\n");
  TByteBuffer out;
  EXPECT_THROW(format.Append({String(u"a\\\n") + String(1, u'\0')}, out), ESQLValueError);
}

}  // namespace
