/*
 * Converts between the UTF-16 `String` and byte encodings. UTF-8 decoding goes through
 * `Utf8SequenceLength` and `DecodeUtf8`, which narrow the allowed range of the second byte to
 * reject overlong forms, surrogates and values past U+10FFFF. `AppendUtf8ToString` turns each
 * rejected sequence into one U+FFFD and splits code points above U+FFFF into surrogate pairs,
 * while `IsValidUtf8` uses the same decoder only to accept or refuse. Encoding does the reverse,
 * joining surrogate pairs into four-byte sequences. The Windows-1252 and UTF-16 readers emit one
 * unit per byte or per byte pair.
 */
#include "rtl/Strings.h"

#include <array>

namespace rtl {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the sequence that starts with lead byte `b`, 0 when `b` cannot start one.
int Utf8SequenceLength(unsigned char b) {
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 or above would
  // exceed U+10FFFF, so both return 0.
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at `i`; advances `i` past it. Returns -1 for a malformed
// sequence, in which case `i` moves past the maximal bad prefix (at least one byte).
long DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const int len = Utf8SequenceLength(b0);
  if (len == 1) {
    ++i;
    return b0;
  }
  if (len == 0) {
    ++i;
    return -1;
  }
  // Only the byte after the lead has a narrowed range. Once it passes, the bounds reset to
  // 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  // This keeps the payload bits of the lead byte: mask 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  // For C3 A9 it gives 3, then `(3 << 6) | 0x29` = 0xE9.
  long cp = b0 & (0x7F >> len);
  size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    // A sequence truncated by the end of input, or broken by a bad byte, leaves `i` at that point.
    // The bad byte is then read again as a new lead.
    if (j >= s.size()) {
      i = j;
      return -1;
    }
    const auto b = static_cast<unsigned char>(s[j]);
    if (b < lo || b > hi) {
      i = j;
      return -1;
    }
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  i = j;
  return cp;
}

}  // namespace

void AppendUtf8ToString(std::string_view utf8, String& out) {
  out.reserve(out.size() + utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const long cp = DecodeUtf8(utf8, i);
    if (cp < 0) {
      out.push_back(kReplacement);
    } else if (cp >= 0x10000) {
      // For U+1F600: v = 0xF600, high = 0xD800 + 0x3D = 0xD83D, low = 0xDC00 + 0x200 = 0xDE00.
      const long v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

String Utf8ToString(std::string_view utf8) {
  String out;
  AppendUtf8ToString(utf8, out);
  return out;
}

void AppendStringToUtf8(StringView text, std::string& out) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned long c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      continue;
    }
    // A high surrogate followed by a low one combines back into one code point written as four
    // bytes. For example, D83D DE00 gives 0x1F600.
    if (IsHighSurrogate(static_cast<char16_t>(c)) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      continue;
    }
    // This case can only be reached by a surrogate without its partner. It is written as the three
    // bytes of U+FFFD.
    if (IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c))) {
      c = kReplacement;
    }
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string StringToUtf8(StringView text) {
  std::string out;
  out.reserve(text.size());
  AppendStringToUtf8(text, out);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (DecodeUtf8(bytes, i) < 0) return false;
  }
  return true;
}

String Win1252ToString(std::string_view bytes) {
  // 0x80..0x9F; the undefined bytes (81, 8D, 8F, 90, 9D) map to the C1 control of the same code.
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  String out;
  out.resize(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Bytes outside 0x80..0x9F keep their value as the UTF-16 unit.
    out[i] = (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

String Utf16BytesToString(std::string_view bytes, bool bigEndian) {
  String out;
  // The length is rounded down, so an odd trailing byte is never read. For example, little-endian
  // 41 00 gives U+0041.
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  }
  return out;
}

}  // namespace rtl
