/*
 * Turns a row's values into length-prefixed UTF-8 records in a byte buffer. AppendValueRecords
 * reserves the worst-case room once, fills each record, then commits only the bytes it used.
 * PutUtf8 does the text conversion, with a fast path for ASCII and the shared TextEncoding steps
 * for everything else.
 */
#include "run/ValueRecords.h"

#include <cstring>

#include "run/TextEncoding.h"

namespace {

// The UTF-8 of v at d; returns the byte count. Runs of ASCII, the common case, go four
// units at a time without a code point step.
size_t PutUtf8(char* d, rtl::StringView v) {
  size_t n = 0, i = 0;
  const char16_t* s = v.data();
  const size_t size = v.size();
  while (i < size) {
    // OR-ing four units stays below 0x80 only if every one of them does, so all four are ASCII and
    // each becomes one byte.
    if (i + 4 <= size && ((s[i] | s[i + 1] | s[i + 2] | s[i + 3]) < 0x80)) {
      d[n] = static_cast<char>(s[i]);
      d[n + 1] = static_cast<char>(s[i + 1]);
      d[n + 2] = static_cast<char>(s[i + 2]);
      d[n + 3] = static_cast<char>(s[i + 3]);
      n += 4;
      i += 4;
      continue;
    }
    if (s[i] < 0x80) {
      d[n++] = static_cast<char>(s[i++]);
      continue;
    }
    // NextCodePoint advances i by one unit, or by two for a surrogate pair.
    n += PutCodePoint(d + n, NextCodePoint(v, i));
  }
  return n;
}

}  // namespace

void AppendValueRecords(const std::vector<size_t>& AWritten,
                        const std::vector<rtl::StringView>& AValues,
                        const std::vector<uint8_t>& ANulls, TByteBuffer& AOut,
                        const std::string_view* AHeld) {
  size_t room = 0;
  for (size_t c : AWritten) {
    // Three bytes per UTF-16 unit is the UTF-8 worst case: a single unit needs at most 3 bytes,
    // and a pair needs 4 of its 6.
    room += sizeof(uint32_t) + (c < AValues.size() ? AValues[c].size() * 3 : 0);
    if (AHeld != nullptr) room += AHeld[c].size();
  }
  char* d = AOut.Reserve(room);
  size_t n = 0;
  for (size_t c : AWritten) {
    uint32_t length = kNullRecordLength;
    // The length is only known after the value is written, so this slot is filled in afterwards.
    const size_t at = n;
    n += sizeof length;
    if (!(c < ANulls.size() && ANulls[c])) {
      if (AHeld != nullptr && AHeld[c].data() != nullptr) {
        std::memcpy(d + n, AHeld[c].data(), AHeld[c].size());
        n += AHeld[c].size();
      } else {
        n += PutUtf8(d + n, c < AValues.size() ? AValues[c] : rtl::StringView());
      }
      // A NULL record keeps kNullRecordLength and has no bytes after it.
      length = static_cast<uint32_t>(n - at - sizeof length);
    }
    std::memcpy(d + at, &length, sizeof length);
  }
  AOut.Commit(n);
}
