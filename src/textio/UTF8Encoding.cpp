/*
 * Implements the UTF-8 conversions of TFixedUTF8Encoding. Whole-string encoding and decoding go to
 * rtl helpers, while EncodeSome and MissingTailBytes work byte by byte. EncodeSome lets a caller
 * fill a fixed buffer piece by piece, stopping before any character whose bytes would not fit.
 * MissingTailBytes lets a block reader tell whether its block ends inside a character that the
 * next block will finish.
 */
#include "textio/UTF8Encoding.h"

#include "rtl/SysUtils.h"
#include "rtl/TextScan.h"

using rtl::String;
using rtl::StringView;

std::unique_ptr<TFixedUTF8Encoding> TFixedUTF8Encoding::Clone() const {
  // The class has no fields, so a clone is just a new instance.
  return std::make_unique<TFixedUTF8Encoding>();
}

std::string TFixedUTF8Encoding::GetBytes(StringView S) const { return rtl::StringToUtf8(S); }

String TFixedUTF8Encoding::GetString(std::string_view Bytes) const {
  return rtl::Utf8ToString(Bytes);
}

void TFixedUTF8Encoding::AppendString(std::string_view Bytes, String& Out) const {
  rtl::AppendUtf8ToString(Bytes, Out);
}

size_t TFixedUTF8Encoding::EncodeSome(StringView S, size_t& Pos, uint8_t* Dest, size_t Room) const {
  const size_t n = S.size();
  size_t i = Pos;
  size_t out = 0;
  while (i < n) {
    // The run is capped both by the characters left and by the free bytes, since each ASCII
    // character takes one byte. Its length advances both cursors.
    const size_t ascii = rtl::CopyAsciiRun(S.data() + i, std::min(n - i, Room - out),
                                           reinterpret_cast<char*>(Dest + out));
    i += ascii;
    out += ascii;
    if (i == n) break;
    uint32_t c = S[i];
    if (c < 0x80) {
      // Out of room: the character stays at Pos for the next call, as in every branch that breaks.
      if (out == Room) break;
      Dest[out++] = static_cast<uint8_t>(c);
      ++i;
      continue;
    }
    if (c < 0x800) {
      if (Room - out < 2) break;
      // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
      Dest[out++] = static_cast<uint8_t>(0xC0 | (c >> 6));
      Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      ++i;
      continue;
    }
    if (rtl::IsHighSurrogate(static_cast<char16_t>(c)) && i + 1 < n &&
        rtl::IsLowSurrogate(S[i + 1])) {
      if (Room - out < 4) break;
      // A pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
      // F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00u);
      Dest[out++] = static_cast<uint8_t>(0xF0 | (c >> 18));
      Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      i += 2;
      continue;
    }
    if (Room - out < 3) break;
    // A high surrogate that has no low one after it, or a lone low surrogate, is written as
    // U+FFFD, EF BF BD.
    if (rtl::IsHighSurrogate(static_cast<char16_t>(c)) ||
        rtl::IsLowSurrogate(static_cast<char16_t>(c)))
      c = 0xFFFD;
    Dest[out++] = static_cast<uint8_t>(0xE0 | (c >> 12));
    Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    ++i;
  }
  Pos = i;
  return out;
}

int TFixedUTF8Encoding::MissingTailBytes(std::string_view Bytes) const {
  // Walk back over at most three continuation bytes to the lead byte of the last sequence.
  const size_t n = Bytes.size();
  size_t k = 0;
  while (k < 3 && k < n && (static_cast<uint8_t>(Bytes[n - 1 - k]) & 0xC0) == 0x80) ++k;
  // Only continuation bytes and no lead within reach: nothing can be completed.
  if (k == n) return 0;
  const auto lead = static_cast<uint8_t>(Bytes[n - 1 - k]);
  int length;
  // C0, C1 and F5 to FF never start a valid sequence, and neither does a fourth continuation byte
  // found where the lead should be.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  const int have = static_cast<int>(k) + 1;
  // Example: the tail E2 82 has k = 1, length 3 and have 2, so one byte is missing. A complete or
  // over-long sequence needs nothing.
  if (have >= length) return 0;
  // The second byte of some leads has a narrower range; a bad one makes the tail malformed
  // already, and more bytes would not mend it.
  if (k >= 1) {
    const auto second = static_cast<uint8_t>(Bytes[n - k]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
      return 0;
  }
  return length - have;
}
