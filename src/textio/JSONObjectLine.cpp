#include "textio/JSONObjectLine.h"

#include "rtl/SysUtils.h"

namespace {

// Nested arrays and objects are kept as text, but their depth is bounded all the same.
constexpr int kMaxDepth = 512;

void AppendUtf8(uint32_t ACodePoint, std::string& AOut) {
  if (ACodePoint < 0x80) {
    AOut += static_cast<char>(ACodePoint);
  } else if (ACodePoint < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACodePoint >> 6));
    AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  } else if (ACodePoint < 0x10000) {
    AOut += static_cast<char>(0xE0 | (ACodePoint >> 12));
    AOut += static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (ACodePoint >> 18));
    AOut += static_cast<char>(0x80 | ((ACodePoint >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
  }
}

// Walks one line of UTF-8; strings with escapes are decoded into ADecoded.
class TScanner {
 public:
  TScanner(std::string_view AText, std::string& ADecoded) : FText(AText), FDecoded(ADecoded) {}

  void SkipSpace() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                   FText[FPos] == '\r' || FText[FPos] == '\n'))
      ++FPos;
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  bool Take(char c) {
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }

  // A string at the scanner. With AKeep its text is set to AOut: a view into the line when it
  // holds no escape, else into the decoded text; without, the string is only checked.
  bool String(std::string_view& AOut, bool AKeep) {
    if (!Take('"')) return false;
    const size_t start = FPos;
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '"') {
        if (AKeep) AOut = FText.substr(start, FPos - start);
        ++FPos;
        return true;
      }
      if (c == '\\') break;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      ++FPos;
    }
    if (FPos >= FText.size()) return false;
    const size_t mark = FDecoded.size();
    if (AKeep) FDecoded.append(FText.substr(start, FPos - start));
    if (!Escaped(AKeep)) {
      FDecoded.resize(mark);
      return false;
    }
    if (AKeep) AOut = std::string_view(FDecoded).substr(mark);
    return true;
  }

  // Any value other than a string, checked and kept as its text.
  bool OtherValue(std::string_view& AOut, int ADepth) {
    const size_t start = FPos;
    if (!SkipValue(ADepth)) return false;
    AOut = FText.substr(start, FPos - start);
    return true;
  }

 private:
  // The rest of a string from its first backslash to past its closing quote.
  bool Escaped(bool AKeep) {
    while (FPos < FText.size()) {
      const char c = FText[FPos++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        if (AKeep) FDecoded += c;
        continue;
      }
      if (FPos >= FText.size()) return false;
      char plain = 0;
      switch (FText[FPos++]) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(unit)) return false;
          if (AKeep) AppendUtf8(CodePointFrom(unit), FDecoded);
          continue;
        }
        default: return false;
      }
      if (AKeep) FDecoded += plain;
    }
    return false;
  }
  // The character of a \u unit just read: a high surrogate followed by a \u low surrogate
  // joins with it; a lone surrogate is U+FFFD, as UTF-8 cannot carry it.
  uint32_t CodePointFrom(uint32_t AUnit) {
    if (AUnit < 0xD800 || AUnit >= 0xE000) return AUnit;
    if (AUnit < 0xDC00 && FText.substr(FPos, 2) == "\\u") {
      const size_t back = FPos;
      FPos += 2;
      uint32_t low = 0;
      if (Hex4(low) && low >= 0xDC00 && low < 0xE000)
        return 0x10000 + ((AUnit - 0xD800) << 10) + (low - 0xDC00);
      FPos = back;
    }
    return 0xFFFD;
  }
  bool Hex4(uint32_t& AOut) {
    if (FText.size() - FPos < 4) return false;
    AOut = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = rtl::HexDigit(static_cast<unsigned char>(FText[FPos++]));
      if (digit < 0) return false;
      AOut = AOut << 4 | static_cast<uint32_t>(digit);
    }
    return true;
  }

  bool SkipValue(int ADepth) {
    if (ADepth > kMaxDepth) return false;
    std::string_view ignored;
    const char c = Peek();
    if (c == '"') return String(ignored, false);
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++FPos;
      SkipSpace();
      if (Take(close)) return true;
      for (;;) {
        if (c == '{') {
          if (!String(ignored, false)) return false;
          SkipSpace();
          if (!Take(':')) return false;
          SkipSpace();
        }
        if (!SkipValue(ADepth + 1)) return false;
        SkipSpace();
        if (Take(close)) return true;
        if (!Take(',')) return false;
        SkipSpace();
      }
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (FText.substr(FPos, word.size()) == word) {
        FPos += word.size();
        return true;
      }
    }
    return Number();
  }
  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number() {
    const size_t start = FPos;
    Take('-');
    const auto digits = [this] {
      const size_t from = FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
      return FPos > from;
    };
    if (Take('0')) {
    } else if (!digits()) {
      return false;
    }
    if (Take('.') && !digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!digits()) return false;
    }
    return FPos > start;
  }

  std::string_view FText;
  std::string& FDecoded;
  size_t FPos = 0;
};

}  // namespace

bool TJSONObjectReader::Read(std::string_view ALine, std::vector<TJSONMemberView>& AMembers) {
  AMembers.clear();
  FDecoded.clear();
  // Decoding only shortens a string, so the decoded text fits in the line's length: reserved
  // now, it never moves and the views into it stay valid.
  FDecoded.reserve(ALine.size());
  const auto fail = [this](const char* AWhy) {
    FFault = AWhy;
    return false;
  };
  TScanner s(ALine, FDecoded);
  s.SkipSpace();
  if (!s.Take('{')) return fail("no JSON object");
  s.SkipSpace();
  if (!s.Take('}')) {
    for (;;) {
      TJSONMemberView m;
      if (!s.String(m.Key, true)) return fail("a key that is no string");
      s.SkipSpace();
      if (!s.Take(':')) return fail("no ':' after a key");
      s.SkipSpace();
      m.IsString = s.Peek() == '"';
      if (!(m.IsString ? s.String(m.Value, true) : s.OtherValue(m.Value, 1)))
        return fail("a value that does not read");
      AMembers.push_back(m);
      s.SkipSpace();
      if (s.Take(',')) {
        s.SkipSpace();
        continue;
      }
      if (s.Take('}')) break;
      return fail("no ',' or '}' after a value");
    }
  }
  s.SkipSpace();
  if (!s.AtEnd()) return fail("text after the object");
  FFault = "";
  return true;
}

bool ParseJSONObjectLine(rtl::StringView ALine, std::vector<TJSONMember>& AMembers) {
  TJSONObjectReader reader;
  std::vector<TJSONMemberView> members;
  const std::string line = rtl::StringToUtf8(ALine);
  const bool read = reader.Read(line, members);
  AMembers.clear();
  for (const TJSONMemberView& m : members)
    AMembers.push_back({rtl::Utf8ToString(m.Key), rtl::Utf8ToString(m.Value)});
  return read;
}
