// Lines drawn straight as bytes (every column a flat pattern of ASCII units, quotes doubled and
// backslashes escaped as they are drawn) against the same rows made through the text path: the
// same bytes in every quoting style, on one thread and on several, whole and in parts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generator/MacroTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "rtl/StringList.h"
#include "run/GenerateRows.h"
#include "run/RowFormat.h"
#include "support/RowPathsOracle.h"

namespace {

std::shared_ptr<const TRowProgram> Program(const std::vector<rtl::String>& AColumns, bool APlan) {
  rtl::TStringList columns;
  for (const rtl::String& line : AColumns) columns.Add(line);
  TRowProgramOptions options;
  options.plan = APlan;  // off: every column through the text path
  return TRowProgram::Compile(columns, TMacroTags(), std::make_shared<TRotateLists>(), options);
}

}  // namespace

TEST(ByteLines, EveryQuotingStyleWritesWhatTheTextPathWrites) {
  struct TCase {
    const char* what;
    std::vector<rtl::String> columns;
    bool sql;
    TSQLNameQuotes quotes;
    rtl::String quote;
    int64_t batch;
  } const cases[] = {
      {"the workload of two classes", {u"a=[0-9]{6}", u"b=[A-Z]{5,10}"}, false, qNone, u"\"", 1},
      {"quotes drawn and written",
       {u"a=[a\"b]{0,6}(x|\"y|)", u"b=[\"]{2}", u"c=q\"[0-9]{1,3}"},
       false,
       qNone,
       u"\"",
       1},
      {"another one-byte quote", {u"a=[a'\"]{1,5}", u"b=(it's|x)"}, false, qNone, u"'", 1},
      {"no quoting", {u"a=[a,\"]{1,5}", u"b=[0-9]"}, false, qNone, u"", 1},
      {"standard SQL", {u"a=[a'\\\\]{0,7}", u"b=(o'k|no)"}, true, qNone, u"", 1},
      {"MySQL's backslash", {u"a=[a'\\\\]{0,7}x\\\\", u"b=[\\\\]{2}"}, true, qBackticks, u"", 1},
      {"SQL Server's literals", {u"a=[a'\\\\]{0,7}", u"b=[0-9]{2}"}, true, qSquareBrackets, u"", 1},
      {"SQL Server, a backslash and a break",
       {u"a=[a\\\\]{0,3}(\\\\|\\n|x)", u"b=[0-9]{2}"},
       true,
       qSquareBrackets,
       u"",
       1},
      {"SQL in statements of several rows",
       {u"a=[a'\\\\]{0,7}", u"b=[0-9]{2}"},
       true,
       qBackticks,
       u"",
       7},
      {"a column not written", {u"@a=[a\"]{2,4}", u"b=[\"x]{1,3}"}, false, qNone, u"\"", 1},
      {"a quote of two characters", {u"a=[a']{1,4}", u"b=[0-9]"}, false, qNone, u"''", 1},
      // Row numbers, counted on in decimal from a block's first row: across powers of ten
      // (9, 99, 999 and, in the far part below, 999,999), across zero, and out of the 64-bit
      // range, where the tag writes nothing.
      {"the row's number", {u"id=%%ROW%%", u"b=[a\"z]{1,4}"}, false, qNone, u"\"", 1},
      {"a first row and a negative increment",
       {u"a=[0-9]{2}", u"r=%%ROW:5,-3%%", u"s=%%ROW:-1010,1%%", u"t=%%ROW:1,1%%"},
       false,
       qNone,
       u"\"",
       1},
      {"large increments, past the 64-bit range",
       {u"a=%%ROW:9223372036854771000,1%%", u"b=%%ROW:-9223372036854775808,4611686018427387904%%",
        u"c=%%ROW:0,-1234567890123%%", u"d=%%ROW:7,0%%", u"e=[x-z]"},
       true,
       qNone,
       u"",
       1},
      {"a digit as the quote: the text path doubles it",
       {u"a=%%ROW%%", u"b=[0-9]{2}"},
       false,
       qNone,
       u"1",
       1},
  };
  constexpr int64_t kRows = 2 * kBlockRows + 37;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = Program(c.columns, true);
    const auto text = Program(c.columns, false);
    TRowFormatSettings settings;
    settings.sql = c.sql;
    settings.sqlTable = u"t";
    settings.sqlNameQuotes = c.quotes;
    settings.sqlBatch = c.batch;
    settings.sqlLastRow = kRows;
    settings.quote = !c.quote.empty();
    settings.quoteText = c.quote;
    settings.aliasSymbol = true;
    settings.aliasText = u"@";
    const TRowFormat bytesFormat(settings, bytes->ColumnNames(), "\r\n");
    const TRowFormat textFormat(settings, text->ColumnNames(), "\r\n");
    using test_support::row_paths_detail::RunRows;
    const auto expected = RunRows(text, textFormat, kRows, 1, kRows, 99, 1);
    ASSERT_EQ(expected.error, "");
    ASSERT_EQ(expected.rows.size(), static_cast<size_t>(kRows));
    for (const int threads : {1, 3}) {
      const auto got = RunRows(bytes, bytesFormat, kRows, 1, kRows, 99, threads);
      EXPECT_EQ(got.error, "");
      ASSERT_EQ(got.rows.size(), expected.rows.size()) << threads << " threads";
      for (size_t i = 0; i < got.rows.size(); ++i)
        ASSERT_EQ(got.rows[i], expected.rows[i])
            << "row " << i + 1 << ", " << threads << " threads";
    }
    // A part that starts inside a block: the rows before it are drawn and dropped.
    const int64_t first = kBlockRows + 5, count = 40;
    const auto part = RunRows(bytes, bytesFormat, kRows, first, count, 99, 2);
    ASSERT_EQ(part.rows.size(), static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
      EXPECT_EQ(part.rows[static_cast<size_t>(i)],
                expected.rows[static_cast<size_t>(first - 1 + i)])
          << "part row " << first + i;
    // A part far on, starting inside a block: row 999,999 and the numbers after it.
    constexpr int64_t kFarRows = 1000100, kFarFirst = 999999, kFarCount = 40;
    const auto farExpected = RunRows(text, textFormat, kFarRows, kFarFirst, kFarCount, 99, 1);
    ASSERT_EQ(farExpected.rows.size(), static_cast<size_t>(kFarCount));
    const auto far = RunRows(bytes, bytesFormat, kFarRows, kFarFirst, kFarCount, 99, 3);
    EXPECT_EQ(far.rows, farExpected.rows);
  }
}
