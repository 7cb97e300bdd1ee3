// The desktop program, run for real: a signal that ends it during a file run (SIGTERM at
// logout or shutdown, SIGHUP, Ctrl+C in its terminal) removes the run's temporary file, and
// the program still ends as that signal ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopProgram, SignalsThatEndItRemoveTheTemporaryFileOfAFileRun) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    test_support::ScratchDir dir;
    // The file page, a run far longer than the test; QUORVANE_SCREENSHOT presses Generate.
    const fs::path out = dir / "rows.csv";
    std::ofstream(dir / "qvrn.ini", std::ios::binary)
        << "Mode=1\r\nOutputFile=" << out.string() << "\r\nRows=2000000000\r\n";
    std::ofstream(out, std::ios::binary) << "old content";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("QUORVANE_SCREENSHOT", (dir / "shot.png").c_str(), 1);
      if (!std::freopen((dir / "err.txt").c_str(), "w", stderr)) _exit(99);
      ::execl(QUORVANE_BINARY, "quorvane", "-settingsdir", dir.path().c_str(),
              static_cast<char*>(nullptr));
      _exit(98);
    }
    for (int i = 0; i < 1200 && test_support::TemporaryFilesOf(dir.path(), "rows.csv") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(test_support::TemporaryFilesOf(dir.path(), "rows.csv"), 1)
        << test_support::ReadBytes(dir / "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, signal);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "still running 20 s after the signal";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(test_support::TemporaryFilesOf(dir.path(), "rows.csv"), 0);
    EXPECT_EQ(test_support::ReadBytes(out), "old content");
  }
}

}  // namespace
