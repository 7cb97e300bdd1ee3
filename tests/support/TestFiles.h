// File helpers shared by the tests: a scratch folder per test, and whole-file reads and
// writes of raw bytes (so tests compare files byte for byte).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "rtl/Strings.h"

namespace test_support {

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

// The names of the entries in a folder.
inline std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// A text file's bytes in UTF-16, little- or big-endian, behind the matching byte-order mark.
inline std::string Utf16FileBytes(rtl::StringView text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// A fresh, empty folder named after the running test (and the process, so parallel test
// programs never share one); removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("quorvane-" + std::to_string(::getpid()) + "-" +
             (info ? std::string(info->test_suite_name()) + "-" + info->name() : "scratch"));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Feeds a pipe or FIFO from a thread of its own, in small pieces with pauses between them,
// so the reader gets short reads and has to wait for more; closing the writing end when
// done is the reader's end of file. The destructor waits for the thread.
class SlowWriter {
 public:
  static constexpr size_t kPiece = 4000;

  // Writes into an open descriptor (the write end of a pipe), which it closes.
  SlowWriter(int fd, std::string bytes)
      : thread_([fd, bytes = std::move(bytes)] { Feed(fd, bytes); }) {}
  // Opens the FIFO for writing first, which waits until a reader opens it.
  SlowWriter(const std::filesystem::path& fifo, std::string bytes)
      : thread_([fifo, bytes = std::move(bytes)] {
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd >= 0) Feed(fd, bytes);
        }) {}
  ~SlowWriter() { thread_.join(); }
  SlowWriter(const SlowWriter&) = delete;
  SlowWriter& operator=(const SlowWriter&) = delete;

 private:
  static void Feed(int fd, const std::string& bytes) {
    // A reader that stops early makes the write fail instead of ending the test program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (size_t done = 0; done < bytes.size();) {
      const size_t n = std::min(kPiece, bytes.size() - done);
      const ssize_t written = ::write(fd, bytes.data() + done, n);
      if (written <= 0) break;
      done += static_cast<size_t>(written);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }

  std::thread thread_;
};

// How many temporary files of an output file `name` (name.XXXXXX.tmp) the folder holds.
inline int TemporaryFilesOf(const std::filesystem::path& folder, const std::string& name) {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string f = e.path().filename().string();
    count += f.rfind(name + ".", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ".tmp";
  }
  return count;
}

}  // namespace test_support
