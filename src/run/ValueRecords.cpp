#include "run/ValueRecords.h"

#include <cstring>

#include "run/TextEncoding.h"

void AppendValueRecords(const std::vector<size_t>& AWritten,
                        const std::vector<rtl::StringView>& AValues,
                        const std::vector<uint8_t>& ANulls, TByteBuffer& AOut) {
  size_t room = 0;
  for (size_t c : AWritten)
    room += sizeof(uint32_t) + (c < AValues.size() ? AValues[c].size() * 3 : 0);
  char* d = AOut.Reserve(room);
  size_t n = 0;
  for (size_t c : AWritten) {
    uint32_t length = kNullRecordLength;
    const size_t at = n;
    n += sizeof length;
    if (!(c < ANulls.size() && ANulls[c])) {
      const rtl::StringView v = c < AValues.size() ? AValues[c] : rtl::StringView();
      for (size_t i = 0; i < v.size();) {
        if (v[i] < 0x80) {
          d[n++] = static_cast<char>(v[i++]);
          continue;
        }
        n += PutCodePoint(d + n, NextCodePoint(v, i));
      }
      length = static_cast<uint32_t>(n - at - sizeof length);
    }
    std::memcpy(d + at, &length, sizeof length);
  }
  AOut.Commit(n);
}
