/*
 * Splits one delimited line into columns in place. ParseLine copies the line into FDataString with
 * a closing NUL, then rewrites that buffer so each column's text sits contiguously and is followed
 * by a NUL. Each column is recorded in FColumns as a 1-based Pos and a Length. The delimiter is
 * taken from the first candidate met outside quotes while none is set yet. Broken quoting hands
 * the line to Fallback, and the accessors read columns back out of FDataString.
 */
#include "textio/CSVParser.h"

#include <algorithm>

#include "rtl/QuotedText.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

bool IsCandidate(char16_t c, const String& candidates) {
  return candidates.find(c) != String::npos;
}

}  // namespace

TCSVParser::TCSVParser(int AMaxColumns) : FMaxColumns(AMaxColumns) {
  if (AMaxColumns < 1)
    throw rtl::EListError(rtl::Format(u"Invalid column capacity (%d)", {AMaxColumns}));
  FColumns.resize(static_cast<size_t>(AMaxColumns));
}

void TCSVParser::Clear(bool ResetDelimiter) {
  FColumnCount = 0;
  FDataString.clear();
  if (ResetDelimiter) FDelimiter = 0;
}

// Only called from ParseLine after the buffer holds n + 1 units, so copying S again overwrites the
// half-rewritten columns and yields the whole line as column 1.
int TCSVParser::Fallback(StringView S) {
  std::copy(S.begin(), S.end(), FDataString.begin());
  FDataString[S.size()] = 0;
  FColumns[0] = {1, static_cast<int32_t>(S.size())};
  FColumnCount = 1;
  return 1;
}

int TCSVParser::ParseLine(StringView S, bool UpdateDelimiter) {
  FColumnCount = 0;
  const size_t n = S.size();
  // The buffer only grows, so it is reused across lines; the NUL at n is what stops every scan
  // below.
  if (FDataString.size() <= n) FDataString.resize(n + 1);
  std::copy(S.begin(), S.end(), FDataString.begin());
  FDataString[n] = 0;
  if (n == 0) return 0;

  char16_t* buf = FDataString.data();
  char16_t delimiter = FDelimiter;
  const bool trim = FTrimColumns;
  const char16_t quote = FQuoteChar;
  // A candidate seen outside quotes becomes the delimiter (for this line at least).
  auto detect = [&](char16_t ch) {
    // With UpdateDelimiter false the choice still holds for the rest of this line, through the
    // local copy.
    if (delimiter == 0 && IsCandidate(ch, FDelimiters)) {
      delimiter = ch;
      if (UpdateDelimiter) FDelimiter = ch;
    }
  };

  // Cursors are 0-based: r reads, w is the count written (w <= r, so the parse works in
  // place), c is where the current column starts; k counts every column of the line.
  size_t r = 0, w = 0, c = 0;
  int k = 0;
  for (;;) {
    char16_t ch = buf[r];
    while (trim && ch == u' ') ch = buf[++r];

    bool endedByDelimiter = false;
    const bool quoted = ch != 0 && quote != 0 && ch == quote;
    if (quoted) {
      ++r;
      for (;;) {
        ch = buf[r];
        if (ch == 0) return Fallback(S);  // the quote is never closed
        if (ch == quote) {
          // Reading r + 1 stays in bounds because buf[r] is a quote, not the NUL at n.
          if (buf[r + 1] == quote) {
            buf[w++] = quote;
            r += 2;
            continue;
          }
          ++r;
          while (trim && buf[r] == u' ') ++r;
          ch = buf[r];
          if (ch == 0) break;
          detect(ch);
          // Example: with ',' fixed, '"a"x' fails here and the whole line becomes one column.
          if (ch != delimiter) return Fallback(S);  // text after the closing quote
          ++r;
          endedByDelimiter = true;
          break;
        }
        buf[w++] = ch;
        ++r;
      }
    } else {
      while (ch != 0) {
        detect(ch);
        if (delimiter != 0 && ch == delimiter) {
          ++r;
          endedByDelimiter = true;
          break;
        }
        buf[w++] = ch;
        ch = buf[++r];
      }
      if (trim) {
        while (w > c && buf[w - 1] == u' ') buf[--w] = 0;
      }
    }

    buf[w] = 0;
    // Columns beyond FMaxColumns are still parsed and counted in k, but not stored.
    if (k < FMaxColumns) {
      // Example: for 'a,"b""c"' column 1 gets Pos 1 and Length 1, and column 2 gets Pos 3 and
      // Length 3 (text b"c).
      FColumns[k] = {static_cast<int32_t>(c + 1), static_cast<int32_t>(w - c), quoted};
      ++FColumnCount;
    }
    ++k;
    // Steps past the NUL just written, which fits because r already passed the delimiter.
    ++w;
    c = w;
    if (!endedByDelimiter) return k;
  }
}

StringView TCSVParser::ColumnView(int Index) const {
  const TCSVColumn& col = FColumns[Index];
  // A default Pos of 0 maps to 0, and starts past the buffer are clamped, so substr never throws.
  const size_t start =
      std::min(static_cast<size_t>(col.Pos > 0 ? col.Pos - 1 : 0), FDataString.size());
  return StringView(FDataString).substr(start, static_cast<size_t>(std::max(col.Length, 0)));
}

String TCSVParser::GetColumnValue(int Index) const { return String(ColumnView(Index)); }

String TCSVParser::GetQuotedColumnValue(int Index, char16_t QChar, bool QuoteEmpty) const {
  const TCSVColumn& col = FColumns[Index];
  return rtl::QuoteSubStr(FDataString, QuoteEmpty, QChar, QChar, col.Pos, col.Length);
}
