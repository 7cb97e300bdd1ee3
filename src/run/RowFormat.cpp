#include "run/RowFormat.h"

#include <array>

#include "generator/RowProgram.h"
#include "rtl/SysUtils.h"
#include "rtl/TextScan.h"
#include "run/TextEncoding.h"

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

namespace {
// A name as a message shows it: a NUL character as \0, which would cut the message.
String ShownName(const String& AName) {
  return rtl::StringReplace(AName, String(1, u'\0'), u"\\0", rtl::rfReplaceAll);
}
}  // namespace

String SQLNameProblem(const String& AName, bool ATable, TNameTarget ATarget) {
  const bool database = ATarget == TNameTarget::Database;
  const String what = (ATable ? u"Table name \"" : u"Column name \"") + ShownName(AName) + u"\"";
  if (AName.find(u'\0') != String::npos)
    return what + (database ? u" holds a NUL character, which no database name can."
                            : u" holds a NUL character, which SQL text cannot carry.");
  if (!ATable) return database && AName.empty() ? what + u" is empty." : String();
  // A database quotes each part, which may be blanks; SQL text may write them as they stand.
  const auto empty = [database](StringView part) {
    return database ? part.empty() : part.find_first_not_of(u" \t") == StringView::npos;
  };
  if (!database && empty(AName)) return what + u" is blank.";
  size_t parts = 0;
  for (size_t start = 0;;) {
    const size_t dot = AName.find(u'.', start);
    if (empty(StringView(AName).substr(start, dot - start)))
      return what + u" has an empty part: write table or schema.table.";
    ++parts;
    if (dot == String::npos) break;
    start = dot + 1;
  }
  if (database && parts > 2)
    return what + u" has more than two parts: write table or schema.table.";
  return String();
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
    FNational = FSettings.sqlNameQuotes == qSquareBrackets;
  }
  for (size_t i = 0; i < FNames.size(); ++i) {
    if (IsWrittenColumn(FNames[i], FSettings.aliasSymbol, FSettings.aliasText))
      FWritten.push_back(i);
  }
  FDelimiter = Utf8(FSettings.delimiter);
  if (FSettings.quote && !FSettings.quoteText.empty()) {
    FQuote = Utf8(FSettings.quoteText);
    if (FSettings.quoteText.size() == 1) FQuoteUnit = FSettings.quoteText[0];
    FDoubledQuote = FSettings.quoteText + FSettings.quoteText;
  }
  if (FSettings.sql && !FWritten.empty()) {
    String head =
        u"INSERT INTO " + QuoteSQLName(FSettings.sqlTable, FSettings.sqlNameQuotes) + u" (";
    for (size_t k = 0; k < FWritten.size(); ++k) {
      if (k) head += u',';
      head += QuoteSQLName(FNames[FWritten[k]], FSettings.sqlNameQuotes);
    }
    head += u") VALUES (";
    FHead = Utf8(head);
    FTail = ");";
    // Appended, not assigned: g++ 12 warns falsely about assigning short literals here.
    FRowHead.push_back('(');
    FRowTail.append("),", 2);
  }
  FTail += FLineBreak;
  FRowTail += FLineBreak;
  if (FSettings.sqlBatch < 1) FSettings.sqlBatch = 1;
  FCheck = std::make_shared<const TUnitCheck>(FQuote.empty() ? char16_t{0xFFFF} : FQuoteUnit,
                                              FSettings.sql, FMySQL, FNational);
  // Per column: the delimiter, two quotes, 8 for a padded store; SQL Server's N and its cast
  // (each literal after the first costs 4 bytes, '+N', paid by the backslash and the break
  // before it).
  FFixedRoom =
      8 + 4 + FWritten.size() * (FDelimiter.size() + 2 * FQuote.size() + 8 + (FNational ? 32 : 0));
}

int TRowFormat::WrittenCount() const { return static_cast<int>(FWritten.size()); }

String TRowFormat::HeaderLine() const {
  String line;
  for (size_t k = 0; k < FWritten.size(); ++k) {
    if (k) line += FSettings.delimiter;
    AppendQuotedValue(line, FNames[FWritten[k]], FSettings.quote, FSettings.quoteText,
                      FDoubledQuote);
  }
  return line;
}

void TRowFormat::AppendQuotedText(StringView v, TByteBuffer& out) const {
  // A quote of several characters: quoted as text, then encoded.
  thread_local String scratch;
  scratch.clear();
  AppendQuotedValue(scratch, v, true, FSettings.quoteText, FDoubledQuote);
  char* d = out.Reserve(scratch.size() * 3);
  size_t n = 0;
  for (size_t i = 0; i < scratch.size();) n += PutCodePoint(d + n, NextCodePoint(scratch, i));
  out.Commit(n);
}

// What a value's units are checked against: the units an output writes another way stop the
// plain copy (the quote; in SQL a NUL; in MySQL's and SQL Server's styles a backslash).
struct TRowFormat::TUnitCheck {
  char16_t quote;  // 0xFFFF: none
  bool sql;
  bool mysql;
  bool national;
  rtl::TPlainUnits plain;
  TUnitCheck(char16_t q, bool isSql, bool isMySQL, bool isNational)
      : quote(q),
        sql(isSql),
        mysql(isMySQL),
        national(isNational),
        plain(q, isSql ? u'\0' : char16_t{0xFFFF},
              isSql && (isMySQL || isNational) ? u'\\' : char16_t{0xFFFF}) {}
};

namespace {

// SQL Server's literal N'...' begun at d + AStart - 2 meets a backslash (written up to d + n)
// that a line break follows, which the server would take as a line continuation and drop
// with the break: the literal ends after the backslash and the next one begins with the
// break, joined by +. The first cut makes the first literal CAST(N'...' AS NVARCHAR(MAX)),
// moving what is written so far, so that the joined text is never cut at 4000 characters.
// Returns the new n.
size_t CutNationalLiteral(char* d, size_t AStart, size_t n, bool AFirst) {
  if (!AFirst) {
    __builtin_memcpy(d + n, "'+N'", 4);
    return n + 4;
  }
  constexpr std::string_view cast = "CAST(", castEnd = "' AS NVARCHAR(MAX))+N'";
  const size_t literal = AStart - 2;
  __builtin_memmove(d + literal + cast.size(), d + literal, n - literal);
  __builtin_memcpy(d + literal, cast.data(), cast.size());
  n += cast.size();
  __builtin_memcpy(d + n, castEnd.data(), castEnd.size());
  return n + castEnd.size();
}

}  // namespace

namespace {
[[noreturn]] __attribute__((noinline)) void RefuseNul(const String& AColumn) {
  throw ESQLValueError(u"Column " + AColumn +
                       u": a value holds a NUL character, which SQL text cannot carry.");
}
}  // namespace

inline __attribute__((always_inline)) size_t TRowFormat::PutValue(StringView v, size_t AColumn,
                                                                  char* d, size_t n,
                                                                  const TUnitCheck& check) const {
  const char16_t q = check.quote;
  const size_t start = n;
  bool cut = false;  // SQL Server's literal cut already
  size_t i = 0;
#if defined(__SSE2__)
  const size_t length = v.size();
  if (length >= 8) {
    // Eight units per step while they are plain ASCII: generated values nearly always are.
    for (; i + 8 <= length; i += 8) {
      const __m128i u = rtl::TPlainUnits::Load8(v.data() + i);
      if (!check.plain.Plain8(u)) break;
      rtl::TPlainUnits::Store8(d + n, u);
      n += 8;
    }
    if (i == length) return n;
    if (i + 8 > length) {
      // The last eight units, overlapping what is written: the same bytes again.
      const size_t j = length - 8;
      const __m128i u = rtl::TPlainUnits::Load8(v.data() + j);
      if (check.plain.Plain8(u)) {
        n -= i - j;
        rtl::TPlainUnits::Store8(d + n, u);
        return n + 8;
      }
    }
  } else if (length >= 4) {
    // A short value: its first and its last four units (overlapping when fewer than eight),
    // the upper four lanes made harmless.
    const __m128i pad = _mm_set_epi16(u'A', u'A', u'A', u'A', 0, 0, 0, 0);
    const __m128i head =
        _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v.data())), pad);
    const __m128i tail =
        _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v.data() + length - 4)), pad);
    if (check.plain.Plain8(head) && check.plain.Plain8(tail)) {
      const int first = _mm_cvtsi128_si32(_mm_packus_epi16(head, head));
      const int last = _mm_cvtsi128_si32(_mm_packus_epi16(tail, tail));
      __builtin_memcpy(d + n, &first, 4);
      __builtin_memcpy(d + n + length - 4, &last, 4);
      return n + length;
    }
  }
#endif
  while (i < v.size()) {
    const char16_t c = v[i];
    if (c < 0x80) {
      ++i;
      if (c == q) {
        d[n++] = static_cast<char>(c);
      } else if (check.sql && (c == 0 || c == u'\\')) {
        if (check.mysql) {
          d[n++] = '\\';
          d[n++] = c == 0 ? '0' : '\\';
          continue;
        }
        if (c == 0) RefuseNul(FNames[AColumn]);
        if (check.national && i < v.size() && (v[i] == u'\r' || v[i] == u'\n')) {
          d[n++] = '\\';
          n = CutNationalLiteral(d, start, n, !cut);
          cut = true;
          continue;
        }
      }
      d[n++] = static_cast<char>(c);
      continue;
    }
    const uint32_t cp = NextCodePoint(v, i);
    n += PutCodePoint(d + n, cp);
    if (cp == q) n += PutCodePoint(d + n, cp);
  }
  return n;
}

namespace {
// Copies s to d + n; returns the new n. The pieces are a few bytes: a plain loop over
// locals (the output may alias anything, so members would be read again every byte).
inline size_t PutBytes(char* d, size_t n, std::string_view s) {
  const char* p = s.data();
  const size_t len = s.size();
  for (size_t i = 0; i < len; ++i) d[n + i] = p[i];
  return n + len;
}
}  // namespace

void TRowFormat::Append(const std::vector<StringView>& AValues, TByteBuffer& AOut,
                        const std::vector<uint8_t>* ANulls) const {
  const uint8_t* nulls =
      ANulls != nullptr && ANulls->size() >= AValues.size() ? ANulls->data() : nullptr;
  AppendLine(AValues, AOut, nulls, FHead, FTail);
}

void TRowFormat::AppendRow(int64_t ARow, const std::vector<StringView>& AValues,
                           const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                           const std::string_view* AHeld) const {
  const uint8_t* nulls = ANulls.size() >= AValues.size() ? ANulls.data() : nullptr;
  const int64_t batch = FSettings.sqlBatch;
  if (!FSettings.sql || batch == 1 || FHead.empty()) {
    AppendLine(AValues, AOut, nulls, FHead, FTail, AHeld);
    return;
  }
  const bool first = (ARow - 1) % batch == 0;
  const bool last = AStopsHere || ARow % batch == 0 || ARow >= FSettings.sqlLastRow;
  AppendLine(AValues, AOut, nulls, first ? std::string_view(FHead) : std::string_view(FRowHead),
             last ? std::string_view(FTail) : std::string_view(FRowTail), AHeld);
}

std::vector<uint8_t> TRowFormat::ByteColumns(const TRowProgram& AProgram) const {
  // A quote of several units is doubled only where the whole of it stands: left to the text
  // path.
  if (!FQuote.empty() && FQuoteUnit == 0) return {};
  std::vector<uint8_t> columns(static_cast<size_t>(AProgram.ColumnCount()), 0);
  bool any = false;
  for (const size_t c : FWritten) {
    TUnitSet units;
    if (c >= columns.size() || !AProgram.CanDrawBytes(static_cast<int>(c), units)) continue;
    if (FSettings.sql && units.Has(u'\0')) continue;
    if (FSettings.sql && FNational && units.Has(u'\\') && (units.Has(u'\r') || units.Has(u'\n')))
      continue;
    columns[c] = 1;
    any = true;
  }
  if (!any) columns.clear();
  return columns;
}

TByteEscapes TRowFormat::ByteEscapes() const {
  TByteEscapes escapes;
  if (FQuoteUnit != 0 && FQuoteUnit < 128)
    escapes.before[FQuoteUnit] = static_cast<char>(FQuoteUnit);  // doubled
  if (FSettings.sql && FMySQL) escapes.before['\\'] = '\\';
  return escapes;
}

bool TRowFormat::LineGaps(std::vector<std::string>& AGaps, std::vector<size_t>& AColumns) const {
  // Statements of several rows start and end on some rows only; a quote of several units is
  // doubled only where the whole of it stands.
  if ((FSettings.sql && FSettings.sqlBatch != 1 && !FHead.empty()) ||
      (!FQuote.empty() && FQuoteUnit == 0))
    return false;
  const std::string open = (FNational ? std::string("N") : std::string()) + FQuote;
  AGaps.assign(1, FHead);
  for (size_t k = 0; k < FWritten.size(); ++k) {
    if (k) AGaps.back() += FDelimiter;
    AGaps.back() += open;
    AGaps.push_back(FQuote);
  }
  AGaps.back() += FTail;
  AColumns = FWritten;
  return true;
}

void TRowFormat::AppendLine(const std::vector<StringView>& AValues, TByteBuffer& AOut,
                            const uint8_t* nulls, std::string_view head, std::string_view tail,
                            const std::string_view* held) const {
  const std::string_view delimiter = FDelimiter, quote = FQuote;
  const bool quoteText = !quote.empty() && FQuoteUnit == 0;
  const bool sql = FSettings.sql, national = FNational;
  const size_t count = FWritten.size();
  const size_t* written = FWritten.data();
  const StringView* values = AValues.data();
  const size_t valueCount = AValues.size();
  // Room for the worst case: a doubled non-ASCII quote per unit (6 bytes) of every value
  // (written or not: a bound is enough), the held bytes and the fixed pieces.
  size_t units = 0;
  for (size_t c = 0; c < valueCount; ++c) units += values[c].size();
  size_t room = FFixedRoom + head.size() + tail.size() + units * 6;
  if (held != nullptr)
    for (size_t k = 0; k < count; ++k) room += held[written[k]].size();
  char* d = AOut.Reserve(room);
  size_t n = PutBytes(d, 0, head);
  const TUnitCheck& check = *FCheck;
  const bool oneByteQuote = quote.size() == 1;
  const char quoteByte = oneByteQuote ? quote[0] : 0;
  for (size_t k = 0; k < count; ++k) {
    if (k) n = delimiter.size() == 1 ? (d[n] = delimiter[0], n + 1) : PutBytes(d, n, delimiter);
    const size_t c = written[k];
    if (nulls != nullptr && c < valueCount && nulls[c]) {
      if (sql) n = PutBytes(d, n, "NULL");
      continue;
    }
    if (held != nullptr && held[c].data() != nullptr) {
      // Drawn as bytes that need no escape.
      const std::string_view bytes = held[c];
      if (national) d[n++] = 'N';
      if (oneByteQuote) {
        d[n++] = quoteByte;
      } else {
        n = PutBytes(d, n, quote);
      }
      __builtin_memcpy(d + n, bytes.data(), bytes.size());
      n += bytes.size();
      if (oneByteQuote) {
        d[n++] = quoteByte;
      } else {
        n = PutBytes(d, n, quote);
      }
      continue;
    }
    const StringView v = c < valueCount ? values[c] : StringView();
    if (quoteText) {
      AOut.Commit(n);
      AppendQuotedText(v, AOut);
      d = AOut.Reserve(room);
      n = 0;
      continue;
    }
    if (national) d[n++] = 'N';  // SQL Server: a Unicode literal
    if (oneByteQuote) {
      d[n++] = quoteByte;
      n = PutValue(v, c, d, n, check);
      d[n++] = quoteByte;
    } else {
      n = PutBytes(d, n, quote);
      n = PutValue(v, c, d, n, check);
      n = PutBytes(d, n, quote);
    }
  }
  n = PutBytes(d, n, tail);
  AOut.Commit(n);
}

String SQLTypeName(const TColumnType& AType, TSQLNameQuotes AQuotes, bool AKey) {
  const bool mySQL = AQuotes == qBackticks, sqlServer = AQuotes == qSquareBrackets;
  switch (AType.kind) {
    case TColumnKind::Integer: return u"BIGINT";
    case TColumnKind::Numeric: {
      String name = mySQL || sqlServer ? u"DECIMAL(38," : u"NUMERIC(38,";
      rtl::AppendInt(name, AType.scale);
      return name + u")";
    }
    case TColumnKind::Date: return u"DATE";
    case TColumnKind::Timestamp:
      return mySQL ? u"DATETIME" : sqlServer ? u"DATETIME2" : u"TIMESTAMP";
    case TColumnKind::Uuid: return mySQL ? u"CHAR(36)" : sqlServer ? u"UNIQUEIDENTIFIER" : u"UUID";
    case TColumnKind::Boolean: return sqlServer ? u"BIT" : u"BOOLEAN";
    case TColumnKind::Text: break;
  }
  // Text of any length: MySQL's TEXT stops at 64 KiB, SQL Server's TEXT is deprecated.
  if (mySQL) return AKey ? u"VARCHAR(255)" : u"LONGTEXT";
  if (sqlServer) return AKey ? u"NVARCHAR(450)" : u"NVARCHAR(MAX)";
  return u"TEXT";
}

namespace {

// "(a, b)": the quoted names of the key's columns.
String KeyColumns(const std::vector<String>& ANames, TSQLNameQuotes AQuotes) {
  String out = u"(";
  for (size_t k = 0; k < ANames.size(); ++k) {
    if (k) out += u", ";
    out += QuoteSQLName(ANames[k], AQuotes);
  }
  return out + u")";
}

String KeyColumns(const std::vector<String>& AColumns, const std::vector<size_t>& AKey,
                  TSQLNameQuotes AQuotes) {
  std::vector<String> names;
  for (size_t k : AKey) names.push_back(k < AColumns.size() ? AColumns[k] : String());
  return KeyColumns(names, AQuotes);
}

}  // namespace

String SQLCreateTableText(const String& ATable, const std::vector<String>& AColumns,
                          TSQLNameQuotes AQuotes, const std::vector<TColumnType>& ATypes,
                          const std::vector<size_t>& APrimaryKey,
                          const std::vector<TForeignKey>& AForeignKeys) {
  std::vector<bool> inKey(AColumns.size(), false);
  for (size_t k : APrimaryKey)
    if (k < inKey.size()) inKey[k] = true;
  for (const TForeignKey& fk : AForeignKeys)
    for (size_t k : fk.columns)
      if (k < inKey.size()) inKey[k] = true;
  const String table = QuoteSQLName(ATable, AQuotes);
  String columns;
  for (size_t k = 0; k < AColumns.size(); ++k) {
    if (k) columns += u", ";
    columns += QuoteSQLName(AColumns[k], AQuotes);
    columns += u' ';
    columns += SQLTypeName(k < ATypes.size() ? ATypes[k] : TColumnType{}, AQuotes, inKey[k]);
  }
  if (!APrimaryKey.empty())
    columns += u", PRIMARY KEY " + KeyColumns(AColumns, APrimaryKey, AQuotes);
  for (const TForeignKey& fk : AForeignKeys) {
    columns += u", FOREIGN KEY " + KeyColumns(AColumns, fk.columns, AQuotes) + u" REFERENCES " +
               QuoteSQLName(fk.table, AQuotes) + u" " + KeyColumns(fk.refColumns, AQuotes);
  }
  if (AQuotes == qSquareBrackets) {
    // SQL Server has no IF NOT EXISTS for tables: ask for the table's id, its name in a
    // string literal (quotes doubled).
    String literal;
    for (char16_t c : table) {
      literal += c;
      if (c == u'\'') literal += c;
    }
    return u"IF OBJECT_ID(N'" + literal + u"', N'U') IS NULL CREATE TABLE " + table + u" (" +
           columns + u");";
  }
  return u"CREATE TABLE IF NOT EXISTS " + table + u" (" + columns + u");";
}

String SQLBeginText(TSQLNameQuotes AQuotes) {
  switch (AQuotes) {
    case qBackticks: return u"START TRANSACTION;";
    case qSquareBrackets: return u"BEGIN TRANSACTION;";
    default: return u"BEGIN;";
  }
}

String SQLCommitText(TSQLNameQuotes AQuotes) {
  return AQuotes == qSquareBrackets ? u"COMMIT TRANSACTION;" : u"COMMIT;";
}
