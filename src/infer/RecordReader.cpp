/*
 * Turns the text of a delimited or JSON Lines file into column names and rows handed to a
 * TRecordSink. ReadRecordsFile maps the file read-only and passes its bytes to ReadRecordsText,
 * which drops a UTF-8 byte-order mark and picks the reader by format. The delimited reader guesses
 * one delimiter, takes the first record as the header and pads short records with NULLs. The JSON
 * Lines reader makes two passes over the text: the first collects every key, the second builds the
 * rows. Values passed to Row are views that last only for the call.
 */
#include "infer/RecordReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "textio/DelimitedSplitter.h"
#include "textio/JSONObjectLine.h"

using rtl::Utf8ToString;

namespace {

std::string LineText(uint64_t ALine) { return std::to_string(ALine); }

// Every record error starts with "line N: "; ReadRecordsFile later puts the path in front of it.
[[noreturn]] void Fail(uint64_t ALine, const std::string& AWhat) {
  throw ERecordError(Utf8ToString("line " + LineText(ALine) + ": " + AWhat));
}

bool EndsWith(std::string_view AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() && AText.substr(AText.size() - AEnd.size()) == AEnd;
}

// The delimiter of the first record: the one of , ; TAB | that ends most of its values
// (a comma when none does).
char DelimiterOf(std::string_view AText) {
  // GuessDelimiter gives 0 when none of the four candidates fits.
  const char guessed = GuessDelimiter<char>(AText, ",;\t|", kFileRules);
  return guessed != 0 ? guessed : ',';
}

// Splits delimited text into records of values. Values are views into the text, or into
// FUnquoted for a quoted value with doubled quotes or text after its closing quote.
class TRecordValues {
 public:
  // Only the guessed delimiter is set. The splitter works over the caller's text, which must
  // outlive this object.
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
    // Called once per field. A field that needs copying is appended to FUnquoted and gets an empty
    // placeholder for now, because FUnquoted may reallocate as later fields are appended, which
    // would invalidate earlier views.
    const TRecordEnd end = FSplitter.Next([&](const TSplitField& AField) {
      if (AField.NeedsCopy()) {
        const size_t from = FUnquoted.size();
        AppendFieldValue(FUnquoted, FText, AField, kFileRules.Quote);
        FUnquotedValues.push_back({AValues.size(), from, FUnquoted.size()});
        AValues.emplace_back();
      } else {
        AValues.push_back(FText.substr(AField.Begin, AField.End - AField.Begin));
      }
      // Only an unquoted empty field is NULL; a quoted empty field ("") is an empty text.
      ANulls.push_back(!AField.Quoted && AField.End == AField.Begin ? 1 : 0);
    });
    // None means no record is left. Any other end short of Complete is a quote still open when the
    // text ends.
    if (end == TRecordEnd::None) return false;
    if (end != TRecordEnd::Complete) Fail(FSplitter.RecordLine(), "a quoted value is not closed");
    // FUnquoted no longer grows: its views are stable now.
    for (const TUnquotedValue& v : FUnquotedValues)
      AValues[v.index] = std::string_view(FUnquoted).substr(v.from, v.to - v.from);
    return true;
  }

  uint64_t RecordLine() const { return FSplitter.RecordLine(); }

 private:
  // Where a copied value goes: its position in the record and its byte range in FUnquoted.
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
  // The names are copied because the views in values are replaced by the next call to Next.
  const std::vector<std::string> names(values.begin(), values.end());
  ASink.Columns(names);
  while (splitter.Next(values, nulls)) {
    // A record with more values than the header has columns stops the read; a shorter record is
    // padded below.
    if (values.size() > names.size())
      Fail(splitter.RecordLine(), std::to_string(values.size()) + " values, but the header names " +
                                      std::to_string(names.size()) + " columns");
    // A short record lacks its last values: NULL.
    values.resize(names.size());
    // Padding with 1 marks the missing trailing values as NULL: with header a,b,c the record "1"
    // gives 1, NULL, NULL.
    nulls.resize(names.size(), 1);
    ASink.Row(values, nulls);
  }
}

// Calls AEach(line, number) for each line of AText that is not blank.
template <class TEach>
void ForEachLine(std::string_view AText, const TEach& AEach) {
  // Blank lines are counted too, so the numbers passed on are the file's own line numbers.
  uint64_t number = 0;
  size_t pos = 0;
  while (pos < AText.size()) {
    size_t end = AText.find('\n', pos);
    if (end == std::string_view::npos) end = AText.size();
    ++number;
    std::string_view line = AText.substr(pos, end - pos);
    // Accepts CRLF line ends as well as LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) AEach(line, number);
    pos = end + 1;
  }
}

void ReadJSONLines(std::string_view AText, const TRecordSink& ASink) {
  TJSONObjectReader reader;
  std::vector<TJSONMemberView> members;
  // First every key, in the order met; then the rows.
  std::vector<std::string> names;
  // Maps each key to its column index. emplace keeps the first index, so a key met again adds no
  // column.
  std::unordered_map<std::string, size_t> index;
  ForEachLine(AText, [&](std::string_view ALine, uint64_t ANumber) {
    // A line that is not a JSON object stops the whole read at that line.
    if (!reader.Read(ALine, members)) Fail(ANumber, reader.Fault());
    for (const TJSONMemberView& m : members) {
      if (index.emplace(std::string(m.Key), names.size()).second) names.emplace_back(m.Key);
    }
  });
  if (names.empty()) Fail(1, "no JSON object names a column");
  ASink.Columns(names);
  // Sized once and reset for every line below, so a key the line lacks arrives as NULL with an
  // empty view.
  std::vector<std::string_view> values(names.size());
  std::vector<uint8_t> nulls(names.size());
  std::string key;
  ForEachLine(AText, [&](std::string_view ALine, uint64_t) {
    // Every line read in the first pass.
    reader.Read(ALine, members);
    std::fill(nulls.begin(), nulls.end(), 1);
    std::fill(values.begin(), values.end(), std::string_view());
    for (const TJSONMemberView& m : members) {
      key.assign(m.Key);
      // The second pass reads the same lines as the first, so every key was indexed there and find
      // succeeds.
      const size_t c = index.find(key)->second;
      values[c] = m.Value;
      nulls[c] = m.IsNull() ? 1 : 0;
    }
    ASink.Row(values, nulls);
  });
}

}  // namespace

// Only all-lowercase or all-uppercase endings match: "data.Json" is read as delimited.
TRecordFormat RecordFormatOfName(std::string_view APath) {
  for (const char* end : {".jsonl", ".ndjson", ".json", ".JSONL", ".NDJSON", ".JSON"})
    if (EndsWith(APath, end)) return TRecordFormat::JSONLines;
  return TRecordFormat::Delimited;
}

void ReadRecordsText(std::string_view AText, TRecordFormat AFormat, const TRecordSink& ASink) {
  // Drops the three-byte UTF-8 byte-order mark so that the first column name does not start with
  // it.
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
  // An open or fstat failure is reported with the system's text for the errno saved before close.
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw rtl::EFileError(u"Cannot read \"" + Utf8ToString(APath) + u"\": " +
                          rtl::SystemErrorText(error));
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  // Refuses anything that is not a regular file and any file larger than AMaxBytes. The message
  // gives the limit in MiB: the default 4 << 30 shows as 4096.
  if (!S_ISREG(st.st_mode) || size > AMaxBytes) {
    ::close(fd);
    throw rtl::EFileError(u"\"" + Utf8ToString(APath) + u"\" is " +
                          (S_ISREG(st.st_mode) ? u"larger than the " +
                                                     Utf8ToString(std::to_string(AMaxBytes >> 20)) +
                                                     u" MiB read for a profile"
                                               : rtl::String(u"no file")));
  }
  // An empty file is not mapped. data stays null, the readers get empty text, and reading fails
  // because no column is named.
  void* data = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  // errno is saved here because the close below may overwrite it.
  const int error = errno;
  ::close(fd);
  if (data == MAP_FAILED)
    throw rtl::EFileError(u"Cannot read \"" + Utf8ToString(APath) + u"\": " +
                          rtl::SystemErrorText(error));
  // Unmaps the file on every way out of the function, including exceptions thrown by the readers
  // or by the sink.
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
    // Puts the path in front, so a message reads "path: line N: ...".
    throw ERecordError(Utf8ToString(APath) + u": " + e.Message());
  }
}
