/*
 * Reads text files whole under a size limit, turns their bytes into UTF-8 whatever their encoding,
 * and keeps their lines in TUtf8Lines. LoadFromFile reads through ReadFileBytes and hands the
 * bytes to SetBytes, which picks a decoding with DetectTextEncoding, converts in kPiece-sized
 * pieces, and then calls SplitLines. SplitLines removes the line breaks in place and records where
 * each line ends. FStarts always begins with 0 and holds Count + 1 offsets, and FAscii lets
 * AppendLine skip decoding.
 */
#include "rtl/TextLines.h"

#include <algorithm>
#include <limits>

#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace rtl {

namespace {

// Conversions go through UTF-16 in pieces of this many bytes, so a large file never exists
// as UTF-16 all at once.
constexpr size_t kPiece = 64 * 1024;

// Decoded text stays below 4 GiB, so a line's start fits in 32 bits: a byte of a limited
// file becomes at most three bytes of UTF-8 (Windows-1252), a UTF-16 unit at most three.
static_assert(kListFileLimit.Bytes * 3 < (uint64_t{1} << 32));

[[noreturn]] void ThrowTooLarge(const String& AFileName, const TFileLimit& ALimit) {
  // With kListFileLimit the message ends "more than 1 GiB, the most a list or rotate file may
  // hold."
  throw EFileError(u"Cannot read file \"" + AFileName + u"\": it holds more than " +
                   ByteSizeText(ALimit.Bytes) + u", the most " + ALimit.What + u" may hold.");
}

// Valid UTF-8 from UTF-8 with bad sequences (each becomes U+FFFD, as Utf8ToString does).
std::string RepairedUtf8(std::string_view ABytes) {
  std::string out;
  out.reserve(ABytes.size());
  String piece;
  size_t at = 0;
  while (at < ABytes.size()) {
    size_t end = std::min(ABytes.size(), at + kPiece);
    // Not inside a character: back to a byte that starts one (at most three back).
    for (int back = 0; back < 3 && end < ABytes.size() && end > at + 1 &&
                       (static_cast<unsigned char>(ABytes[end]) & 0xC0) == 0x80;
         ++back)
      --end;
    piece.clear();
    // Each piece is decoded on its own, so the back-off above keeps a valid character from being
    // split into two U+FFFD halves; end > at + 1 keeps every piece at least one byte long, so the
    // loop always advances.
    AppendUtf8ToString(ABytes.substr(at, end - at), piece);
    AppendStringToUtf8(piece, out);
    at = end;
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view ABytes, bool ABigEndian) {
  std::string out;
  // Only a first guess: for 1000 input bytes (500 units) it reserves 750 bytes, on the assumption
  // of about 1.5 UTF-8 bytes per unit.
  out.reserve(ABytes.size() / 2 * 3 / 2);
  size_t at = 0;
  while (at < ABytes.size()) {
    size_t end = std::min(ABytes.size(), at + kPiece);
    if (end < ABytes.size()) {
      // Never between the two halves of a surrogate pair.
      const size_t last = end - 2;
      const auto unit =
          static_cast<char16_t>(ABigEndian ? (static_cast<unsigned char>(ABytes[last]) << 8) |
                                                 static_cast<unsigned char>(ABytes[last + 1])
                                           : (static_cast<unsigned char>(ABytes[last + 1]) << 8) |
                                                 static_cast<unsigned char>(ABytes[last]));
      if (IsHighSurrogate(unit)) end = last;
    }
    AppendStringToUtf8(Utf16BytesToString(ABytes.substr(at, end - at), ABigEndian), out);
    at = end;
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view ABytes) {
  size_t high = 0;
  // Each byte of 0x80 or above grows to at most three UTF-8 bytes, so 10 bytes with 2 such bytes
  // reserve 14.
  for (char c : ABytes) high += static_cast<unsigned char>(c) >= 0x80;
  std::string out;
  out.reserve(ABytes.size() + 2 * high);
  // Windows-1252 uses one byte per character, so any cut between pieces is a character boundary.
  for (size_t at = 0; at < ABytes.size(); at += kPiece)
    AppendStringToUtf8(Win1252ToString(ABytes.substr(at, kPiece)), out);
  return out;
}

}  // namespace

String ByteSizeText(uint64_t ABytes) {
  static constexpr struct {
    uint64_t size;
    const char* unit;
  } kUnits[] = {{uint64_t{1} << 40, " TiB"},
                {uint64_t{1} << 30, " GiB"},
                {uint64_t{1} << 20, " MiB"},
                {uint64_t{1} << 10, " KiB"}};
  // Takes the largest unit that divides the size exactly: 2048 gives "2 KiB", 16 << 20 gives "16
  // MiB", and 1536 falls through to "1536 bytes".
  for (const auto& u : kUnits)
    if (ABytes >= u.size && ABytes % u.size == 0)
      return S(std::to_string(ABytes / u.size) + u.unit);
  return S(std::to_string(ABytes) + (ABytes == 1 ? " byte" : " bytes"));
}

TTextEncoding DetectTextEncoding(std::string_view ABytes, size_t& AMarkSize) {
  AMarkSize = 0;
  if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") {
    AMarkSize = 3;
    return TTextEncoding::Utf8;
  }
  if (ABytes.substr(0, 2) == "\xFF\xFE" || ABytes.substr(0, 2) == "\xFE\xFF") {
    AMarkSize = 2;
    // FF FE is little-endian and FE FF is big-endian.
    return ABytes[0] == '\xFE' ? TTextEncoding::Utf16BE : TTextEncoding::Utf16LE;
  }
  // Without a mark, bytes that are not valid UTF-8 are read one byte per character as
  // Windows-1252.
  return IsValidUtf8(ABytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

void ReadFileBytes(const String& AFileName, const TFileLimit& ALimit, std::string& ABytes) {
  ABytes.clear();
  TFileStream in(AFileName, fmOpenRead | fmShareDenyWrite);
  // A file's size is known before reading it; a pipe or device reports none.
  const int64_t known = in.Size() - in.Position();
  // A size known up front refuses an oversized file before any byte is read; known <= 0 (a pipe or
  // device) leaves the check to the bounded ReadToEnd.
  if (known > 0 && static_cast<uint64_t>(known) > ALimit.Bytes) ThrowTooLarge(AFileName, ALimit);
  if (!ReadToEnd(in, ABytes, ALimit.Bytes)) {
    // Frees the partial buffer before raising, so the caller's string does not keep up to the
    // limit in memory.
    ABytes.clear();
    ABytes.shrink_to_fit();
    ThrowTooLarge(AFileName, ALimit);
  }
}

void TUtf8Lines::LoadFromFile(const String& AFileName, const TFileLimit& ALimit) {
  // Cleared first, so the lines are empty if ReadFileBytes raises.
  Clear();
  std::string bytes;
  ReadFileBytes(AFileName, ALimit, bytes);
  SetBytes(std::move(bytes));
}

void TUtf8Lines::SetBytes(std::string ABytes) {
  Clear();
  size_t mark = 0;
  switch (DetectTextEncoding(ABytes, mark)) {
    case TTextEncoding::Utf8:
      ABytes.erase(0, mark);
      // Unmarked UTF-8 was already found valid by DetectTextEncoding; only marked text can hold
      // bad sequences, and SplitLines needs valid UTF-8.
      if (mark != 0 && !IsValidUtf8(ABytes)) ABytes = RepairedUtf8(ABytes);
      break;
    case TTextEncoding::Utf16LE:
      ABytes = Utf16ToUtf8(std::string_view(ABytes).substr(mark), false);
      break;
    case TTextEncoding::Utf16BE:
      ABytes = Utf16ToUtf8(std::string_view(ABytes).substr(mark), true);
      break;
    case TTextEncoding::Windows1252: ABytes = Win1252ToUtf8(ABytes); break;
  }
  FText.swap(ABytes);
  SplitLines();
}

void TUtf8Lines::ShortenLines(const std::vector<uint32_t>& ALengths) {
  uint32_t to = 0;
  for (size_t i = 0; i + 1 < FStarts.size(); ++i) {
    const uint32_t from = FStarts[i];
    // Lines past the end of ALengths are kept whole; for lines "abc","de" (FStarts {0,3,5}) and
    // ALengths {1}, FText becomes "ade" and FStarts {0,1,3}.
    const uint32_t length =
        i < ALengths.size() ? std::min(ALengths[i], FStarts[i + 1] - from) : FStarts[i + 1] - from;
    // Moved toward the front only (to <= from), so a forward copy reads each byte first.
    std::copy(FText.begin() + from, FText.begin() + from + length, FText.begin() + to);
    FStarts[i] = to;
    to += length;
  }
  FStarts.back() = to;
  FText.resize(to);
}

void TUtf8Lines::SplitLines() {
  // Line offsets are uint32_t, so longer text could not be indexed.
  if (FText.size() > std::numeric_limits<uint32_t>::max())
    throw EListError(u"Text of more than 4 GiB cannot be kept as lines");
  const size_t n = FText.size();
  size_t breaks = 0;
  for (char c : FText) breaks += c == '\n' || c == '\r';
  FStarts.clear();
  // One entry per break plus the leading 0 and a last line without a break; a CR LF is counted
  // twice, so this is an upper bound.
  FStarts.reserve(breaks + 2);
  FStarts.push_back(0);
  char* text = FText.data();
  size_t kept = 0;
  size_t i = 0;
  while (i < n) {
    size_t end = i;
    while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    // kept never exceeds i, so the forward copy only moves bytes toward the front; nothing is
    // copied until the first break is removed.
    if (kept != i) std::copy(text + i, text + end, text + kept);
    kept += end - i;
    FStarts.push_back(static_cast<uint32_t>(kept));
    // CR LF is one break, while a lone CR or LF ends a line by itself: "a\r\nb\n" gives FStarts
    // {0,1,2}, which is two lines with no empty third line.
    if (end + 1 < n && text[end] == '\r' && text[end + 1] == '\n') ++end;
    i = end + 1;
  }
  FText.resize(kept);
  FAscii = IsAsciiLine(FText);
}

void TUtf8Lines::Assign(const TStringList& ALines) {
  Clear();
  for (int i = 0; i < ALines.Count(); ++i) {
    // Lines are appended back to back with no separator; the end offset pushed below marks each
    // boundary.
    AppendStringToUtf8(ALines.Get(i), FText);
    if (FText.size() > std::numeric_limits<uint32_t>::max())
      throw EListError(u"Text of more than 4 GiB cannot be kept as lines");
    FStarts.push_back(static_cast<uint32_t>(FText.size()));
  }
  FAscii = IsAsciiLine(FText);
}

void TUtf8Lines::Clear() {
  FText.clear();
  // shrink_to_fit returns the memory of a large file; FStarts {0} means zero lines.
  FText.shrink_to_fit();
  FStarts.assign(1, 0);
  FStarts.shrink_to_fit();
  FAscii = true;
}

String TUtf8Lines::Get(int AIndex) const {
  // Unlike Utf8 and AppendLine, this checks the index.
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
  String line;
  AppendLine(AIndex, line);
  return line;
}

}  // namespace rtl
