#include "textio/JSONObjectLine.h"

#include "rtl/SysUtils.h"

namespace {

// Nested arrays and objects are kept as text, but their depth is bounded all the same.
constexpr int kMaxDepth = 512;

class TReader {
 public:
  explicit TReader(rtl::StringView AText) : FText(AText) {}

  void SkipSpace() {
    while (FPos < FText.size() && (FText[FPos] == u' ' || FText[FPos] == u'\t' ||
                                   FText[FPos] == u'\r' || FText[FPos] == u'\n'))
      ++FPos;
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  bool Take(char16_t c) {
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  char16_t Peek() const { return FPos < FText.size() ? FText[FPos] : u'\0'; }

  // A string at the reader, decoded into AOut.
  bool String(rtl::String& AOut) {
    AOut.clear();
    if (!Take(u'"')) return false;
    while (FPos < FText.size()) {
      const char16_t c = FText[FPos++];
      if (c == u'"') return true;
      if (c < 0x20) return false;
      if (c != u'\\') {
        AOut += c;
        continue;
      }
      if (FPos >= FText.size()) return false;
      switch (FText[FPos++]) {
        case u'"': AOut += u'"'; break;
        case u'\\': AOut += u'\\'; break;
        case u'/': AOut += u'/'; break;
        case u'b': AOut += u'\b'; break;
        case u'f': AOut += u'\f'; break;
        case u'n': AOut += u'\n'; break;
        case u'r': AOut += u'\r'; break;
        case u't': AOut += u'\t'; break;
        case u'u': {
          // Each \uXXXX is one UTF-16 unit: a pair of them makes a surrogate pair as it stands.
          char16_t unit = 0;
          for (int k = 0; k < 4; ++k) {
            const int digit = FPos < FText.size() ? rtl::HexDigit(FText[FPos++]) : -1;
            if (digit < 0) return false;
            unit = static_cast<char16_t>(unit << 4 | digit);
          }
          AOut += unit;
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // Any value other than a string, kept as its text.
  bool OtherValue(rtl::String& AOut, int ADepth) {
    const size_t start = FPos;
    if (!SkipValue(ADepth)) return false;
    AOut.assign(FText.substr(start, FPos - start));
    return true;
  }

 private:
  bool SkipValue(int ADepth) {
    if (ADepth > kMaxDepth) return false;
    rtl::String ignored;
    const char16_t c = Peek();
    if (c == u'"') return String(ignored);
    if (c == u'{' || c == u'[') {
      const char16_t close = c == u'{' ? u'}' : u']';
      ++FPos;
      SkipSpace();
      if (Take(close)) return true;
      for (;;) {
        if (c == u'{') {
          if (!String(ignored)) return false;
          SkipSpace();
          if (!Take(u':')) return false;
          SkipSpace();
        }
        if (!SkipValue(ADepth + 1)) return false;
        SkipSpace();
        if (Take(close)) return true;
        if (!Take(u',')) return false;
        SkipSpace();
      }
    }
    for (const rtl::StringView word :
         {rtl::StringView(u"true"), rtl::StringView(u"false"), rtl::StringView(u"null")}) {
      if (FText.substr(FPos, word.size()) == word) {
        FPos += word.size();
        return true;
      }
    }
    return Number();
  }
  bool Number() {
    const size_t start = FPos;
    Take(u'-');
    const auto digits = [this] {
      const size_t from = FPos;
      while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') ++FPos;
      return FPos > from;
    };
    if (Take(u'0')) {
    } else if (!digits()) {
      return false;
    }
    if (Take(u'.') && !digits()) return false;
    if (Take(u'e') || Take(u'E')) {
      if (!Take(u'+')) Take(u'-');
      if (!digits()) return false;
    }
    return FPos > start;
  }

  rtl::StringView FText;
  size_t FPos = 0;
};

}  // namespace

bool ParseJSONObjectLine(rtl::StringView ALine, std::vector<TJSONMember>& AMembers) {
  AMembers.clear();
  TReader r(ALine);
  r.SkipSpace();
  if (!r.Take(u'{')) return false;
  r.SkipSpace();
  if (!r.Take(u'}')) {
    for (;;) {
      TJSONMember m;
      if (!r.String(m.Key)) return false;
      r.SkipSpace();
      if (!r.Take(u':')) return false;
      r.SkipSpace();
      if (!(r.Peek() == u'"' ? r.String(m.Value) : r.OtherValue(m.Value, 1))) return false;
      AMembers.push_back(std::move(m));
      r.SkipSpace();
      if (r.Take(u'}')) break;
      if (!r.Take(u',')) return false;
      r.SkipSpace();
    }
  }
  r.SkipSpace();
  return r.AtEnd();
}
