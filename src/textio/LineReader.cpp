/*
 * Reads lines either from a stream, decoded as UTF-8 by a TStreamReaderEx, or from a string list
 * by index, with FLineIndex counting the lines handed out. When a filter is set, ReadLine removes
 * from each line every character missing from one allowed-character set. That set lives in a
 * function-local static, so every reader in the process shares it. SetRejectChars parses a spec of
 * single characters, ranges and escapes into a 65536-bit set and swaps it in. ResetRejectChars
 * drops the set, and lines then pass through unchanged.
 */
#include "textio/LineReader.h"

#include <bitset>

#include "rtl/SysUtils.h"
#include "textio/StreamReaderEx.h"

using rtl::String;
using rtl::StringView;

namespace {

// The characters ReadLine keeps while the filter is on; null when it is off.
std::unique_ptr<std::bitset<65536>>& AllowedCharSet() {
  // A null pointer means no filter; one set serves every TLineReader.
  static std::unique_ptr<std::bitset<65536>> allowed;
  return allowed;
}

}  // namespace

TLineReader::TLineReader(rtl::TStream& Stream, int BufferSize)
    : FStream(&Stream), FEncoding(std::make_unique<TFixedUTF8Encoding>()) {
  FStreamReader = std::make_unique<TStreamReaderEx>(FStream, FEncoding.get(), false, BufferSize);
}

TLineReader::TLineReader(const String& Filename, int BufferSize)
    : FEncoding(std::make_unique<TFixedUTF8Encoding>()) {
  FOwnedStream =
      std::make_unique<rtl::TFileStream>(Filename, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  FStream = FOwnedStream.get();
  FStreamReader = std::make_unique<TStreamReaderEx>(FStream, FEncoding.get(), false, BufferSize);
}

TLineReader::TLineReader(const rtl::TStringList& Lines)
    : FLines(&Lines), FEncoding(std::make_unique<TFixedUTF8Encoding>()) {}

TLineReader::~TLineReader() { Close(); }

void TLineReader::Close() {
  FLines = nullptr;
  // The stream reader reads from the owned stream, so it is freed first.
  FStreamReader.reset();
  FOwnedStream.reset();
  FStream = nullptr;
}

bool TLineReader::EndOfLines() {
  if (FStreamReader) return FStreamReader->EndOfStream();
  if (FLines) return FLineIndex >= FLines->Count();
  return true;
}

String TLineReader::ReadLine() {
  String line;
  if (FStreamReader) {
    if (FStreamReader->EndOfStream()) return line;
    line = FStreamReader->ReadLine();
    ++FLineIndex;
  } else if (FLines) {
    if (FLineIndex >= FLines->Count()) return line;
    line = (*FLines)[FLineIndex];
    ++FLineIndex;
  }
  if (const auto& allowed = AllowedCharSet()) {
    // A char16_t is at most 0xFFFF, so every code unit indexes within the bitset; each half of a
    // surrogate pair is tested on its own.
    std::erase_if(line, [&](char16_t c) { return !allowed->test(c); });
  }
  return line;
}

void TLineReader::SetRejectChars(StringView AllowedChars) {
  auto set = std::make_unique<std::bitset<65536>>();
  // Reads one character at i, resolving an escape; advances i.
  auto next = [&](size_t& i) -> char16_t {
    char16_t c = AllowedChars[i++];
    if (c == u'\\' && i < AllowedChars.size()) {
      c = AllowedChars[i++];
      if (c == u'n') return u'\n';
      if (c == u'r') return u'\r';
      if (c == u't') return u'\t';
    }
    return c;
  };
  size_t i = 0;
  while (i < AllowedChars.size()) {
    const char16_t first = next(i);
    // A dash counts as a range mark only when a character follows it: in "a-z" the first character
    // is 'a' and the range runs to 'z'. In "a-" the dash is kept as a plain character. A range
    // whose last character is below its first sets nothing.
    if (i + 1 < AllowedChars.size() && AllowedChars[i] == u'-') {
      ++i;
      const char16_t last = next(i);
      // A uint32_t counter ends the loop even when last is 0xFFFF, where a char16_t would wrap
      // round and never stop.
      for (uint32_t c = first; c <= last; ++c) set->set(c);
    } else {
      set->set(first);
    }
  }
  AllowedCharSet() = std::move(set);
}

void TLineReader::ResetRejectChars() { AllowedCharSet().reset(); }
