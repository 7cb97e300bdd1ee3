// Which columns a delimited or SQL line takes as bytes drawn ready (no scan): those whose
// characters need at most a quote doubled or a backslash escaped, which is done as they are
// drawn; not those the text path must cut or refuse.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "generator/MacroTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "rtl/StringList.h"
#include "run/RowFormat.h"

// Each expected vector holds one flag per column, 1 where the column is taken as bytes. A case
// where no column is taken expects an empty vector, as with a two-character quote or a column that
// another one reads.
TEST(ByteColumns, OnlyColumnsEscapedAsTheyAreDrawnAreTakenAsBytes) {
  struct TCase {
    const char* what;
    std::vector<rtl::String> columns;
    bool sql;
    TSQLNameQuotes quotes;
    rtl::String quote;
    std::vector<uint8_t> expected;
  } const cases[] = {
      {"plain letters", {u"a=[a-z]{3}"}, false, qNone, u"\"", {1}},
      {"the quote can be drawn: doubled", {u"a=[a\"]{3}"}, false, qNone, u"\"", {1}},
      {"another quote", {u"a=[a\"]{3}"}, false, qNone, u"'", {1}},
      {"no quoting", {u"a=[a\"]{3}"}, false, qNone, u"", {1}},
      {"a quote of two characters", {u"a=[a-z]{3}"}, false, qNone, u"''", {}},
      {"standard SQL takes a backslash as it is", {u"a=[a\\\\]{2}"}, true, qNone, u"", {1}},
      {"MySQL escapes a backslash", {u"a=[a\\\\]{2}"}, true, qBackticks, u"", {1}},
      {"SQL Server, a backslash without a break",
       {u"a=[a\\\\]{2}"},
       true,
       qSquareBrackets,
       u"",
       {1}},
      {"SQL Server cuts at a backslash before a break",
       {u"a=[a]{2}(\\\\|\\n)"},
       true,
       qSquareBrackets,
       u"",
       {}},
      {"a break alone in SQL Server's style",
       {u"a=[a]{2}(x|\\n)"},
       true,
       qSquareBrackets,
       u"",
       {1}},
      {"SQL's quote: doubled", {u"a=[a']{2}"}, true, qNone, u"", {1}},
      {"a tag follows the draw", {u"a=[a-z]{2}%%ROW%%"}, false, qNone, u"\"", {}},
      {"read by another column", {u"a=[a-z]{2}", u"b=%%=a%%"}, false, qNone, u"\"", {}},
      {"one of two read", {u"a=[a-z]{2}", u"b=[0-9]", u"c=%%=a%%"}, false, qNone, u"\"", {0, 1, 0}},
      {"a character beyond ASCII", {u"a=[aé]{2}"}, false, qNone, u"\"", {}},
      {"a nested group", {u"a=(a|b[0-9]){2}"}, false, qNone, u"\"", {}},
      {"a column not written", {u"@a=[a-z]{2}", u"b=[a-z]"}, false, qNone, u"\"", {0, 1}},
      // A row number alone is taken in every form of the tag; with more text or read by
      // another column it stays text.
      {"row numbers alone",
       {u"a=%%ROW%%", u"b=%%ROW:5,-3%%", u"c=%%ROW:-9223372036854775808,2%%"},
       false,
       qNone,
       u"\"",
       {1, 1, 1}},
      {"row numbers in SQL", {u"a=%%ROW%%", u"b=%%ROW:1000,-7%%"}, true, qBackticks, u"", {1, 1}},
      {"a row number with more text",
       {u"a=x%%ROW%%", u"b=%%ROW%%%%ROW%%", u"c=%%ROW%%[0-9]"},
       false,
       qNone,
       u"\"",
       {}},
      {"a row number read by another column",
       {u"a=%%ROW%%", u"b=%%=a%%", u"c=%%ROW:2,2%%"},
       false,
       qNone,
       u"\"",
       {0, 0, 1}},
      {"another tag alone", {u"a=%%DATE%%", u"b=%%UUID%%"}, false, qNone, u"\"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    rtl::TStringList columns;
    for (const rtl::String& line : c.columns) columns.Add(line);
    const auto program = TRowProgram::Compile(
        columns, TMacroTags(), std::make_shared<TRotateLists>(), TRowProgramOptions());
    TRowFormatSettings settings;
    settings.sql = c.sql;
    settings.sqlTable = u"t";
    // The quoting style selects the dialect the cases name: backticks for MySQL, where a backslash
    // is escaped, and square brackets for SQL Server, where a backslash before a break is cut.
    settings.sqlNameQuotes = c.quotes;
    settings.quote = !c.quote.empty();
    // An empty quote text turns quoting off, as in the "no quoting" case, where a drawn quote
    // still allows bytes.
    settings.quoteText = c.quote;
    settings.aliasSymbol = true;
    // With the alias symbol @, a column named @a is not written and gets 0, as in "a column not
    // written".
    settings.aliasText = u"@";
    // The format is built from the compiled program's column names with LF as the line break.
    // ByteColumns then judges each column of that same program, so the two must come from one
    // compile.
    const TRowFormat format(settings, program->ColumnNames(), "\n");
    EXPECT_EQ(format.ByteColumns(*program), c.expected);
  }
}
