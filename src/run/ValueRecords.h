// Row values as length-prefixed records, the form the database outputs and the profile read
// rows in (nothing to unquote): per written column a 32-bit length in the machine's byte
// order, kNullRecordLength for NULL, then that many bytes of UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "rtl/Strings.h"
#include "run/RowFormat.h"

constexpr uint32_t kNullRecordLength = 0xFFFFFFFFu;

// Appends the records of the columns AWritten (indexes into AValues) to AOut. AHeld (by
// column, or null) holds the values of the columns drawn as bytes (those whose entry has
// data), which are copied as they stand in place of their empty text.
void AppendValueRecords(const std::vector<size_t>& AWritten,
                        const std::vector<rtl::StringView>& AValues,
                        const std::vector<uint8_t>& ANulls, TByteBuffer& AOut,
                        const std::string_view* AHeld = nullptr);

// Reads the length in front of a value of a record and advances p past it.
inline uint32_t ReadValueLength(const char*& p) {
  uint32_t n;
  std::memcpy(&n, p, sizeof n);
  p += sizeof n;
  return n;
}
