// Fuzz target: the delimited line parser. The first two bytes choose the parser's options
// (column capacity, quote character, trimming, delimiter candidates); the rest is text
// whose lines are parsed one after the other with the same parser, as the viewer does.
// Every column must lie inside the parsed text, and quoting a column must not fail. The
// splitter of UTF-8 bytes must agree with the parser on every line (the same columns,
// quoted flags and delimiter), and over the whole text, read as records that may hold line
// breaks inside quotes, with the parser on each record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "rtl/StringList.h"
#include "textio/CSVParser.h"
#include "textio/DelimitedSplitter.h"

namespace {

// The splitter with the parser's rules and its delimiter state: a delimiter set, or the
// candidates of which the first met is taken.
template <class Char>
void SetUpLike(TBasicDelimitedSplitter<Char>& ASplitter, const TCSVParser& AParser, bool ARecords) {
  ASplitter.SetRules({AParser.QuoteChar(), AParser.TrimColumns(), false, ARecords});
  std::basic_string<Char> delimiters;
  if (AParser.Delimiter() != 0) {
    delimiters += static_cast<Char>(AParser.Delimiter());
  } else {
    for (const char16_t c : AParser.Delimiters()) delimiters += static_cast<Char>(c);
  }
  ASplitter.SetDelimiters(delimiters, AParser.Delimiter() == 0);
}

// The parser's columns of its last line as the splitter reports fields: text and quoted flag.
std::vector<std::pair<rtl::String, bool>> ParsedColumns(const TCSVParser& AParser) {
  std::vector<std::pair<rtl::String, bool>> out;
  for (int k = 0; k < AParser.ColumnCount(); ++k)
    out.emplace_back(AParser.GetColumnValue(k), AParser.Column(k).Quoted);
  return out;
}

// Whether the splitter's record (its fields, or a malformed record) is what the parser made
// of ALine. The parser keeps at most MaxColumns of the columns it counts.
bool SameAsParser(const TCSVParser& AParser, int AFound, TRecordEnd AEnd,
                  const std::vector<std::pair<rtl::String, bool>>& ASplit, rtl::StringView ALine) {
  const auto parsed = ParsedColumns(AParser);
  if (AEnd != TRecordEnd::Complete)
    return AFound == 1 && parsed.size() == 1 && parsed[0].first == ALine && !parsed[0].second;
  return static_cast<size_t>(AFound) == ASplit.size() && parsed.size() <= ASplit.size() &&
         std::equal(parsed.begin(), parsed.end(), ASplit.begin());
}

}  // namespace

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
  TDelimitedSplitter bytesSplitter;
  std::vector<std::pair<rtl::String, bool>> split;
  for (int i = 0; i < lines.Count(); ++i) {
    if (options & 64) parser.Clear(i % 2 == 0);
    const rtl::String& line = lines[i];
    // The same line as UTF-8 through the splitter of bytes, with the parser's state before it.
    const std::string utf8 = rtl::StringToUtf8(line);
    SetUpLike(bytesSplitter, parser, false);
    bytesSplitter.Reset(utf8);
    split.clear();
    const TRecordEnd end = bytesSplitter.Next([&](const TSplitField& AField) {
      std::string value;
      AppendFieldValue(value, std::string_view(utf8), AField, parser.QuoteChar());
      split.emplace_back(rtl::Utf8ToString(value), AField.Quoted);
    });
    const char16_t delimiterBefore = parser.Delimiter();
    const int found = parser.ParseLine(line, (options & 128) != 0);
    if (!line.empty() && line.find(u'\0') == rtl::String::npos && rtl::Utf8ToString(utf8) == line) {
      QUORVANE_FUZZ_CHECK(SameAsParser(parser, found, end, split, line),
                          "the splitter of bytes and the line parser split a line apart");
      if ((options & 128) != 0 && delimiterBefore == 0)
        QUORVANE_FUZZ_CHECK(parser.Delimiter() == static_cast<char16_t>(bytesSplitter.Delimiter()),
                            "the splitter of bytes found another delimiter");
    }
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

  // The whole text as records (line breaks inside quotes are text), each record's text then
  // given to a fresh parser whose delimiter state follows the records. Each byte stands for
  // one UTF-16 unit, so both see the same characters whatever the bytes encode.
  rtl::String widened(bytes.begin(), bytes.end());
  for (char16_t& c : widened) c = static_cast<unsigned char>(c);
  TCSVParser recordParser(1 + capacity % 16);
  recordParser.SetQuoteChar(parser.QuoteChar());
  recordParser.SetTrimColumns(parser.TrimColumns());
  recordParser.SetDelimiters(parser.Delimiters());
  if (options & 32) recordParser.SetDelimiter(u';');
  if (bytes.find('\0') != std::string_view::npos) return 0;  // a NUL ends only the parser's line
  TDelimitedSplitter records;
  SetUpLike(records, recordParser, true);
  records.Reset(bytes);
  for (int guard = 0; guard <= static_cast<int>(bytes.size()); ++guard) {
    split.clear();
    const TRecordEnd end = records.Next([&](const TSplitField& AField) {
      std::string value;
      AppendFieldValue(value, bytes, AField, recordParser.QuoteChar());
      rtl::String wide(value.begin(), value.end());
      for (char16_t& c : wide) c = static_cast<unsigned char>(c);
      split.emplace_back(wide, AField.Quoted);
    });
    if (end == TRecordEnd::None) break;
    const rtl::StringView record = rtl::StringView(widened).substr(
        records.RecordBegin(), records.RecordEnd() - records.RecordBegin());
    const int found = recordParser.ParseLine(record, true);
    QUORVANE_FUZZ_CHECK(SameAsParser(recordParser, found, end, split, record),
                        "the splitter of bytes and the line parser split a record apart");
    // The records' splitter keeps the delimiter the way the parser does.
    SetUpLike(records, recordParser, true);
  }
  return 0;
}
