#include "run/RowFormat.h"

#include <array>

#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

// Doubles every ADoubled in AName, encloses the result in AOpen/AClose, and turns every
// dot into AClose . AOpen, so each dotted part is its own identifier.
String QuoteParts(const String& AName, char16_t AOpen, char16_t AClose, char16_t ADoubled) {
  String r;
  r.reserve(AName.size() + 2);
  r += AOpen;
  for (char16_t c : AName) {
    if (c == u'.') {
      r += AClose;
      r += u'.';
      r += AOpen;
      continue;
    }
    r += c;
    if (c == ADoubled) r += c;
  }
  r += AClose;
  return r;
}

// Writes the UTF-8 of code point cp at d; returns the byte count.
size_t PutCodePoint(char* d, uint32_t cp) {
  if (cp < 0x80) {
    d[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    d[0] = static_cast<char>(0xC0 | (cp >> 6));
    d[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    d[0] = static_cast<char>(0xE0 | (cp >> 12));
    d[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    d[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  d[0] = static_cast<char>(0xF0 | (cp >> 18));
  d[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  d[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  d[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The code point at v[i] (a pair counts as one, a lone surrogate as U+FFFD); advances i.
uint32_t NextCodePoint(StringView v, size_t& i) {
  const char16_t c = v[i++];
  if (rtl::IsHighSurrogate(c) && i < v.size() && rtl::IsLowSurrogate(v[i])) {
    const char16_t lo = v[i++];
    return 0x10000u + ((static_cast<uint32_t>(c) - 0xD800u) << 10) + (static_cast<uint32_t>(lo) - 0xDC00u);
  }
  if (rtl::IsHighSurrogate(c) || rtl::IsLowSurrogate(c)) return 0xFFFD;
  return c;
}

std::string Utf8(StringView s) { return rtl::StringToUtf8(s); }

}  // namespace

String QuoteSQLName(const String& Name, TSQLNameQuotes Quotes) {
  switch (Quotes) {
    case qDoubleQuotes: return QuoteParts(Name, u'"', u'"', u'"');
    case qBackticks: return QuoteParts(Name, u'`', u'`', u'`');
    case qSquareBrackets: return QuoteParts(Name, u'[', u']', u']');
    case qNone: break;
  }
  return Name;
}

void AppendQuotedValue(String& AOut, StringView AValue, bool AQuote, const String& ASQuote,
                       const String& ADoubleQuote) {
  if (!AQuote || ASQuote.empty()) {
    AOut.append(AValue);
    return;
  }
  AOut += ASQuote;
  // Exact occurrences only: doubling text that merely looks alike would change the value.
  size_t copied = 0;
  for (size_t at = AValue.find(ASQuote); at != StringView::npos;
       at = AValue.find(ASQuote, copied)) {
    AOut.append(AValue.substr(copied, at - copied));
    AOut += ADoubleQuote;
    copied = at + ASQuote.size();
  }
  AOut.append(AValue.substr(copied));
  AOut += ASQuote;
}

bool IsWrittenColumn(StringView AName, bool AAliasSymbol, const String& ASymbol) {
  return !AAliasSymbol || AName.substr(0, ASymbol.size()) != StringView(ASymbol);
}

TRowFormat::TRowFormat(const TRowFormatSettings& ASettings, const std::vector<String>& ANames,
                       const std::string& ALineBreak)
    : FSettings(ASettings), FNames(ANames), FLineBreak(ALineBreak) {
  if (FSettings.sql) {
    // SQL values are always strings in single quotes.
    FSettings.quote = true;
    FSettings.quoteText = u"'";
    FMySQL = FSettings.sqlNameQuotes == qBackticks;
  }
  for (size_t i = 0; i < FNames.size(); ++i) {
    if (IsWrittenColumn(FNames[i], FSettings.aliasSymbol, FSettings.aliasText)) FWritten.push_back(i);
  }
  FDelimiter = Utf8(FSettings.delimiter);
  if (FSettings.quote && !FSettings.quoteText.empty()) {
    FQuote = Utf8(FSettings.quoteText);
    if (FSettings.quoteText.size() == 1) FQuoteUnit = FSettings.quoteText[0];
  }
  if (FSettings.sql && !FWritten.empty()) {
    String head = u"INSERT INTO " + QuoteSQLName(FSettings.sqlTable, FSettings.sqlNameQuotes) + u" (";
    for (size_t k = 0; k < FWritten.size(); ++k) {
      if (k) head += u',';
      head += QuoteSQLName(FNames[FWritten[k]], FSettings.sqlNameQuotes);
    }
    head += u") VALUES (";
    FHead = Utf8(head);
    FTail = ");";
  }
  FTail += FLineBreak;
}

int TRowFormat::WrittenCount() const { return static_cast<int>(FWritten.size()); }

String TRowFormat::HeaderLine() const {
  String line;
  const String doubled = FSettings.quoteText + FSettings.quoteText;
  for (size_t k = 0; k < FWritten.size(); ++k) {
    if (k) line += FSettings.delimiter;
    AppendQuotedValue(line, FNames[FWritten[k]], FSettings.quote, FSettings.quoteText, doubled);
  }
  return line;
}

void TRowFormat::AppendValue(StringView v, size_t AColumn, TByteBuffer& out) const {
  if (!FQuote.empty() && FQuoteUnit == 0) {
    // A quote of several characters: quoted as text, then encoded.
    thread_local String scratch;
    scratch.clear();
    AppendQuotedValue(scratch, v, true, FSettings.quoteText, FSettings.quoteText + FSettings.quoteText);
    char* d = out.Reserve(scratch.size() * 3);
    size_t n = 0;
    for (size_t i = 0; i < scratch.size();) n += PutCodePoint(d + n, NextCodePoint(scratch, i));
    out.Commit(n);
    return;
  }
  // Worst case per unit: a doubled non-ASCII quote (6 bytes).
  char* d = out.Reserve(v.size() * 6 + 2 * FQuote.size());
  size_t n = 0;
  for (char c : FQuote) d[n++] = c;
  const char16_t q = FQuote.empty() ? 0xFFFF : FQuoteUnit;
  const bool sql = FSettings.sql;
  for (size_t i = 0; i < v.size();) {
    const char16_t c = v[i];
    if (c < 0x80) {
      ++i;
      if (c == q) {
        d[n++] = static_cast<char>(c);
      } else if (sql && (c == 0 || (c == u'\\' && FMySQL))) {
        if (!FMySQL) {
          throw ESQLValueError(u"Column " + FNames[AColumn] +
                               u": a value holds a NUL character, which SQL text cannot carry.");
        }
        d[n++] = '\\';
        d[n++] = c == 0 ? '0' : '\\';
        continue;
      }
      d[n++] = static_cast<char>(c);
      continue;
    }
    const uint32_t cp = NextCodePoint(v, i);
    n += PutCodePoint(d + n, cp);
    if (cp == q) n += PutCodePoint(d + n, cp);
  }
  for (char c : FQuote) d[n++] = c;
  out.Commit(n);
}

void TRowFormat::Append(const std::vector<StringView>& AValues, TByteBuffer& AOut) const {
  AOut.Append(FHead);
  for (size_t k = 0; k < FWritten.size(); ++k) {
    if (k) AOut.Append(FDelimiter);
    const size_t c = FWritten[k];
    AppendValue(c < AValues.size() ? AValues[c] : StringView(), c, AOut);
  }
  AOut.Append(FTail);
}
