// Text files read whole with a bound on their size, and their lines kept compactly.
//
// TUtf8Lines holds a file's lines as UTF-8 in one buffer with a 4-byte start offset per line,
// decoded to UTF-16 only when a line is used: a file of a million lines costs about its own
// size plus 4 MB, where one UTF-16 string per line costs four to five times the file. Lists
// and rotate files are read this way; a file past its limit (a device or an endless pipe
// included: reading stops at the limit) is refused with a message naming the file and the
// limit.
//
//   rtl::TUtf8Lines lines;
//   lines.LoadFromFile(u"skus.txt", rtl::kListFileLimit);   // EFileError past 1 GiB
//   lines.AppendLine(rtl::RandomInt(lines.Count()), value);  // decodes into value
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Strings.h"

namespace rtl {

class TStringList;

// The most bytes a kind of file may hold, and how a message names that kind.
struct TFileLimit {
  uint64_t Bytes;
  const char16_t* What;  // "a list or rotate file"
};

// Lists (%%LIST:file%%) and rotate files: far above any real list, far below the memory of a
// machine that could use one.
inline constexpr TFileLimit kListFileLimit = {uint64_t{1} << 30, u"a list or rotate file"};
// Other text files read whole into a string list.
inline constexpr TFileLimit kTextFileLimit = {uint64_t{1} << 30, u"a text file"};

// "1 GiB", "16 MiB", "1000 bytes".
String ByteSizeText(uint64_t ABytes);

// Reads the whole file (a pipe, FIFO or device to its end) into ABytes. Raises EFileError
// naming the file and the limit when it holds more than ALimit.Bytes (a file whose size is
// known before reading it; a pipe or device once it delivers more, without keeping more
// than the limit); EFileError naming the file when it cannot be read.
void ReadFileBytes(const String& AFileName, const TFileLimit& ALimit, std::string& ABytes);

// How the bytes of a text file are read: by their byte-order mark for UTF-8 and UTF-16
// LE/BE, else as UTF-8 when valid, else as Windows-1252. AMarkSize: the mark's bytes (0
// without one); UTF-8 without a mark is valid, with one it may hold bad sequences.
enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };
TTextEncoding DetectTextEncoding(std::string_view ABytes, size_t& AMarkSize);

class TUtf8Lines {
 public:
  // Replaces the lines with those of a file, decoded as DetectTextEncoding says (as
  // TStringList::LoadFromFile does); lines end at CR LF, LF or CR, and a final line break
  // adds no empty line. Raises EFileError as ReadFileBytes; the lines are then empty.
  void LoadFromFile(const String& AFileName, const TFileLimit& ALimit = kListFileLimit);
  // Replaces the lines with the text of file bytes, decoded as LoadFromFile does.
  void SetBytes(std::string ABytes);
  void Assign(const TStringList& ALines);
  // Keeps the first ALengths[i] bytes of each line i (at most the line; the caller cuts at a
  // character's start), the lines moved together in place.
  void ShortenLines(const std::vector<uint32_t>& ALengths);
  void Clear();

  int Count() const { return static_cast<int>(FStarts.size()) - 1; }
  // The line's UTF-8 bytes (AIndex in 0 .. Count - 1, unchecked).
  std::string_view Utf8(int AIndex) const {
    const size_t i = static_cast<size_t>(AIndex);
    return std::string_view(FText).substr(FStarts[i], FStarts[i + 1] - FStarts[i]);
  }
  // Appends the line decoded (no allocation when AOut has room).
  void AppendLine(int AIndex, String& AOut) const {
    const std::string_view line = Utf8(AIndex);
    if (!FAscii && !IsAsciiLine(line)) {
      AppendUtf8ToString(line, AOut);
      return;
    }
    // ASCII, as most lines are: each byte is its code unit.
    const size_t at = AOut.size();
    AOut.resize(at + line.size());
    char16_t* out = AOut.data() + at;
    for (const char c : line) *out++ = static_cast<unsigned char>(c);
  }
  // The line decoded; raises EListError outside 0 .. Count - 1.
  String Get(int AIndex) const;

 private:
  static bool IsAsciiLine(std::string_view ALine) {
    unsigned char any = 0;
    for (const char c : ALine) any |= static_cast<unsigned char>(c);
    return any < 0x80;
  }
  // Splits FText (valid UTF-8) at its line breaks, removing them in place.
  void SplitLines();

  std::string FText;                 // every line's bytes, one after the other
  std::vector<uint32_t> FStarts{0};  // line i is FText[FStarts[i], FStarts[i + 1])
  bool FAscii = true;                // FText holds no byte above 0x7F
};

}  // namespace rtl
