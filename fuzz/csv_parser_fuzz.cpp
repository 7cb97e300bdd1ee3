// Fuzz target: the delimited line parser. The first two bytes choose the parser's options
// (column capacity, quote character, trimming, delimiter candidates); the rest is text
// whose lines are parsed one after the other with the same parser, as the viewer does.
// Every column must lie inside the parsed text, and quoting a column must not fail.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "rtl/StringList.h"
#include "textio/CSVParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const uint8_t capacity = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  TCSVParser parser(1 + capacity % 16);
  static constexpr char16_t kQuotes[] = {u'"', u'\'', 0, u','};
  parser.SetQuoteChar(kQuotes[options & 3]);
  parser.SetTrimColumns((options & 4) != 0);
  parser.SetQuoteEmptyColumn((options & 8) != 0);
  if (options & 16) parser.SetDelimiters(u"\t ");
  if (options & 32) parser.SetDelimiter(u';');

  rtl::TStringList lines;
  lines.SetText(rtl::TStringList::DecodeText(bytes));
  for (int i = 0; i < lines.Count(); ++i) {
    if (options & 64) parser.Clear(i % 2 == 0);
    const rtl::String& line = lines[i];
    const int found = parser.ParseLine(line, (options & 128) != 0);
    QUORVANE_FUZZ_CHECK(found >= parser.ColumnCount(), "fewer columns found than kept");
    QUORVANE_FUZZ_CHECK(parser.ColumnCount() <= parser.MaxColumns(), "more columns than capacity");
    QUORVANE_FUZZ_CHECK(line.empty() == (found == 0),
                        "a line without columns, or columns without a line");
    const size_t dataSize = parser.DataString().size();
    for (int k = 0; k < parser.ColumnCount(); ++k) {
      const TCSVColumn& column = parser.Column(k);
      QUORVANE_FUZZ_CHECK(column.Pos >= 1 && column.Length >= 0, "column out of range");
      QUORVANE_FUZZ_CHECK(static_cast<size_t>(column.Pos - 1 + column.Length) <= dataSize,
                          "column ends past the parsed text");
      QUORVANE_FUZZ_CHECK(parser.ColumnView(k).size() <= line.size(),
                          "column longer than its line");
      QUORVANE_FUZZ_CHECK(parser.GetColumnValue(k) == rtl::String(parser.ColumnView(k)),
                          "column value and view differ");
      const rtl::String quoted = parser.GetQuotedColumnValue(k);
      if (parser.QuoteChar() != 0 && (column.Length > 0 || parser.QuoteEmptyColumn()))
        QUORVANE_FUZZ_CHECK(quoted.size() >= static_cast<size_t>(column.Length) + 2,
                            "a quoted column lost characters");
    }
  }
  return 0;
}
