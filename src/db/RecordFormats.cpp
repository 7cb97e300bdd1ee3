/*
 * Encodes rows as PostgreSQL COPY text lines or as value records, and quotes names for SQL
 * statements. TCopyTextFormat::AppendRow reserves a worst-case size in the output, writes in
 * place, and calls Commit with the bytes used only after the whole row is written, so a row that
 * throws never reaches Commit.
 */
#include "db/RecordFormats.h"

#include "run/TextEncoding.h"

using rtl::String;
using rtl::StringView;

TCopyTextFormat::TCopyTextFormat(const std::vector<String>& ANames,
                                 const std::vector<size_t>& AWritten)
    : FNames(ANames), FWritten(AWritten) {}

void TCopyTextFormat::AppendRow(int64_t, const std::vector<StringView>& AValues,
                                const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool,
                                const std::string_view*) const {
  // Reserves the worst case: each UTF-16 unit takes at most 3 bytes (an escape 2, a surrogate pair
  // 4 for 2 units), plus 3 per column for a tab or \N, plus the line feed. Two columns of 5 units
  // each reserve 1 + 2 × (3 + 15) = 37 bytes.
  size_t room = 1;
  for (size_t c : FWritten) room += 3 + (c < AValues.size() ? AValues[c].size() * 3 : 0);
  char* d = AOut.Reserve(room);
  size_t n = 0;
  for (size_t k = 0; k < FWritten.size(); ++k) {
    if (k) d[n++] = '\t';
    const size_t c = FWritten[k];
    if (c < ANulls.size() && ANulls[c]) {
      d[n++] = '\\';
      d[n++] = 'N';
      continue;
    }
    // A column index past the values, and not NULL, writes an empty field.
    if (c >= AValues.size()) continue;
    const StringView v = AValues[c];
    for (size_t i = 0; i < v.size();) {
      const char16_t u = v[i];
      // NextCodePoint reads a whole code point and advances i itself; PutCodePoint writes it as
      // UTF-8 and returns its length.
      if (u >= 0x80) {
        n += PutCodePoint(d + n, NextCodePoint(v, i));
        continue;
      }
      ++i;
      switch (u) {
        case u'\\':
          d[n++] = '\\';
          d[n++] = '\\';
          break;
        case u'\t':
          d[n++] = '\\';
          d[n++] = 't';
          break;
        case u'\n':
          d[n++] = '\\';
          d[n++] = 'n';
          break;
        case u'\r':
          d[n++] = '\\';
          d[n++] = 'r';
          break;
        case 0:
          throw ESQLValueError(
              u"Column " + FNames[c] +
              u": a value holds a NUL character, which PostgreSQL text cannot carry.");
        default: d[n++] = static_cast<char>(u);
      }
    }
  }
  d[n++] = '\n';
  AOut.Commit(n);
}

void TValueRecordFormat::AppendRow(int64_t, const std::vector<StringView>& AValues,
                                   const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool,
                                   const std::string_view*) const {
  AppendValueRecords(FWritten, AValues, ANulls, AOut);
}

// Doubles each inner double quote, so a"b becomes "a""b".
std::string QuoteIdentifier(StringView AName) {
  String quoted = u"\"";
  for (char16_t c : AName) {
    quoted += c;
    if (c == u'"') quoted += c;
  }
  quoted += u'"';
  return rtl::StringToUtf8(quoted);
}

// Splits at every dot, so s.t becomes "s"."t", and a dot can never be part of a name's own text.
std::string QuoteTableName(const String& AName) {
  std::string quoted;
  size_t start = 0;
  for (size_t i = 0; i <= AName.size(); ++i) {
    if (i < AName.size() && AName[i] != u'.') continue;
    if (start) quoted += '.';
    quoted += QuoteIdentifier(StringView(AName).substr(start, i - start));
    start = i + 1;
  }
  return quoted;
}

// The names ["a", "b"] give ("a", "b").
std::string QuoteIdentifierList(const std::vector<String>& ANames) {
  std::string out = "(";
  for (size_t k = 0; k < ANames.size(); ++k) out += (k ? ", " : "") + QuoteIdentifier(ANames[k]);
  return out + ")";
}
