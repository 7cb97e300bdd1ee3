// UTF-8 as the text files of the engine are written and read: the encoder of the line
// writer and the decoder of the line reader.
//
//   TFixedUTF8Encoding utf8;
//   std::string bytes = utf8.GetBytes(u"caf\u00e9");      // 63 61 66 C3 A9
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/Strings.h"

// UTF-8 (code page 65001) whose decoding never fails: each malformed sequence becomes
// U+FFFD. Lone surrogates are encoded as U+FFFD. The only encoding the engine uses, so it is
// a plain class rather than one member of a family.
class TFixedUTF8Encoding {
 public:
  static constexpr int kCodePage = 65001;

  int CodePage() const { return kCodePage; }
  std::unique_ptr<TFixedUTF8Encoding> Clone() const;
  int GetMaxByteCount(int CharCount) const { return (CharCount + 1) * 3; }
  int GetMaxCharCount(int ByteCount) const { return ByteCount + 1; }
  // EF BB BF.
  std::string_view GetPreamble() const { return {"\xEF\xBB\xBF", 3}; }

  std::string GetBytes(rtl::StringView S) const;
  rtl::String GetString(std::string_view Bytes) const;
  void AppendString(std::string_view Bytes, rtl::String& Out) const;

  // Encodes whole characters of S from Pos on into Dest while they fit in Room bytes;
  // advances Pos and returns the number of bytes written. A character that does not fit
  // whole stays at Pos.
  size_t EncodeSome(rtl::StringView S, size_t& Pos, uint8_t* Dest, size_t Room) const;
  // The number of bytes still missing when Bytes ends inside a well-formed but unfinished
  // multi-byte sequence; 0 otherwise.
  int MissingTailBytes(std::string_view Bytes) const;
};
