// TCSVParser splits one delimited line into columns. It detects the delimiter among
// Delimiters, honours a quote character with doubled quotes inside quoted columns, trims
// spaces, and keeps at most MaxColumns columns. Parsing works in place in a buffer that is
// reused from line to line; columns are position and length into DataString. Its rules are
// those of TDelimitedSplitter (textio/DelimitedSplitter.h) with kLineRules, which splits
// UTF-8 bytes; this class keeps its own in-place loop because it runs for every row a list
// paints, where the shared splitter measured a fifth slower per line.
//
//   TCSVParser parser(500);
//   parser.Clear(true);                          // new file: detect the delimiter again
//   parser.ParseLine(line, true);
//   for (int i = 0; i < parser.ColumnCount(); ++i) Use(parser.GetColumnValue(i));
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/Strings.h"

struct TCSVColumn {
  int32_t Pos = 0;      // 1-based position of the first character in DataString
  int32_t Length = 0;   // number of characters (0 for an empty column)
  bool Quoted = false;  // the column stood in quotes (an empty one too: "")
};

using TCSVColumnArray = std::vector<TCSVColumn>;

class TCSVParser {
 public:
  // AMaxColumns below 1 raises rtl::EListError.
  explicit TCSVParser(int AMaxColumns);

  // ColumnCount 0 and an empty DataString; ResetDelimiter makes the next line detect it.
  void Clear(bool ResetDelimiter);
  // Parses S and returns the number of columns in it, which exceeds ColumnCount when the
  // line has more than MaxColumns. With UpdateDelimiter a detected delimiter is kept for
  // later lines. Malformed quoting makes the whole line one column.
  int ParseLine(rtl::StringView S, bool UpdateDelimiter);

  // Index must be below ColumnCount.
  rtl::String GetColumnValue(int Index) const;
  // The column's text without a copy; valid until the next ParseLine or Clear.
  rtl::StringView ColumnView(int Index) const;
  // The column's text in QChar quotes with every QChar inside doubled; an empty column gives
  // two QChar when QuoteEmpty, else the empty string. QChar 0 gives the text unquoted.
  rtl::String GetQuotedColumnValue(int Index, char16_t QChar, bool QuoteEmpty) const;
  rtl::String GetQuotedColumnValue(int Index) const {
    return GetQuotedColumnValue(Index, FQuoteChar, FQuoteEmptyColumn);
  }

  int ColumnCount() const { return FColumnCount; }
  int MaxColumns() const { return FMaxColumns; }
  const TCSVColumn& Column(int Index) const { return FColumns[Index]; }
  const rtl::String& DataString() const { return FDataString; }
  const rtl::String& Delimiters() const { return FDelimiters; }
  void SetDelimiters(const rtl::String& Value) { FDelimiters = Value; }
  char16_t Delimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t Value) { FDelimiter = Value; }
  bool TrimColumns() const { return FTrimColumns; }
  void SetTrimColumns(bool Value) { FTrimColumns = Value; }
  char16_t QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t Value) { FQuoteChar = Value; }
  bool QuoteEmptyColumn() const { return FQuoteEmptyColumn; }
  void SetQuoteEmptyColumn(bool Value) { FQuoteEmptyColumn = Value; }

 private:
  int Fallback(rtl::StringView S);

  int FMaxColumns;
  TCSVColumnArray FColumns;
  int FColumnCount = 0;
  rtl::String FDelimiters = u",;|";
  char16_t FDelimiter = 0;
  bool FTrimColumns = true;
  char16_t FQuoteChar = u'"';
  bool FQuoteEmptyColumn = false;
  rtl::String FDataString;
};
