// Text in the engine is UTF-16 (positions are counted in UTF-16 code units); files,
// the terminal and the window toolkit speak UTF-8. This header holds the string type
// and the conversions at those edges.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

using String = std::u16string;
using StringView = std::u16string_view;

// UTF-8 to UTF-16. Malformed input never fails: each bad sequence becomes U+FFFD.
String Utf8ToString(std::string_view utf8);
void AppendUtf8ToString(std::string_view utf8, String& out);

// UTF-16 to UTF-8, appended to `out` (no allocation when `out` has room).
// A lone surrogate is written as U+FFFD.
void AppendStringToUtf8(StringView text, std::string& out);
std::string StringToUtf8(StringView text);

// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-16 (the five undefined bytes map to the C1 controls).
String Win1252ToString(std::string_view bytes);

// UTF-16 code units read as little- or big-endian byte pairs (an odd last byte is dropped).
String Utf16BytesToString(std::string_view bytes, bool bigEndian);

// Convenience for literals and ASCII/UTF-8 text in code and tests.
inline String S(std::string_view utf8) { return Utf8ToString(utf8); }

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace rtl
