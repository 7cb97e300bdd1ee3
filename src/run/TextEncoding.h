// The UTF-8 steps every row format shares: the code point at a position of UTF-16 text
// (a lone surrogate read as U+FFFD, as everywhere this system writes text) and its bytes
// written into room the caller has reserved (at most four per code point).
//
//   for (size_t i = 0; i < v.size();) n += PutCodePoint(d + n, NextCodePoint(v, i));
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/Strings.h"

// Writes the UTF-8 of code point cp at d; returns the byte count.
inline size_t PutCodePoint(char* d, uint32_t cp) {
  if (cp < 0x80) {
    d[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    d[0] = static_cast<char>(0xC0 | (cp >> 6));
    d[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    d[0] = static_cast<char>(0xE0 | (cp >> 12));
    d[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    d[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  d[0] = static_cast<char>(0xF0 | (cp >> 18));
  d[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  d[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  d[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The code point at v[i] (a pair counts as one, a lone surrogate as U+FFFD); advances i.
inline uint32_t NextCodePoint(rtl::StringView v, size_t& i) {
  const char16_t c = v[i++];
  if (rtl::IsHighSurrogate(c) && i < v.size() && rtl::IsLowSurrogate(v[i])) {
    const char16_t lo = v[i++];
    return 0x10000u + ((static_cast<uint32_t>(c) - 0xD800u) << 10) +
           (static_cast<uint32_t>(lo) - 0xDC00u);
  }
  if (rtl::IsHighSurrogate(c) || rtl::IsLowSurrogate(c)) return 0xFFFD;
  return c;
}
