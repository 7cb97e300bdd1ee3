#include "run/JSONLinesFormat.h"

#include "rtl/AsciiText.h"
#include "run/TextEncoding.h"

using rtl::String;
using rtl::StringView;

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes the escaped UTF-8 of v at d (room for 6 bytes per unit reserved); returns the new n.
size_t PutJSONText(StringView v, char* d, size_t n) {
  for (size_t i = 0; i < v.size();) {
    const char16_t c = v[i];
    if (c >= 0x20 && c < 0x80) {
      ++i;
      if (c == u'"' || c == u'\\') d[n++] = '\\';
      d[n++] = static_cast<char>(c);
      continue;
    }
    if (c < 0x20) {
      ++i;
      d[n++] = '\\';
      switch (c) {
        case u'\b': d[n++] = 'b'; break;
        case u'\f': d[n++] = 'f'; break;
        case u'\n': d[n++] = 'n'; break;
        case u'\r': d[n++] = 'r'; break;
        case u'\t': d[n++] = 't'; break;
        default:
          d[n++] = 'u';
          d[n++] = '0';
          d[n++] = '0';
          d[n++] = kHex[c >> 4];
          d[n++] = kHex[c & 15];
      }
      continue;
    }
    // This branch does not advance i itself, so NextCodePoint must move i past the one or two
    // units it reads; PutCodePoint returns the bytes it wrote.
    n += PutCodePoint(d + n, NextCodePoint(v, i));
  }
  return n;
}

}  // namespace

bool IsJSONNumber(StringView AText) {
  size_t i = 0;
  const size_t n = AText.size();
  auto digits = [&] {
    const size_t from = i;
    while (i < n && AText[i] >= u'0' && AText[i] <= u'9') ++i;
    return i - from;
  };
  if (i < n && AText[i] == u'-') ++i;
  // A leading 0 takes no further digits, so "01" stops with i at 1 and fails the final i == n
  // test.
  if (i < n && AText[i] == u'0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < n && AText[i] == u'.') {
    ++i;
    // Here "1.", "1e", "-" and "" all fail, because a digits() call finds none.
    if (digits() == 0) return false;
  }
  if (i < n && (AText[i] == u'e' || AText[i] == u'E')) {
    ++i;
    if (i < n && (AText[i] == u'+' || AText[i] == u'-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

void AppendJSONStringBody(StringView AText, std::string& AOut) {
  const size_t at = AOut.size();
  // The buffer grows by the worst case, PutJSONText starts writing at the old size, and the buffer
  // shrinks back to the bytes actually written.
  AOut.resize(at + AText.size() * 6);
  AOut.resize(PutJSONText(AText, AOut.data(), at));
}

TJSONLinesFormat::TJSONLinesFormat(const std::vector<String>& ANames,
                                   const std::vector<size_t>& AWritten,
                                   const std::string& ALineBreak,
                                   const std::vector<TColumnType>& ATypes)
    : FWritten(AWritten), FLineEnd("}" + ALineBreak) {
  for (size_t k = 0; k < FWritten.size(); ++k) {
    // A column index past ATypes counts as text, so the default empty ATypes writes every value as
    // a string.
    const TColumnKind kind =
        FWritten[k] < ATypes.size() ? ATypes[FWritten[k]].kind : TColumnKind::Text;
    FForms.push_back(kind == TColumnKind::Integer || kind == TColumnKind::Numeric
                         ? TValueForm::Number
                     : kind == TColumnKind::Boolean ? TValueForm::Boolean
                                                    : TValueForm::String);
    // The first key opens the object with { and later keys start with a comma, so AppendRow needs
    // no separator logic.
    std::string key = k == 0 ? "{\"" : ",\"";
    AppendJSONStringBody(ANames[FWritten[k]], key);
    key += "\":";
    FKeys.push_back(std::move(key));
  }
  // With no written columns no key carries the {, so each row becomes {} and the line break.
  if (FKeys.empty()) FLineEnd = "{" + FLineEnd;
}

void TJSONLinesFormat::AppendRow(int64_t, const std::vector<StringView>& AValues,
                                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool,
                                 const std::string_view*) const {
  // The extra 6 per column covers null (4), false (5) or a string's two quotes. Together with six
  // per value unit, this bounds every write below.
  size_t room = FLineEnd.size();
  for (size_t k = 0; k < FWritten.size(); ++k) {
    const size_t c = FWritten[k];
    room += FKeys[k].size() + 6 + (c < AValues.size() ? AValues[c].size() * 6 : 0);
  }
  char* d = AOut.Reserve(room);
  size_t n = 0;
  for (size_t k = 0; k < FWritten.size(); ++k) {
    const size_t c = FWritten[k];
    for (char b : FKeys[k]) d[n++] = b;
    // A NULL flag wins over the column's form, whatever the value text holds.
    if (c < ANulls.size() && ANulls[c]) {
      for (char b : std::string_view("null")) d[n++] = b;
      continue;
    }
    const StringView v = c < AValues.size() ? AValues[c] : StringView();
    // IsJSONNumber accepts only ASCII, so the narrowing cast keeps every unit. "-0.50" is written
    // bare, while "1,5" or "" falls through to a quoted string.
    if (FForms[k] == TValueForm::Number && IsJSONNumber(v)) {
      for (char16_t u : v) d[n++] = static_cast<char>(u);
      continue;
    }
    if (FForms[k] == TValueForm::Boolean) {
      // "TRUE" is written as true; any text other than true or false is quoted.
      const bool yes = rtl::SameAsciiText(v, u"true");
      if (yes || rtl::SameAsciiText(v, u"false")) {
        for (char b : std::string_view(yes ? "true" : "false")) d[n++] = b;
        continue;
      }
    }
    d[n++] = '"';
    n = PutJSONText(v, d, n);
    d[n++] = '"';
  }
  for (char b : FLineEnd) d[n++] = b;
  AOut.Commit(n);
}
