// How one row becomes one line: the values joined by the delimiter and quoted (delimited
// text), or one INSERT statement (SQL), encoded straight to UTF-8 with the line break
// after it. Also the quoting of SQL names and of single values, and which columns are
// written at all.
//
//   TRowFormat format(grs, program.ColumnNames(), writer.LineBreakBytes());
//   format.Append(state.Values(), chunk);        // one line, per row, into a reused buffer
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

enum TGenerateMode { gmList, gmFile, gmSQL };

enum TSQLNameQuotes { qNone, qDoubleQuotes, qBackticks, qSquareBrackets };

// A value SQL text cannot carry (a NUL character outside the MySQL style).
class ESQLValueError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Quotes a table or column name; dotted names are quoted part by part. Brackets double
// a `]` inside the name so it cannot close the identifier early.
rtl::String QuoteSQLName(const rtl::String& Name, TSQLNameQuotes Quotes);

// The quoting of one written value or header name: with AQuote on and ASQuote not
// empty, ASQuote + value with every exact occurrence of ASQuote replaced by
// ADoubleQuote + ... (the quote doubled) + ASQuote; otherwise the value unchanged.
// Appends to AOut.
void AppendQuotedValue(rtl::String& AOut, rtl::StringView AValue, bool AQuote,
                       const rtl::String& ASQuote, const rtl::String& ADoubleQuote);

// True when the column named AName is written (not marked by the alias symbol).
bool IsWrittenColumn(rtl::StringView AName, bool AAliasSymbol, const rtl::String& ASymbol);

// Bytes of lines being made: grows by doubling and is reused, so a row costs no allocation
// once the buffer has reached its working size.
class TByteBuffer {
 public:
  size_t Size() const { return FUsed; }
  size_t Capacity() const { return FData.size(); }
  const char* Data() const { return FData.data(); }
  std::string_view View() const { return {FData.data(), FUsed}; }
  void Clear() { FUsed = 0; }
  // Room for n more bytes at the end; returns where they go (commit with Commit).
  char* Reserve(size_t n) {
    if (FUsed + n > FData.size()) FData.resize(std::max(FData.size() * 2, FUsed + n + 4096));
    return FData.data() + FUsed;
  }
  void Commit(size_t n) { FUsed += n; }
  void Append(std::string_view s) {
    char* d = Reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) d[i] = s[i];
    FUsed += s.size();
  }

 private:
  std::string FData;  // its size is the room; the bytes are its first FUsed
  size_t FUsed = 0;
};

struct TRowFormatSettings {
  bool sql = false;
  rtl::String delimiter = u",";
  bool quote = true;
  rtl::String quoteText = u"\"";
  bool aliasSymbol = false;
  rtl::String aliasText;
  rtl::String sqlTable;
  TSQLNameQuotes sqlNameQuotes = qNone;
};

class TRowFormat {
 public:
  TRowFormat(const TRowFormatSettings& ASettings, const std::vector<rtl::String>& ANames,
             const std::string& ALineBreak);

  // Appends the line of one row (values at the column indexes) and the line break. A column
  // marked in ANulls (when given) is NULL: the word NULL in SQL, an empty field that is never
  // quoted in delimited text. Raises ESQLValueError for a NUL character in SQL text outside
  // the MySQL style.
  void Append(const std::vector<rtl::StringView>& AValues, TByteBuffer& AOut,
              const std::vector<uint8_t>* ANulls = nullptr) const;
  // The line of the column names (delimited text; the SQL head names them itself).
  rtl::String HeaderLine() const;
  // How many columns are written.
  int WrittenCount() const;

 private:
  // Writes one value's units at d + n (room reserved by the caller); returns the new n.
  size_t PutValue(rtl::StringView AValue, size_t AColumn, char* d, size_t n, const void* ACheck) const;
  void AppendQuotedText(rtl::StringView AValue, TByteBuffer& AOut) const;

  TRowFormatSettings FSettings;
  std::vector<rtl::String> FNames;
  std::vector<size_t> FWritten;  // indexes of the written columns, in order
  std::string FHead;             // SQL: INSERT INTO t (a,b) VALUES (
  std::string FTail;             // SQL: ); then the line break
  std::string FLineBreak;
  std::string FDelimiter;
  std::string FQuote;            // the quote as UTF-8 ("" without quoting)
  char16_t FQuoteUnit = 0;       // a one-unit quote, doubled as it is met
  bool FMySQL = false;           // backslashes are escapes in this SQL style
};
