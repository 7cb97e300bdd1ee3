#include "infer/RecordReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "textio/DelimitedSplitter.h"

using rtl::Utf8ToString;

namespace {

std::string LineText(uint64_t ALine) { return std::to_string(ALine); }

[[noreturn]] void Fail(uint64_t ALine, const std::string& AWhat) {
  throw ERecordError(Utf8ToString("line " + LineText(ALine) + ": " + AWhat));
}

bool EndsWith(std::string_view AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() && AText.substr(AText.size() - AEnd.size()) == AEnd;
}

// The delimiter of the first record: the one of , ; TAB | that ends most of its values
// (a comma when none does).
char DelimiterOf(std::string_view AText) {
  const char guessed = GuessDelimiter<char>(AText, ",;\t|", kFileRules);
  return guessed != 0 ? guessed : ',';
}

// Splits delimited text into records of values. Values are views into the text, or into
// FUnquoted for a quoted value with doubled quotes or text after its closing quote.
class TRecordValues {
 public:
  TRecordValues(std::string_view AText, char ADelimiter) : FText(AText), FSplitter(kFileRules) {
    FSplitter.SetDelimiters(std::string_view(&ADelimiter, 1), false);
    FSplitter.Reset(AText);
  }

  // The next record; false at the end. Empty lines are skipped.
  bool Next(std::vector<std::string_view>& AValues, std::vector<uint8_t>& ANulls) {
    AValues.clear();
    ANulls.clear();
    FUnquoted.clear();
    FUnquotedValues.clear();
    const TRecordEnd end = FSplitter.Next([&](const TSplitField& AField) {
      if (AField.NeedsCopy()) {
        const size_t from = FUnquoted.size();
        AppendFieldValue(FUnquoted, FText, AField, kFileRules.Quote);
        FUnquotedValues.push_back({AValues.size(), from, FUnquoted.size()});
        AValues.emplace_back();
      } else {
        AValues.push_back(FText.substr(AField.Begin, AField.End - AField.Begin));
      }
      ANulls.push_back(!AField.Quoted && AField.End == AField.Begin ? 1 : 0);
    });
    if (end == TRecordEnd::None) return false;
    if (end != TRecordEnd::Complete) Fail(FSplitter.RecordLine(), "a quoted value is not closed");
    // FUnquoted no longer grows: its views are stable now.
    for (const TUnquotedValue& v : FUnquotedValues)
      AValues[v.index] = std::string_view(FUnquoted).substr(v.from, v.to - v.from);
    return true;
  }

  uint64_t RecordLine() const { return FSplitter.RecordLine(); }

 private:
  struct TUnquotedValue {
    size_t index, from, to;
  };

  std::string_view FText;
  TDelimitedSplitter FSplitter;
  std::string FUnquoted;
  std::vector<TUnquotedValue> FUnquotedValues;
};

void ReadDelimited(std::string_view AText, const TRecordSink& ASink) {
  TRecordValues splitter(AText, DelimiterOf(AText));
  std::vector<std::string_view> values;
  std::vector<uint8_t> nulls;
  if (!splitter.Next(values, nulls)) Fail(1, "no header line names the columns");
  const std::vector<std::string> names(values.begin(), values.end());
  ASink.Columns(names);
  while (splitter.Next(values, nulls)) {
    if (values.size() > names.size())
      Fail(splitter.RecordLine(), std::to_string(values.size()) + " values, but the header names " +
                                      std::to_string(names.size()) + " columns");
    // A short record lacks its last values: NULL.
    values.resize(names.size());
    nulls.resize(names.size(), 1);
    ASink.Row(values, nulls);
  }
}

// One JSON object of a line, read as its members. Strings are decoded into AScratch.
class TJSONLineReader {
 public:
  struct TMember {
    std::string_view key, value;
    bool null = false;
  };

  // False with AWhy when the line is not one object.
  bool Read(std::string_view ALine, std::vector<TMember>& AMembers, std::string& AWhy) {
    FText = ALine;
    FPos = 0;
    FScratch.clear();
    FScratch.reserve(ALine.size() * 2);  // decoded text is never longer: views stay valid
    AMembers.clear();
    Spaces();
    if (!Take('{')) return Why(AWhy, "no JSON object");
    Spaces();
    if (!Take('}')) {
      for (;;) {
        Spaces();
        TMember m;
        if (!String(m.key)) return Why(AWhy, "a key that is no string");
        Spaces();
        if (!Take(':')) return Why(AWhy, "no ':' after a key");
        Spaces();
        if (!Value(m)) return Why(AWhy, "a value that does not read");
        AMembers.push_back(m);
        Spaces();
        if (Take(',')) continue;
        if (Take('}')) break;
        return Why(AWhy, "no ',' or '}' after a value");
      }
    }
    Spaces();
    if (FPos != FText.size()) return Why(AWhy, "text after the object");
    return true;
  }

 private:
  static bool Why(std::string& AWhy, const char* AText) {
    AWhy = AText;
    return false;
  }
  void Spaces() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                   FText[FPos] == '\r' || FText[FPos] == '\n'))
      ++FPos;
  }
  bool Take(char c) {
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  bool Hex4(uint32_t& AOut) {
    if (FPos + 4 > FText.size()) return false;
    AOut = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = FText[FPos++];
      AOut <<= 4;
      if (c >= '0' && c <= '9')
        AOut |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        AOut |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        AOut |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }
  void AppendUtf8(uint32_t cp) {
    if (cp < 0x80) {
      FScratch += static_cast<char>(cp);
    } else if (cp < 0x800) {
      FScratch += static_cast<char>(0xC0 | (cp >> 6));
      FScratch += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      FScratch += static_cast<char>(0xE0 | (cp >> 12));
      FScratch += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      FScratch += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      FScratch += static_cast<char>(0xF0 | (cp >> 18));
      FScratch += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      FScratch += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      FScratch += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // A string, decoded; \u escapes of a surrogate pair join, a lone surrogate becomes U+FFFD.
  bool String(std::string_view& AOut) {
    if (!Take('"')) return false;
    const size_t start = FScratch.size();
    for (;;) {
      if (FPos >= FText.size()) return false;
      const char c = FText[FPos++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        FScratch += c;
        continue;
      }
      if (FPos >= FText.size()) return false;
      const char e = FText[FPos++];
      switch (e) {
        case '"': FScratch += '"'; break;
        case '\\': FScratch += '\\'; break;
        case '/': FScratch += '/'; break;
        case 'b': FScratch += '\b'; break;
        case 'f': FScratch += '\f'; break;
        case 'n': FScratch += '\n'; break;
        case 'r': FScratch += '\r'; break;
        case 't': FScratch += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && FPos + 6 <= FText.size() && FText[FPos] == '\\' &&
              FText[FPos + 1] == 'u') {
            const size_t back = FPos;
            FPos += 2;
            uint32_t low = 0;
            if (Hex4(low) && low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              FPos = back;
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          AppendUtf8(cp);
          break;
        }
        default: return false;
      }
    }
    AOut = std::string_view(FScratch).substr(start, FScratch.size() - start);
    return true;
  }
  // Skips a value that is no string, keeping its text as written: a number, a word, or an
  // array or object with its brackets balanced (strings inside them skipped whole).
  bool Value(TMember& AMember) {
    if (FPos < FText.size() && FText[FPos] == '"') return String(AMember.value);
    const size_t start = FPos;
    int depth = 0;
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '"') {
        std::string_view ignored;
        const size_t mark = FScratch.size();
        if (!String(ignored)) return false;
        FScratch.resize(mark);
        continue;
      }
      if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\r')) {
        break;
      }
      ++FPos;
    }
    if (depth != 0 || FPos == start) return false;
    AMember.value = FText.substr(start, FPos - start);
    AMember.null = AMember.value == "null";
    return true;
  }

  std::string_view FText;
  size_t FPos = 0;
  std::string FScratch;
};

// Calls AEach(line, number) for each line of AText that is not blank.
template <class TEach>
void ForEachLine(std::string_view AText, const TEach& AEach) {
  uint64_t number = 0;
  size_t pos = 0;
  while (pos < AText.size()) {
    size_t end = AText.find('\n', pos);
    if (end == std::string_view::npos) end = AText.size();
    ++number;
    std::string_view line = AText.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) AEach(line, number);
    pos = end + 1;
  }
}

void ReadJSONLines(std::string_view AText, const TRecordSink& ASink) {
  TJSONLineReader reader;
  std::vector<TJSONLineReader::TMember> members;
  std::string why;
  // First every key, in the order met; then the rows.
  std::vector<std::string> names;
  std::unordered_map<std::string, size_t> index;
  ForEachLine(AText, [&](std::string_view ALine, uint64_t ANumber) {
    if (!reader.Read(ALine, members, why)) Fail(ANumber, why);
    for (const auto& m : members) {
      if (index.emplace(std::string(m.key), names.size()).second) names.emplace_back(m.key);
    }
  });
  if (names.empty()) Fail(1, "no JSON object names a column");
  ASink.Columns(names);
  std::vector<std::string_view> values(names.size());
  std::vector<uint8_t> nulls(names.size());
  std::string key;
  ForEachLine(AText, [&](std::string_view ALine, uint64_t) {
    reader.Read(ALine, members, why);
    std::fill(nulls.begin(), nulls.end(), 1);
    std::fill(values.begin(), values.end(), std::string_view());
    for (const auto& m : members) {
      key.assign(m.key);
      const size_t c = index.find(key)->second;
      values[c] = m.value;
      nulls[c] = m.null ? 1 : 0;
    }
    ASink.Row(values, nulls);
  });
}

}  // namespace

TRecordFormat RecordFormatOfName(std::string_view APath) {
  for (const char* end : {".jsonl", ".ndjson", ".json", ".JSONL", ".NDJSON", ".JSON"})
    if (EndsWith(APath, end)) return TRecordFormat::JSONLines;
  return TRecordFormat::Delimited;
}

void ReadRecordsText(std::string_view AText, TRecordFormat AFormat, const TRecordSink& ASink) {
  if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
  if (AFormat == TRecordFormat::JSONLines)
    ReadJSONLines(AText, ASink);
  else
    ReadDelimited(AText, ASink);
}

void ReadRecordsFile(const std::string& APath, TRecordFormat AFormat, const TRecordSink& ASink,
                     uint64_t AMaxBytes) {
  // Mapped, not read: the pages are the file's own, which the system may drop and read again.
  const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw rtl::EFileError(u"Cannot read \"" + Utf8ToString(APath) + u"\": " +
                          rtl::SystemErrorText(error));
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (!S_ISREG(st.st_mode) || size > AMaxBytes) {
    ::close(fd);
    throw rtl::EFileError(u"\"" + Utf8ToString(APath) + u"\" is " +
                          (S_ISREG(st.st_mode) ? u"larger than the " +
                                                     Utf8ToString(std::to_string(AMaxBytes >> 20)) +
                                                     u" MiB read for a profile"
                                               : rtl::String(u"no file")));
  }
  void* data = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  const int error = errno;
  ::close(fd);
  if (data == MAP_FAILED)
    throw rtl::EFileError(u"Cannot read \"" + Utf8ToString(APath) + u"\": " +
                          rtl::SystemErrorText(error));
  struct TUnmap {
    void* data;
    size_t size;
    ~TUnmap() {
      if (data) ::munmap(data, size);
    }
  } unmap{data, size};
  try {
    ReadRecordsText(std::string_view(static_cast<const char*>(data), size), AFormat, ASink);
  } catch (const ERecordError& e) {
    throw ERecordError(Utf8ToString(APath) + u": " + e.Message());
  }
}
