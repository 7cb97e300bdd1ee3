// The one splitter of delimited text: it cuts records into fields by a delimiter, honours a
// quote character with doubled quotes inside quoted fields, and reports each field as a span
// of the source (no copy) with a quoted flag. It works on UTF-8 bytes (TDelimitedSplitter)
// and on UTF-16 code units alike: delimiters, quotes, spaces and line ends are ASCII, and no
// byte of a UTF-8 sequence past ASCII is one.
//
// TSplitRules say how quotes, spaces and line ends read. The window's lines (kLineRules)
// trim spaces, end at a NUL, and make a line whose quoting is broken malformed (its caller
// shows it as one field). A file an inference reads (kFileRules) is records ended by CR LF,
// LF or CR outside quotes (a line break inside quotes is text; empty lines are skipped),
// keeps spaces, and keeps text after a closing quote with the value.
//
// The delimiters are either fixed, or candidates: with AFixFirst the first candidate that
// ends a field outside quotes becomes the delimiter of the rest of the record (Delimiter()),
// else each candidate ends a field (GuessDelimiter counts them).
//
//   TDelimitedSplitter splitter(kFileRules);
//   splitter.SetDelimiters(",", false);
//   splitter.Reset(text);
//   while (splitter.Next([&](const TSplitField& f) { Use(f); }) != TRecordEnd::None) {}
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct TSplitRules {
  char16_t Quote = u'"';            // the quote character (ASCII); 0 reads quotes as text
  bool Trim = true;                 // drop spaces (U+0020) around fields, not inside quotes
  bool KeepTextAfterQuote = false;  // text after a closing quote belongs to the value;
                                    // else it makes the record malformed
  bool Records = false;  // CR LF, LF and CR end a record outside quotes; else the text is one
                         // line, which a NUL ends
};

inline constexpr TSplitRules kLineRules{u'"', true, false, false};
inline constexpr TSplitRules kFileRules{u'"', false, true, true};

// One field as positions in the source text.
struct TSplitField {
  size_t Begin = 0, End = 0;          // the text between the quotes, or the (trimmed) unquoted text
  size_t TailBegin = 0, TailEnd = 0;  // text after the closing quote kept with the value
  bool Quoted = false;                // the field stood in quotes ("" too)
  bool DoubledQuotes = false;         // a quote inside stands doubled: each pair is one quote
  char16_t Ender = 0;                 // the delimiter that ended the field, 0 at the record's end
  // Whether the value needs more than the span [Begin, End) of the source.
  bool NeedsCopy() const { return DoubledQuotes || TailEnd > TailBegin; }
};

enum class TRecordEnd {
  None,            // no record is left
  Complete,        // a record ended by a line end, a NUL (one line) or the end of the text
  QuoteNotClosed,  // a quote opened and the text ended
  TextAfterQuote,  // text other than the delimiter after a closing quote
};

template <class Char>
class TBasicDelimitedSplitter {
 public:
  using View = std::basic_string_view<Char>;

  explicit TBasicDelimitedSplitter(const TSplitRules& ARules = kLineRules) : FRules(ARules) {}

  void SetRules(const TSplitRules& ARules) {
    if (ARules.Records != FRules.Records) FKeyValid = false;  // the line ends change
    FRules = ARules;
  }
  const TSplitRules& Rules() const { return FRules; }

  // The characters that end a field. With AFixFirst they are candidates: the first one met
  // becomes the only delimiter until the next Reset.
  [[gnu::always_inline]] void SetDelimiters(View ADelimiters, bool AFixFirst) {
    FFixFirst = AFixFirst;
    // Called per line: the table is built again only when the delimiters change.
    if (FKeyValid && ADelimiters.size() == FDelimiters.size() &&
        (ADelimiters.size() == 1 ? ADelimiters[0] == FDelimiters[0]
                                 : ADelimiters == View(FDelimiters)))
      return;
    BuildKinds(ADelimiters);
  }

  // Starts on AText from its first character; a record text's byte-order mark is skipped.
  void Reset(View AText) {
    FText = AText;
    FPos = 0;
    FLine = 1;
    FRecordLine = 1;
    FFound = 0;
    if (FRules.Records) {
      if constexpr (sizeof(Char) == 1) {
        if (AText.starts_with(View(reinterpret_cast<const Char*>("\xEF\xBB\xBF"), 3))) FPos = 3;
      } else {
        if (!AText.empty() && AText.front() == 0xFEFF) FPos = 1;
      }
    }
  }

  // Splits the next record, calling AField(const TSplitField&) for each field in order. On a
  // malformed record the fields already reported are void, and the splitter goes on after
  // the line where the fault showed (one line: after the whole text).
  template <class TOnField>
  TRecordEnd Next(TOnField&& AField);

  // The delimiter fixed by the first candidate met (AFixFirst), 0 while none is.
  Char Delimiter() const { return FFound; }
  // The last record's text, without its line end, and the line it started on (from 1).
  size_t RecordBegin() const { return FRecordBegin; }
  size_t RecordEnd() const { return FRecordEnd; }
  uint64_t RecordLine() const { return FRecordLine; }
  bool AtEnd() const { return FPos >= FText.size(); }

 private:
  enum : uint8_t { kText, kDelimiter, kEnd };

  void BuildKinds(View ADelimiters) {
    FDelimiters.assign(ADelimiters);
    FKeyValid = true;
    FKinds.fill(kText);
    FWide.clear();
    if (FRules.Records) {
      FKinds['\n'] = kEnd;
      FKinds['\r'] = kEnd;
    } else {
      FKinds[0] = kEnd;
    }
    for (const Char c : FDelimiters) {
      const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
      if (unit < FKinds.size()) {
        if (FKinds[unit] == kText) FKinds[unit] = kDelimiter;  // a line end stays one
      } else {
        FWide += c;
      }
    }
  }
  uint8_t Kind(Char c) const {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    if (unit < FKinds.size()) return FKinds[unit];
    return !FWide.empty() && FWide.find(c) != std::basic_string<Char>::npos ? kDelimiter : kText;
  }
  // Whether the candidate C ends a field now: every one does unless the first met is fixed.
  bool TakeDelimiter(Char c) {
    if (!FFixFirst) return true;
    if (FFound == 0) FFound = c;
    return c == FFound;
  }
  bool IsLineEnd(Char c) const { return c == Char('\n') || c == Char('\r'); }
  // Steps over the line end at FPos (CR LF as one) and counts it.
  void PassLineEnd() {
    if (FText[FPos] == Char('\r') && FPos + 1 < FText.size() && FText[FPos + 1] == Char('\n'))
      ++FPos;
    ++FPos;
    ++FLine;
  }
  TRecordEnd Malformed(TRecordEnd AWhy) {
    if (!FRules.Records || AWhy == TRecordEnd::QuoteNotClosed) {
      FPos = FText.size();
    } else {
      while (FPos < FText.size() && !IsLineEnd(FText[FPos])) ++FPos;
    }
    FRecordEnd = FPos;
    if (FPos < FText.size()) PassLineEnd();
    return AWhy;
  }

  TSplitRules FRules;
  std::array<uint8_t, 256> FKinds{};
  std::basic_string<Char> FDelimiters, FWide;  // the delimiters; those past the table
  bool FKeyValid = false;
  bool FFixFirst = false;
  Char FFound = 0;
  View FText;
  size_t FPos = 0, FRecordBegin = 0, FRecordEnd = 0;
  uint64_t FLine = 1, FRecordLine = 1;
};

template <class Char>
template <class TOnField>
TRecordEnd TBasicDelimitedSplitter<Char>::Next(TOnField&& AField) {
  const Char* s = FText.data();
  const size_t n = FText.size();
  size_t p = FPos;
  if (FRules.Records) {
    while (p < n && IsLineEnd(s[p])) {
      FPos = p;
      PassLineEnd();
      p = FPos;
    }
  }
  FRecordLine = FLine;
  FRecordBegin = p;
  if (p >= n && (FRules.Records || p > 0 || n == 0)) {
    FPos = p;
    FRecordEnd = p;
    return TRecordEnd::None;
  }
  const Char quote = static_cast<Char>(FRules.Quote);
  const bool trim = FRules.Trim;
  TSplitField field;
  for (;;) {
    while (trim && p < n && s[p] == Char(' ')) ++p;
    field.Quoted = field.DoubledQuotes = false;
    field.TailBegin = field.TailEnd = 0;
    field.Ender = 0;
    uint8_t stop = kEnd;  // what ended the field: a delimiter, or the record's end
    if (quote != 0 && p < n && s[p] == quote) {
      field.Quoted = true;
      field.Begin = ++p;
      for (;;) {
        if (p >= n) {
          FPos = p;
          return Malformed(TRecordEnd::QuoteNotClosed);
        }
        const Char c = s[p];
        if (c == quote) {
          if (p + 1 < n && s[p + 1] == quote) {
            field.DoubledQuotes = true;
            p += 2;
            continue;
          }
          break;
        }
        if (FRules.Records) {
          if (IsLineEnd(c)) {
            FPos = p;
            PassLineEnd();
            p = FPos;
            continue;
          }
        } else if (c == 0) {
          FPos = p;
          return Malformed(TRecordEnd::QuoteNotClosed);
        }
        ++p;
      }
      field.End = p++;
      while (trim && p < n && s[p] == Char(' ')) ++p;
      if (p < n) {
        const uint8_t kind = Kind(s[p]);
        if (kind == kDelimiter && TakeDelimiter(s[p])) {
          stop = kDelimiter;
        } else if (kind != kEnd) {
          if (!FRules.KeepTextAfterQuote) {
            FPos = p;
            return Malformed(TRecordEnd::TextAfterQuote);
          }
          field.TailBegin = p;
          for (; p < n; ++p) {
            const uint8_t k = Kind(s[p]);
            if (k == kEnd || (k == kDelimiter && TakeDelimiter(s[p]))) {
              stop = k;
              break;
            }
          }
          field.TailEnd = p;
        }
      }
    } else {
      field.Begin = p;
      for (; p < n; ++p) {
        const uint8_t k = Kind(s[p]);
        if (k == kText) continue;
        if (k == kEnd || TakeDelimiter(s[p])) {
          stop = k;
          break;
        }
      }
      size_t end = p;
      while (trim && end > field.Begin && s[end - 1] == Char(' ')) --end;
      field.End = end;
    }
    if (stop == kDelimiter) {
      field.Ender = static_cast<char16_t>(s[p]);
      AField(static_cast<const TSplitField&>(field));
      ++p;
      continue;
    }
    AField(static_cast<const TSplitField&>(field));
    break;
  }
  FRecordEnd = p;
  FPos = p;
  if (!FRules.Records)
    FPos = n;  // one line: a NUL ends it
  else if (p < n)
    PassLineEnd();
  return TRecordEnd::Complete;
}

// Appends AField's value to AOut: its text with each doubled AQuote made one, and the text
// kept after its closing quote.
template <class Char>
void AppendFieldValue(std::basic_string<Char>& AOut, std::basic_string_view<Char> AText,
                      const TSplitField& AField, char16_t AQuote) {
  std::basic_string_view<Char> text = AText.substr(AField.Begin, AField.End - AField.Begin);
  if (AField.DoubledQuotes) {
    // Up to and with each quote, then past its double.
    for (size_t at = text.find(static_cast<Char>(AQuote)); at != text.npos;
         at = text.find(static_cast<Char>(AQuote))) {
      AOut.append(text.substr(0, at + 1));
      text.remove_prefix(at + 2);
    }
  }
  AOut.append(text);
  AOut.append(AText.substr(AField.TailBegin, AField.TailEnd - AField.TailBegin));
}

// The delimited splitter of UTF-8 bytes.
using TDelimitedSplitter = TBasicDelimitedSplitter<char>;

// The delimiter of AText's first record: the one of ACandidates that ends most of its
// fields outside quotes as ARules read them (on a tie the one listed first), or 0 when none
// ends a field.
template <class Char>
Char GuessDelimiter(std::basic_string_view<Char> AText, std::basic_string_view<Char> ACandidates,
                    const TSplitRules& ARules) {
  TBasicDelimitedSplitter<Char> splitter(ARules);
  splitter.SetDelimiters(ACandidates, false);
  splitter.Reset(AText);
  size_t counts[8] = {};
  const size_t candidates = std::min<size_t>(ACandidates.size(), 8);
  splitter.Next([&](const TSplitField& AField) {
    for (size_t i = 0; i < candidates; ++i)
      if (AField.Ender != 0 && AField.Ender == static_cast<char16_t>(ACandidates[i])) ++counts[i];
  });
  size_t best = 0;
  for (size_t i = 1; i < candidates; ++i)
    if (counts[i] > counts[best]) best = i;
  return candidates > 0 && counts[best] > 0 ? ACandidates[best] : Char(0);
}
