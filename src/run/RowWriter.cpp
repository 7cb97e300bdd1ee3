#include "run/RowWriter.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "generator/QuorvaneUnit.h"
#include "generator/uStrUtils.h"
#include "progress/uProgress.h"
#include "rtl/SysUtils.h"
#include "textio/uLineReaderWriter.h"

using rtl::String;
using rtl::StringView;

namespace {

// Doubles every AQuoteChar in AName (none when 0), encloses the result in AOpen/AClose,
// and turns every dot into AClose . AOpen, so each dotted part is its own identifier.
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

// Copies n units from s to d and tells whether one of them is q: eight units per step,
// so a value is read once for both jobs.
bool CopyFindingUnit(char16_t* d, const char16_t* s, size_t n, char16_t q) {
  size_t i = 0;
  bool found = false;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi16(static_cast<short>(q));
  __m128i hits = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
    hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, needle));
  }
  found = _mm_movemask_epi8(hits) != 0;
#endif
  for (; i < n; ++i) {
    d[i] = s[i];
    found |= s[i] == q;
  }
  return found;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool SameAsciiText(StringView a, StringView b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (UpCaseAscii(a[i]) != UpCaseAscii(b[i])) return false;
  return true;
}

// The text of one row, built in place: an append is a bounds check and a copy (the
// string's own appends cost several times that on the short pieces of a row).
class TRowText {
 public:
  void Clear() { FUsed = 0; }
  StringView View() const { return StringView(FBuf.data(), FUsed); }
  void Append(StringView s) {
    // Row pieces are short (a one-unit delimiter, a value of a few units): a plain loop
    // beats a call to the library copy.
    char16_t* d = Extend(s.size());
    for (size_t i = 0; i < s.size(); ++i) d[i] = s[i];
  }
  // AValue quoted as AppendQuotedValue quotes it.
  void AppendQuoted(StringView AValue, bool AQuote, const String& ASQuote,
                    const String& ADoubleQuote) {
    if (AQuote && ASQuote.size() == 1 && !IsAsciiLetter(ASQuote[0])) {
      // The usual case, no quote inside: the value between two quotes, copied and checked
      // in one pass; a value holding a quote is taken back and quoted below.
      const char16_t q = ASQuote[0];
      char16_t* d = Extend(AValue.size() + 2);
      d[0] = q;
      const bool quoteInside = CopyFindingUnit(d + 1, AValue.data(), AValue.size(), q);
      d[AValue.size() + 1] = q;
      if (!quoteInside) return;
      FUsed -= AValue.size() + 2;
    }
    if (!AQuote || ASQuote.empty()) {
      Append(AValue);
      return;
    }
    FScratch.clear();
    AppendQuotedValue(FScratch, AValue, AQuote, ASQuote, ADoubleQuote);
    Append(FScratch);
  }

 private:
  // Room for n more units at the end; returns where they go.
  char16_t* Extend(size_t n) {
    if (FUsed + n > FBuf.size()) FBuf.resize(std::max(FBuf.size() * 2, FUsed + n + 256));
    char16_t* at = FBuf.data() + FUsed;
    FUsed += n;
    return at;
  }

  String FBuf;  // its size is the room; the row is its first FUsed units
  size_t FUsed = 0;
  String FScratch;
};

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
  const size_t n = ASQuote.size();
  const char16_t first = UpCaseAscii(ASQuote[0]);
  if (n == 1 && !IsAsciiLetter(ASQuote[0])) {
    // The usual quote (" or '): case plays no part, so a plain character search does.
    size_t copied = 0;
    for (size_t at = FindUnit(AValue, first); at != StringView::npos;
         at = FindUnit(AValue, first, copied)) {
      AOut.append(AValue.substr(copied, at - copied));
      AOut += ADoubleQuote;
      copied = at + 1;
    }
    AOut.append(AValue.substr(copied));
    AOut += ASQuote;
    return;
  }
  size_t copied = 0;
  size_t i = 0;
  while (i + n <= AValue.size()) {
    if (UpCaseAscii(AValue[i]) == first && SameAsciiText(ASQuote, AValue.substr(i, n))) {
      AOut.append(AValue.substr(copied, i - copied));
      AOut += ADoubleQuote;
      i += n;
      copied = i;
    } else {
      ++i;
    }
  }
  AOut.append(AValue.substr(copied));
  AOut += ASQuote;
}

bool IsWrittenColumn(StringView AName, bool AAliasSymbol, const String& ASymbol) {
  return !AAliasSymbol || AName.substr(0, ASymbol.size()) != StringView(ASymbol);
}

void GenerateRows(TGenerateRowsSettings& AGRS, TQuorvane& AQuorvane, TProgress& AProgress) {
  const rtl::TStringList& columns = *AGRS.lstColumns;
  rtl::TStringList& values = *AGRS.lstValues;
  const bool sql = AGRS.mode == gmSQL;

  // Which columns are written, and the statement head: both once per run.
  std::vector<char> written(static_cast<size_t>(columns.Count()));
  String head;
  for (int i = 0; i < columns.Count(); ++i) {
    const String& line = columns.Get(i);
    const StringView name = StringView(line).substr(0, line.find(u'='));
    written[static_cast<size_t>(i)] = IsWrittenColumn(name, AGRS.bAliasSymbol, AGRS.sAliasSymbol);
    if (!sql || !written[static_cast<size_t>(i)]) continue;
    if (head.empty()) {
      head = u"INSERT INTO ";
      head += QuoteSQLName(AGRS.sSQLTableName, AGRS.qSQLNameQuotes);
      head += u" (";
    } else {
      head += u',';
    }
    head += QuoteSQLName(String(name), AGRS.qSQLNameQuotes);
  }
  if (!head.empty()) head += u") VALUES (";

  // Rows are counted locally and published in small batches: two shared atomic additions
  // per row cost more than making a short row. Whatever happens, the rows written count.
  struct PendingRows {
    TProgress& progress;
    int64_t rows = 0;
    void Publish() {
      if (rows == 0) return;
      progress.IncProcessed(rows);
      progress.IncProgress(rows);
      rows = 0;
    }
    ~PendingRows() { Publish(); }
  } pending{AProgress};
  constexpr int64_t kPublishEvery = 64;

  TRowText line;  // reused for every row
  for (int32_t row = 1; row <= AGRS.nRows; ++row) {
    AQuorvane.GenerateValues(row, columns, values, AGRS.bProcessMacroses);
    line.Clear();
    bool first = true;
    const int count = values.Count();
    for (int i = 0; i < count; ++i) {
      if (static_cast<size_t>(i) < written.size() && !written[static_cast<size_t>(i)]) continue;
      if (first) {
        if (sql) line.Append(head);
        first = false;
      } else {
        line.Append(AGRS.sDelimiter);
      }
      line.AppendQuoted(values.Get(i), AGRS.bQuote, AGRS.sQuote, AGRS.sDoubleQuote);
    }
    if (sql && !line.View().empty()) line.Append(u");");
    AGRS.outLines->WriteLine(line.View());
    if (++pending.rows == kPublishEvery) pending.Publish();
    if (AProgress.Terminated()) break;
  }
}
