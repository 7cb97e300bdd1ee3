// Runs the built qvrn (QVRN_BINARY) in a folder through the shell, for the tests of the
// command as users start it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace test_support {

// A word the shell takes as it is.
inline std::string ShellQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

struct QvrnResult {
  int code = -1;
  std::string out, err;
};

// Runs qvrn with the arguments in AFolder; its exit code, standard output and standard error
// (kept in stdout.bin and stderr.txt of the folder).
inline QvrnResult RunQvrnIn(const std::filesystem::path& AFolder,
                            const std::vector<std::string>& AArgs) {
  std::string cmd = "cd " + ShellQuote(AFolder.string()) + " && " + ShellQuote(QVRN_BINARY);
  for (const std::string& a : AArgs) cmd += ' ' + ShellQuote(a);
  cmd += " >stdout.bin 2>stderr.txt";
  const int status = std::system(cmd.c_str());
  QvrnResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadBytes(AFolder / "stdout.bin");
  r.err = ReadBytes(AFolder / "stderr.txt");
  return r;
}

}  // namespace test_support
