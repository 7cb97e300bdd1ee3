// Small helpers shared by the text file tests: a fresh folder per test, whole-file reads and
// writes, and a memory stream that records the size of every write or serves short reads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "rtl/Strings.h"
#include "support/TestFiles.h"

namespace textio_test {

using test_support::PathString;
using test_support::ReadBytes;
using test_support::WriteBytes;

// A fresh, empty folder for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  std::filesystem::path Path(const char* name) const { return scratch_ / name; }

  test_support::ScratchDir scratch_;
};

// Records every write; can hand out reads in slices no larger than `maxRead`.
class RecordingStream : public rtl::TMemoryStream {
 public:
  std::vector<int64_t> writes;
  std::vector<int64_t> reads;  // sizes requested
  int64_t maxRead = -1;

  int64_t Write(const void* buffer, int64_t count) override {
    writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  int64_t Read(void* buffer, int64_t count) override {
    reads.push_back(count);
    return TMemoryStream::Read(buffer, maxRead >= 0 && count > maxRead ? maxRead : count);
  }
};

}  // namespace textio_test
