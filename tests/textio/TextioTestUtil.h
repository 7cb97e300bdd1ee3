// Small helpers shared by the text file tests: a fresh folder per test, whole-file reads and
// writes, and a memory stream that records the size of every write or serves short reads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "rtl/Strings.h"

namespace textio_test {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline rtl::String PathString(const std::filesystem::path& path) {
  return rtl::Utf8ToString(path.string());
}

// A fresh, empty folder for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string("quorvane_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Path(const char* name) const { return dir_ / name; }

  std::filesystem::path dir_;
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
