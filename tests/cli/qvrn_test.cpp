// Runs the real qvrn binary in a fresh temporary folder and checks what it writes, what
// it says and how it exits; SQL output goes through sqlite3 and delimited output through
// Python's csv module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Version.h"
#include "support/PostgresServer.h"
#include "support/QvrnProcess.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::ShellQuote;
using test_support::TemporaryFilesOf;

// Asks the shell whether `command -v` finds the tool, with its output discarded. A zero status
// from std::system means the tool is on PATH; tests that need python3 or sqlite3 skip otherwise.
bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts qvrn with the arguments, standard error into err.txt of the folder; returns its id
// (negative when it cannot be started).
pid_t StartQvrn(const fs::path& folder, const std::vector<std::string>& args) {
  // The error file's path is built before fork, so the child only has to redirect, change folder
  // and exec.
  const std::string err = (folder / "err.txt").string();
  // execv wants a null-terminated array of char*. The pointers refer to the caller's strings,
  // which the forked child shares as a copy until exec replaces it.
  std::vector<char*> argv{const_cast<char*>("qvrn")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Standard error is redirected before chdir, using the path built in the parent. Exit codes 99
    // (setup failed) and 98 (exec failed) cannot be mistaken for qvrn's own 0, 1, 2 or 130. _exit
    // skips the test process's atexit work and buffered output in the child.
    if (!std::freopen(err.c_str(), "w", stderr) || ::chdir(folder.c_str()) != 0) _exit(99);
    ::execv(QVRN_BINARY, argv.data());
    _exit(98);
  }
  // The parent gets the child's id, or a negative value when fork failed. The child never reaches
  // this line.
  return pid;
}

using Result = test_support::QvrnResult;

// The fixture gives every test a fresh scratch folder. All helpers below work relative to it, so
// the tests share no files.
class Qvrn : public ::testing::Test {
 protected:
  // Runs qvrn with the arguments in the temporary folder.
  Result Run(const std::vector<std::string>& args) {
    return test_support::RunQvrnIn(dir.path(), args);
  }
  // Runs a shell line in the temporary folder; its exit code.
  int Shell(const std::string& line) {
    // The folder is quoted, so a path with spaces survives the shell. The && makes the line run
    // only if the cd succeeded.
    const int status =
        std::system(("cd " + ShellQuote(dir.path().string()) + " && " + line).c_str());
    // std::system returns a wait status, not an exit code. A shell killed by a signal yields -1
    // here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The file is written in binary, so CR LF in settings files and NUL bytes reach disk
    // unchanged.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // Starts qvrn with the arguments (StartQvrn), and presses Ctrl+C once `ready()` holds
  // (waiting a minute at most, never expected). Returns what qvrn said on standard error; it
  // must have exited with 130.
  std::string Interrupt(const std::vector<std::string>& args, const std::function<bool()>& ready) {
    // StartQvrn writes qvrn's standard error to err.txt in the folder, which is what this method
    // returns at the end.
    const pid_t pid = StartQvrn(dir.path(), args);
    if (pid < 0) {
      ADD_FAILURE() << "cannot start qvrn";
      return {};
    }
    // The condition is polled every 50 ms up to 1200 times, which is 60 seconds. SIGINT is sent
    // whether or not it held.
    for (int i = 0; i < 1200 && !ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGINT);
    // waitpid blocks until qvrn ends. Exit 130 is 128 + SIGINT (2), the shell's code for an
    // interrupted program, and qvrn must reach it by exiting, not by dying from the signal.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // err.txt is complete by now because the process has been reaped.
    return ReadBytes(dir / "err.txt");
  }

  test_support::ScratchDir dir;
};

// Each case is run twice, once into out.csv and once to standard output, and both must give the
// expected bytes exactly. In the defaults case the @ column is left out because @ is the default
// alias symbol.
TEST_F(Qvrn, WritesExactlyWhatTheWindowWritesToAFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"defaults: quoted, header, CR LF, alias column left out",
       {"-n", "2", "-c", "a=x", "-c", "@b=y", "-c", "c=%%ROW%%"},
       "\"a\",\"c\"\r\n\"x\",\"1\"\r\n\"x\",\"2\"\r\n"},
      {"mark, unix ends, tab delimiter, no quotes",
       {"-n", "2", "-c", "a=x", "-c", "b=%%=a%%", "--bom", "--eol", "unix", "-d", "^t",
        "--no-quote"},
       "\xEF\xBB\xBF"
       "a\tb\nx\tx\nx\tx\n"},
      {"longer quote text, other alias, no header",
       {"-n", "1", "-c", "a=x", "-c", "#h=y", "-q", "**", "--alias", "#", "--no-header"},
       "**x**\r\n"},
      {"no alias writes every column",
       {"-n", "1", "-c", "a=x", "-c", "@b=y", "--no-alias", "--no-header"},
       "\"x\",\"y\"\r\n"},
      {"predefined tags off",
       {"-n", "1", "-c", "a=%%ROW%%", "--no-predefined", "--no-header"},
       "\"%%ROW%%\"\r\n"},
      {"zero rows: header alone", {"-n", "0"}, "\"Column1\",\"Column2\"\r\n"},
      {"macro tags",
       {"-n", "1", "-c", "a=<X>-<X>", "-m", "<X>=k", "--no-header", "--no-quote"},
       "k-k\r\n"},
  };
  // The cases run in one folder. Each run overwrites out.csv, so one case's file cannot satisfy
  // another's check.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // -o goes after the case's own options; the plain run without it writes to standard output.
    args.insert(args.end(), {"-o", "out.csv"});
    const Result r = Run(args);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(ReadBytes(dir / "out.csv"), c.expected) << c.what;
    // Standard output gets the same bytes.
    EXPECT_EQ(Run(c.args).out, c.expected) << c.what;
  }
}

// A text run counts rows and an SQL run counts statements. With default batching, 2 rows give 2
// statements. --quiet leaves standard error empty yet still exits 0.
TEST_F(Qvrn, ReportsCompletionOnStandardErrorUnlessQuiet) {
  Result r = Run({"-n", "3", "-o", "x.csv"});
  EXPECT_EQ(r.err, "qvrn: Completed. 3 rows generated.\n");
  r = Run({"-n", "2", "--sql", "t"});
  EXPECT_EQ(r.err, "qvrn: 2 SQL statements generated.\n");
  r = Run({"-n", "2", "--quiet"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
}

// Usage errors exit 2, file and runtime errors exit 1. Every case must leave standard output
// empty, and the regex must match standard error whole; "[^]*" matches any text including line
// ends.
TEST_F(Qvrn, BadInputAndFileErrorsExitWithTheirCodesAndWriteNothing) {
  Write("rows.txt", "a\nb\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string message;  // regex over standard error
  } cases[] = {
      {"unknown option", {"--bogus"}, 2, "qvrn: .*--bogus[^]*"},
      {"row count not an integer", {"-n", "12a"}, 2, "qvrn: '12a' is not a valid integer value\n"},
      {"empty table name", {"--sql", ""}, 2, "qvrn: --sql needs a table name\n"},
      {"table name with an empty part",
       {"--sql", "a..b"},
       2,
       "qvrn: Table name \"a\\.\\.b\" has an empty part: write table or schema\\.table\\.\n"},
      {"empty output file name", {"-o", ""}, 2, "qvrn: --output needs a file name\n"},
      {"a JSON Lines key twice",
       {"--jsonl", "-c", "a=1", "-c", "a=2"},
       2,
       "qvrn: Column name \"a\" is written twice: the keys of JSON Lines must differ\\.\n"},
      {"column without a name", {"-c", "=x"}, 2, "qvrn: --column expects NAME=VALUE.*\n"},
      {"unknown quoting style", {"--sql", "t", "--sql-quotes", "single"}, 2, "qvrn: .*single[^]*"},
      {"unreadable rotate file",
       {"-r", "<T>=missing.txt"},
       1,
       "qvrn: Cannot open file \"missing.txt\"\\. No such file or directory\n"},
      {"unwritable output", {"-o", "no/such/dir/out.csv"}, 1, "qvrn: .*no/such/dir/out\\.csv.*\n"},
      {"every column hidden in SQL",
       {"--sql", "t", "-c", "@a=1", "-c", "@b=2"},
       2,
       "qvrn: Every column is left out by the alias symbol: there is nothing to insert\\.\n"},
      {"quiet and progress at once",
       {"--quiet", "--progress"},
       2,
       "qvrn: --quiet and --progress contradict each other; use one of them\n"},
      // A seed or a row count out of range is no seed or count, not the nearest one.
      {"seed past 2^64-1",
       {"--seed", "18446744073709551616"},
       2,
       "qvrn: --seed expects a whole number from 0 to 18446744073709551615, not "
       "'18446744073709551616'\n"},
      {"negative seed",
       {"--seed=-1"},
       2,
       "qvrn: --seed expects a whole number from 0 to 18446744073709551615, not '-1'\n"},
      {"negative row count",
       {"-n", "-5"},
       2,
       "qvrn: -n expects a row count from 0 to 9223372036854775807, not '-5'\n"},
      // Table names that make no SQL.
      {"table name with an empty first part",
       {"--sql", ".x"},
       2,
       "qvrn: Table name \"\\.x\" has an empty part: write table or schema\\.table\\.\n"},
      {"table name with an empty last part",
       {"--sql", "x."},
       2,
       "qvrn: Table name \"x\\.\" has an empty part: write table or schema\\.table\\.\n"},
      {"blank table name", {"--sql", " "}, 2, "qvrn: Table name \" \" is blank\\.\n"},
  };
  // Each case is run once as given and once more with -o keep.csv, to show a failure never touches
  // an existing file.
  for (const Case& c : cases) {
    // keep.csv is rewritten before every case, so a damaged file is blamed on the case that
    // damaged it.
    Write("keep.csv", "old content");
    Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    // regex_match needs the whole of standard error to match, so an extra line fails the case.
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.message))) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    // The same failure with an existing output file leaves it alone.
    std::vector<std::string> args = c.args;
    // The unwritable case fails through its own -o path. Appending a second -o would change what
    // that case tests.
    if (c.what != std::string("unwritable output")) {
      args.insert(args.end(), {"-o", "keep.csv"});
      r = Run(args);
      EXPECT_EQ(r.code, c.code) << c.what;
      EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content") << c.what;
    }
  }
}

// The reader stalls the pipe so the run lasts long enough for progress lines to appear. With
// standard error going to a file, progress must come as plain lines.
TEST_F(Qvrn, ProgressIntoAFileIsPlainLinesWithTheTimeLeft) {
  // The reader takes the rows in two helpings with pauses between, so the run lasts a few
  // seconds and the once-a-second progress line is due while rows are being written.
  const std::string reader =
      "(sleep 1.5; head -c 10000000 >/dev/null; sleep 1.5; head -c 10000000 >/dev/null; "
      "sleep 1.5; cat >/dev/null)";
  // The pipeline's status is the reader's. A 0 says the reader drained everything, and qvrn's own
  // end is judged by its last line below.
  ASSERT_EQ(Shell(ShellQuote(QVRN_BINARY) + " -n 3000000 --progress 2>err.txt | " + reader), 0);
  // Terminal redraw characters are ruled out: no carriage return and no escape sequence.
  const std::string err = ReadBytes(dir / "err.txt");
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  std::istringstream lines(err);
  std::vector<std::string> progress, other;
  // A progress line holds the rows done, the percent, the elapsed h:mm:ss and the rate, and may
  // add the time left.
  const std::regex progressLine(
      "qvrn: [0-9]+ rows  [0-9]+ %  [0-9]+:[0-9]{2}:[0-9]{2}  [0-9]+ rows/s"
      "(  [0-9]+:[0-9]{2}:[0-9]{2} left)?");
  // Each line of standard error is sorted into progress lines and other lines by the pattern.
  for (std::string line; std::getline(lines, line);)
    (std::regex_match(line, progressLine) ? progress : other).push_back(line);
  // Apart from progress, only the completion line may appear.
  EXPECT_EQ(other, std::vector<std::string>{"qvrn: Completed. 3000000 rows generated."}) << err;
  ASSERT_FALSE(progress.empty()) << err;
  // At least one progress line must carry an estimate of the time left.
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const std::string& l) {
    return l.find(" left") != std::string::npos;
  })) << err;
}

// Writes to /dev/full fail with "No space left on device", so the write error path runs without
// filling a real disk.
TEST_F(Qvrn, AFailingWriteEndsWithExitOneAndTheRowsOnDisk) {
  // /dev/full exists only on some systems, so the test skips without it.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Result r = Run({"-n", "1000000", "-o", "/dev/full"});
  EXPECT_EQ(r.code, 1);
  // Not one row reached the device, so none is claimed.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("qvrn: .*/dev/full.*No space left on device"
                                                 " \\(0 rows written\\)\n")))
      << r.err;
}

// Three runs with the same columns. Seeds 42 and 42 must match byte for byte and seed 43 must
// differ; the size check rules out two trivially equal outputs.
TEST_F(Qvrn, ASeedRepeatsTheOutputByteForByte) {
  const Result a = Run({"-n", "2000", "--seed", "42", "-c", "d=%%DATE:2000-01-01,2030-12-31%%",
                        "-c", "n=[0-9]{2,9}", "-c", "w=[a-z ]{0,12}"});
  const Result b = Run({"-n", "2000", "--seed", "42", "-c", "d=%%DATE:2000-01-01,2030-12-31%%",
                        "-c", "n=[0-9]{2,9}", "-c", "w=[a-z ]{0,12}"});
  const Result c = Run({"-n", "2000", "--seed", "43", "-c", "d=%%DATE:2000-01-01,2030-12-31%%",
                        "-c", "n=[0-9]{2,9}", "-c", "w=[a-z ]{0,12}"});
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_GT(a.out.size(), 20000u);
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);
}

// The common lines give columns (one hidden by @), a macro, a | delimiter, no quotes, a header,
// Unix line ends and an OutputFile that must never be created. Mode picks the page. The expected
// SQL shows bracketed names, N'…' literals, and two rows in one statement joined by the file's |
// delimiter.
TEST_F(Qvrn, SettingsFileRunsWhatTheWindowWouldRunButNotIntoItsOutputFile) {
  const std::string common =
      "Columns1=id=%%ROW%%\r\nColumns2=@x=hidden\r\nColumns3=v=<M>\r\nColumnsN=3\r\n"
      "Macroses1=<M>=m\r\nMacrosesN=1\r\nRows=2\r\nDelimiter=|\r\nQuoteValues=0\r\n"
      "WriteHeader=1\r\nOutputFile=never.csv\r\nOutFileEndings=Unix\r\nSQLTableName=dbo.t\r\n"
      "SQLEscapeNames=1\r\nSQLQuotes=2\r\n";
  struct Case {
    const char* what;
    std::string page;  // the settings file's own lines for the page
    std::string expected;
  } cases[] = {
      {"list page: delimited lines, even with JSON Lines chosen on the file page",
       "Mode=0\r\nOutFileRows=JSONLines\r\n", "id|v\n1|m\n2|m\n"},
      {"file page: its delimited text", "Mode=1\r\n", "id|v\n1|m\n2|m\n"},
      {"file page: its JSON Lines", "Mode=1\r\nOutFileRows=JSONLines\r\n",
       "{\"id\":1,\"v\":\"m\"}\n{\"id\":2,\"v\":\"m\"}\n"},
      {"SQL page: its table, quoting and statement choices",
       "Mode=2\r\nSQLBatchRows=2\r\nSQLTransaction=1\r\n",
       "BEGIN TRANSACTION;\nINSERT INTO [dbo].[t] ([id],[v]) VALUES (N'1'|N'm'),\n(N'2'|N'm');\n"
       "COMMIT TRANSACTION;\n"},
  };
  // The file is rewritten for each case, so only that case's page lines apply.
  for (const Case& c : cases) {
    Write("my.ini", common + c.page);
    const Result r = Run({"-s", "my.ini"});
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.expected) << c.what;
    // OutputFile=never.csv is read but never written: -s sends output to standard output unless -o
    // says otherwise.
    EXPECT_FALSE(fs::exists(dir / "never.csv")) << c.what;
  }
  // Options go on top of the file; the first -c replaces the file's columns.
  Write("my.ini", common + "Mode=0\r\n");
  // -n, --eol and -c override the file. The file's QuoteValues=0 still applies, so the output is z
  // and 1 unquoted with CR LF ends.
  Result r = Run({"-s", "my.ini", "-c", "z=%%ROW%%", "-n", "1", "--eol", "windows"});
  EXPECT_EQ(r.out, "z\r\n1\r\n");
  // A missing settings file is a usage error (2), not a file error, and the message names the
  // file.
  r = Run({"-s", "missing.ini"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("missing.ini"), std::string::npos) << r.err;
  // The SQL page without a table name is refused, as in the window.
  Write("my.ini", "Mode=2\r\n");
  r = Run({"-s", "my.ini"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "qvrn: --sql needs a table name\n");
}

// The same columns twice: seeded.ini stores Seed=42 and clock.ini stores no seed.
TEST_F(Qvrn, TheSettingsFilesSeedSeedsTheRunUnlessSeedIsGiven) {
  const std::string columns = "Columns1=n=[0-9]{9}\r\nColumnsN=1\r\nRows=200\r\n";
  Write("seeded.ini", columns + "Seed=42\r\n");
  Write("clock.ini", columns);
  const Result stored = Run({"-s", "seeded.ini"});
  ASSERT_EQ(stored.code, 0) << stored.err;
  // 200 values of 9 digits each, plus quotes and line ends, give more than 2000 bytes; this rules
  // out an empty output.
  EXPECT_GT(stored.out.size(), 200u * 10u);
  // --seed 42 on the seedless file reproduces the stored seed's output, which shows the file's
  // Seed=42 is used as the seed.
  EXPECT_EQ(Run({"-s", "clock.ini", "--seed", "42"}).out, stored.out);
  EXPECT_NE(Run({"-s", "seeded.ini", "--seed", "43"}).out, stored.out);
  // Without any seed the run uses a different seed from 42, so its output differs.
  EXPECT_NE(Run({"-s", "clock.ini"}).out, stored.out);

  // Seed=-5 is out of range. The run is refused as bad usage, names the file and key, and writes
  // nothing.
  Write("bad.ini", columns + "Seed=-5\r\n");
  const Result bad = Run({"-s", "bad.ini"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err,
            "qvrn: the settings file \"bad.ini\" keeps Seed=-5, which is no whole number from 0 "
            "to 18446744073709551615\n");
  EXPECT_EQ(bad.out, "");
  // --seed stands instead of the file's, good or not.
  EXPECT_EQ(Run({"-s", "bad.ini", "--seed", "42"}).out, stored.out);
}

// The window's own columns (window=w) are ignored once --set chooses a stored set. "people" finds
// "People".
TEST_F(Qvrn, SetTakesTheColumnsOfAStoredColumnSet) {
  Write("my.ini",
        "ColumnsN=1\r\nColumns1=window=w\r\nStoredColumnsN=2\r\n"
        "StoredColumns1.Name=People\r\nStoredColumns1.Count=2\r\n"
        "StoredColumns1.Column1=id=%%ROW%%\r\nStoredColumns1.Column2=name=Ann\r\n"
        "StoredColumns2.Name=Other\r\nStoredColumns2.Count=1\r\nStoredColumns2.Column1=o=1\r\n");
  // Names compare without regard to the case of A-Z, as in the window.
  Result r = Run({"-s", "my.ini", "--set", "people", "-n", "2", "--eol", "unix", "--no-quote"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "id,name\n1,Ann\n2,Ann\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"-s", "my.ini", "--set", "Nobody"},
       "qvrn: no stored column set \"Nobody\" in \"my.ini\"\n"},
      {{"--set", "People"},
       "qvrn: --set needs -s FILE: stored column sets live in a settings file\n"},
      {{"-s", "my.ini", "--set", "People", "-c", "a=1"},
       "qvrn: --set and --column both give the columns; use one of them\n"},
  };
  // Every refusal is bad usage: exit 2, the exact message, and nothing on standard output.
  for (const Case& c : refused) {
    r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

// Rotate files and settings files can be pipes read once through /dev/stdin.
TEST_F(Qvrn, RotateListsAndSettingsFilesAreReadFromAPipe) {
  const std::string qvrn = ShellQuote(QVRN_BINARY);
  // The two lines p and q reach the rotate list <C> through the pipe.
  ASSERT_EQ(Shell("printf 'p\\nq\\n' | " + qvrn +
                  " -n 2 --no-header --eol unix -c 'a=<C>' -r '<C>=/dev/stdin' >rot.out 2>rot.err"),
            0)
      << ReadBytes(dir / "rot.err");
  const std::string rotated = ReadBytes(dir / "rot.out");
  // The run has no --seed, so the test accepts either order of the two lines.
  EXPECT_TRUE(rotated == "\"p\"\n\"q\"\n" || rotated == "\"q\"\n\"p\"\n") << rotated;

  // The settings file comes through the pipe with CR LF line ends. Its QuoteValues=0 gives
  // unquoted x and abc.
  ASSERT_EQ(
      Shell("printf 'ColumnsN=1\\r\\nColumns1=x=abc\\r\\nRows=2\\r\\nQuoteValues=0\\r\\n' | " +
            qvrn + " -s /dev/stdin --eol unix >set.out 2>set.err"),
      0)
      << ReadBytes(dir / "set.err");
  EXPECT_EQ(ReadBytes(dir / "set.out"), "x\nabc\nabc\n");
}

// Both files use seed 9 and hold the same values. The CSV adds a BOM, quotes and CR LF, while the
// TSV is raw, so Python's csv reader on one must equal a plain split of the other.
TEST_F(Qvrn, DelimitedOutputReadsBackWithAnIndependentCsvReader) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  // Awkward literal values (quotes, delimiters, non-ASCII) and random ones.
  const std::vector<std::string> columns = {"-c", "q=say \"hi\", ok", "-c", "n=[0-9]{1,6}",
                                            "-c", "w=[a-zé]{0,8}",    "-c", "e="};
  // The two runs share the columns and seed and differ only in shape and file.
  std::vector<std::string> csv = columns, tsv = columns;
  csv.insert(csv.end(), {"-n", "500", "--seed", "9", "--bom", "-o", "rows.csv"});
  tsv.insert(tsv.end(), {"-n", "500", "--seed", "9", "--no-quote", "-d", "^t", "--eol", "unix",
                         "-o", "rows.tsv"});
  ASSERT_EQ(Run(csv).code, 0);
  ASSERT_EQ(Run(tsv).code, 0);
  // utf-8-sig strips the BOM. 501 rows are the header plus 500. Splitting the TSV on tabs is exact
  // because no value can hold a tab. a[1] is the first data row: its q field is the literal with
  // quotes and comma, and its e field is empty.
  Write("check.py",
        "import csv, sys\n"
        "with open('rows.csv', newline='', encoding='utf-8-sig') as f:\n"
        "    a = list(csv.reader(f))\n"
        "with open('rows.tsv', newline='', encoding='utf-8') as f:\n"
        "    b = [l.split('\\t') for l in f.read().split('\\n')[:-1]]\n"
        "if len(a) != 501 or a != b:\n"
        "    print(len(a), len(b), next((x, y) for x, y in zip(a, b) if x != y))\n"
        "    sys.exit(1)\n"
        "if a[1][0] != 'say \"hi\", ok' or a[1][3] != '':\n"
        "    print(a[1]); sys.exit(1)\n");
  EXPECT_EQ(Shell("python3 check.py"), 0);
}

// For each quoting style the table and column names carry the characters that style must escape by
// doubling. sqlite3 creates the table from its own CREATE statement, and the main. prefix must
// resolve to it.
TEST_F(Qvrn, SqlStatementsRunInSqliteForEveryQuotingStyle) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  struct Case {
    const char* style;
    std::string table;       // as given to --sql
    std::string create;      // the same table for sqlite3
    std::string select;      // its name in a query
    std::string col1, col2;  // awkward column names
  } cases[] = {
      {"none", "main.people", "CREATE TABLE people (id, name_x);", "people", "id", "name_x"},
      {"double", "main.it's \"odd\"", "CREATE TABLE \"it's \"\"odd\"\"\" (\"a\"\"b\", \"c'd\");",
       "\"it's \"\"odd\"\"\"", "a\"b", "c'd"},
      {"backticks", "main.tab`le", "CREATE TABLE `tab``le` (`x``y`, `p\"q`);", "`tab``le`", "x`y",
       "p\"q"},
      // sqlite3 knows no escape inside brackets, so the names hold no ]; brackets: [, ' and ".
      {"brackets", "main.we[ird", "CREATE TABLE [we[ird] ([a'b], [c\"d]);", "[we[ird]", "a'b",
       "c\"d"},
  };
  for (const Case& c : cases) {
    // The literal suffix O'Neil's makes every value contain quotes, so quote doubling in SQL
    // literals is checked in every row. The hidden @tmp column must not reach the INSERT.
    const std::vector<std::string> columns = {
        "-c", c.col1 + "=%%ROW%%-O'Neil's", "-c", c.col2 + "=[A-Za-z']{0,10}", "-c", "@tmp=x"};
    // The SQL and TSV runs share columns, seed and row count, so sqlite3's read-back must equal
    // the TSV byte for byte.
    std::vector<std::string> sql = columns, tsv = columns;
    sql.insert(sql.end(), {"-n", "300", "--seed", "5", "--sql", c.table, "--sql-quotes", c.style,
                           "-o", "rows.sql"});
    tsv.insert(tsv.end(), {"-n", "300", "--seed", "5", "--no-quote", "--no-header", "-d", "^t",
                           "--eol", "unix", "-o", "rows.tsv"});
    Result r = Run(sql);
    ASSERT_EQ(r.code, 0) << c.style << "\n" << r.err;
    ASSERT_EQ(Run(tsv).code, 0);
    // Bracket style writes N'…' literals. sqlite3 reads them only once the N is dropped, so the
    // file is rewritten first.
    if (c.style == std::string("brackets")) {
      // SQL Server's Unicode literals N'...' are plain literals to sqlite3 once the N goes; the
      // N is taken only where it starts a literal, never inside a literal or a name.
      std::string sql = ReadBytes(dir / "rows.sql"), plain;
      bool inLiteral = false;
      for (size_t i = 0; i < sql.size(); ++i) {
        // A bracketed name is copied whole, so the quote in [a'b] does not flip the literal state.
        if (!inLiteral && sql[i] == '[') {
          // A bracketed name, which may hold a quote: copied as it is up to its ].
          const size_t close = sql.find(']', i);
          plain += sql.substr(i, close - i + 1);
          i = close;
          continue;
        }
        // Each quote flips the state. Traced on N'O''N': the first ' enters, the second leaves,
        // the third enters again, and the last leaves, so no N inside is ever outside a literal.
        if (sql[i] == '\'') inLiteral = !inLiteral;
        // The state checked here is the one before this character. An N right before a quote
        // outside a literal is the prefix and is skipped.
        if (!inLiteral && sql[i] == 'N' && i + 1 < sql.size() && sql[i + 1] == '\'') continue;
        plain += sql[i];
      }
      // The file must have changed, which proves N prefixes were there to remove.
      ASSERT_NE(plain, sql);
      Write("rows.sql", plain);
    }
    Write("create.sql", c.create + "\n");
    // Each style starts from an empty database, so CREATE TABLE cannot clash with the previous
    // style's table.
    fs::remove(dir / "db.sqlite");
    // One transaction, so the disk is not synced once per statement.
    ASSERT_EQ(Shell("sqlite3 -bail db.sqlite < create.sql && "
                    "(echo 'BEGIN;'; cat rows.sql; echo 'COMMIT;') | sqlite3 -bail db.sqlite"),
              0)
        << c.style << "\n"
        << ReadBytes(dir / "rows.sql").substr(0, 300);
    Write("query.sql", "SELECT * FROM " + c.select + " ORDER BY rowid;\n");
    // Tab-separated output with \n line ends matches the TSV run's --no-quote, -d ^t and --eol
    // unix.
    ASSERT_EQ(Shell("sqlite3 -separator '\t' db.sqlite < query.sql > back.tsv"), 0) << c.style;
    EXPECT_EQ(ReadBytes(dir / "back.tsv"), ReadBytes(dir / "rows.tsv")) << c.style;
    // The first row's literal must survive intact with its quotes.
    EXPECT_NE(ReadBytes(dir / "back.tsv").find("1-O'Neil's\t"), std::string::npos) << c.style;
  }
}

// Rows go into a temporary file beside big.csv. Ctrl+C must leave big.csv with complete rows only,
// and exactly as many as the message reports.
TEST_F(Qvrn, InterruptFinishesTheRowReportsTheCountAndExits130) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    const std::string out = (dir / "big.csv").string();
    fs::remove(out);
    // Ctrl+C once rows are on disk. They go to a temporary file beside big.csv that replaces it
    // when the run ends.
    auto written = [&] {
      uintmax_t most = 0;
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("big.csv", 0) == 0)
          most = std::max(most, fs::file_size(e.path()));
      return most;
    };
    // Two billion rows would take far too long to finish, so the interrupt always lands mid-run,
    // once 100000 bytes are on disk.
    const std::string message = Interrupt({"-n", "2000000000", "--threads", threads, "-o", out},
                                          [&] { return written() >= 100000; });
    std::smatch m;
    ASSERT_TRUE(std::regex_match(message, m,
                                 std::regex("qvrn: Interrupted\\. ([0-9]+) rows generated\\.\n")))
        << message;
    // The count qvrn reports on standard error is what the rows in the file must add up to.
    const long long reported = std::stoll(m[1]);
    std::ifstream in(out, std::ios::binary);
    std::string line;
    long long lines = 0;
    std::getline(in, line);  // header
    // Each row matches the default columns' shape. getline keeps the \r of CR LF, which the
    // pattern expects at the end.
    const std::regex row("\"[0-9]{6}\",\"[A-Z]{5,10}\"\r");
    while (std::getline(in, line)) {
      ++lines;
      ASSERT_TRUE(std::regex_match(line, row)) << "line " << lines << ": " << line;
    }
    // Every line after the header is a complete row and their number equals the reported count, so
    // the row being written when Ctrl+C came was finished, not cut.
    EXPECT_EQ(lines, reported);
    // The file ends with a line end, so no partial row follows the last full one.
    EXPECT_EQ(ReadBytes(out).back(), '\n');
  }
}

// Every kind of tag, macro tags, a hidden column, two rotate lists and a column the text
// pass has to evaluate: the arguments of one seeded run.
std::vector<std::string> EveryFeatureRun(const std::string& rows) {
  // One seeded run over every kind of tag. The date and time ranges run backwards, "right" refers
  // to a later column, and mail joins a hidden column with another. Callers pass the row count as
  // text.
  return {"-n",     rows,
          "--seed", "77",
          "-m",     "<D>=[0-9]",
          "-m",     "<ID>=<D>{2}-%%ROW%%",
          "-r",     "<F>=first.txt",
          "-r",     "<L>=last.txt",
          "-c",     "id=<ID>",
          "-c",     "r=%%ROW:1000,-3%%",
          "-c",     "@hidden=[a-z]{4}",
          "-c",     "name=<F> <L>",
          "-c",     "mail=%%=@hidden%%\\.%%=name%%@x\\.org",
          "-c",     "d=%%DATE:2017-12-31,2017-01-01%%",
          "-c",     "t=%%TIME:22:00:00,02:00:00%%",
          "-c",     "ts=%%DATETIME:1900-01-01 00:00:00,2017-12-31 23:59:59%%",
          "-c",     "f=%%FORMATDT:dd/mm/yyyy hh:nn,2001-02-03 04:05:06,86400%%",
          "-c",     "right=%%=later%%",
          "-c",     "later=%%ROW%%[A-Z]",
          "-c",     "g=%[%]ROW%%"};
}

// The same seeded run on 1, 2, 3 and 8 threads. The 1-thread output is the reference, and each
// other count must give identical bytes.
TEST_F(Qvrn, ASeededRunIsTheSameForAnyThreadCount) {
  Write("first.txt", "Ann\nBob\nCy\nDee\nEd\n");
  Write("last.txt", "Ng\nOh\nPoe\n");
  std::string first;
  for (const char* threads : {"1", "2", "3", "8"}) {
    std::vector<std::string> args = EveryFeatureRun("20000");
    args.insert(args.end(), {"--threads", threads});
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    if (first.empty()) {
      first = r.out;
      ASSERT_GT(first.size(), 1000000u);  // several blocks of rows
      continue;
    }
    // A mismatch is reported without printing the megabyte outputs.
    EXPECT_TRUE(r.out == first) << "threads " << threads;
  }
}

// With --rotate-regexp each line of pats.txt is read as a pattern, so every thread expands the
// groups and repeats itself.
TEST_F(Qvrn, RotateLinesReadAsPatternsGiveTheSameBytesOnAnyThreadCount) {
  // Every thread splices lines into the two columns' patterns on every row.
  Write("pats.txt", "[0-9]{3}\n[A-Z]{2}\nx(a|b)\n");
  std::string first;
  for (const char* threads : {"1", "2", "3", "8"}) {
    const Result r = Run({"--quiet", "-n", "300000", "--seed", "9", "-r", "<P>=pats.txt",
                          "--rotate-regexp", "-c", "a=<P>", "-c", "b=<P>x", "--threads", threads});
    ASSERT_EQ(r.code, 0) << "threads " << threads << ": " << r.err;
    if (first.empty()) {
      first = r.out;
      ASSERT_GT(first.size(), 3000000u);
      // No '<' or '(' may appear: the macro name and the group x(a|b) must have been expanded, not
      // copied as text.
      EXPECT_EQ(first.find_first_of("<("), std::string::npos);
      continue;
    }
    EXPECT_TRUE(r.out == first) << "threads " << threads;
  }
}

// Value tags placed before ?, {3}, inside [ ] and before {2} must not leak their internal marks in
// delimited, SQL or JSON Lines output.
TEST_F(Qvrn, ValueTagsAroundRepeatsAndClassesLeaveNoMarkInAnyOutput) {
  // The marks standing for value tags are U+FDD0 and private-use units from U+E000: in
  // UTF-8, EF B7 90 and EE xx xx or EF 80..A3 xx.
  const std::regex mark("\xEF\xB7\x90|\xEE|\xEF[\x80-\xA3]");
  const std::vector<std::string> columns = {"-c", "a=%%NUM:1,5%%?", "-c", "b=%%UUID%%{3}",
                                            "-c", "c=[%%UUID%%]",   "-c", "d=x%%NULL:50%%{2}"};
  // Each output shape runs the same columns with the same seed.
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{"--no-header", "--no-quote"}, {"--sql", "t"}, {"--jsonl"}}) {
    std::vector<std::string> args = {"--quiet", "-n", "1000", "--seed", "1"};
    args.insert(args.end(), columns.begin(), columns.end());
    args.insert(args.end(), output.begin(), output.end());
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::regex_search(r.out, mark)) << output[0];
    EXPECT_NE(r.out.find("%%NUM:1,5%"), std::string::npos) << output[0];  // the tag as text
  }
  // A tag the pattern writes out is evaluated whatever follows it.
  const Result r = Run({"--quiet", "-n", "2", "--seed", "1", "--no-header", "--eol", "unix", "-c",
                        "a=\\%\\%UUID\\%\\%", "-c", "b=\\%\\%UUID\\%\\%[%]", "-c", "c=%%=a%%"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The pattern for a version-4 UUID: the 4 and the variant digit 8, 9, a or b are fixed.
  const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
  // \1 requires column c, a reference to a, to repeat a's UUID exactly. b is a fresh UUID followed
  // by the literal %.
  const std::regex line("\"(" + uuid + ")\",\"" + uuid + "%\",\"\\1\"");
  std::istringstream lines(r.out);
  int count = 0;
  // count grows once per line read, so the two-row run must give exactly two lines.
  for (std::string text; std::getline(lines, text); ++count)
    EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(count, 2);
}

// In pattern lines the unescaped dot and the escaped \. must both name sku.txt, so every row is
// one of its three lines.
TEST_F(Qvrn, ListNamesWithDotsInRotateLinesReadAsPatterns) {
  Write("sku.txt", "SKU-1\nSKU-2\nSKU-3\n");
  Write("pats.txt", "%%LIST:sku.txt%%\n%%LIST:sku\\.txt%%\n");
  std::string first;
  for (const char* threads : {"1", "3"}) {
    const Result r =
        Run({"--quiet", "-n", "9000", "--seed", "4", "--no-header", "--no-quote", "--eol", "unix",
             "-r", "<P>=pats.txt", "--rotate-regexp", "-c", "a=<P>", "--threads", threads});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      ASSERT_TRUE(line == "SKU-1" || line == "SKU-2" || line == "SKU-3") << line;
    EXPECT_EQ(count, 9000);
    // The first pass stores its output and compares trivially. The 3-thread pass must match it.
    if (first.empty()) first = r.out;
    EXPECT_TRUE(r.out == first) << threads;
  }
  // A name no file has, escaped or not, is a file error before anything is written.
  Write("bad.txt", "%%LIST:nosuch\\.txt%%\n");
  // A list name that exists nowhere is a file error (exit 1) found before out.csv is created.
  const Result bad =
      Run({"-n", "5", "-r", "<P>=bad.txt", "--rotate-regexp", "-c", "a=<P>", "-o", "out.csv"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("nosuch"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// Joining the outputs of --part 1/N through N/N must give the whole run. The second case has 3
// rows over 5 parts, so some parts hold no rows and only part 1 carries the header and mark. The
// third case adds a rotate name inside an alternative.
TEST_F(Qvrn, PartsJoinedEqualTheWholeRun) {
  Write("first.txt", "Ann\nBob\nCy\nDee\nEd\n");
  Write("last.txt", "Ng\nOh\nPoe\n");
  struct Case {
    std::string rows;
    int parts;
    bool varyingRotateUses;  // a rotate name inside an alternative: one thread, rows replayed
    bool bom;
  } cases[] = {{"10007", 4, false, false}, {"3", 5, false, true}, {"9000", 3, true, false}};
  // The whole run is made first, then each part with the same arguments plus --part.
  for (const Case& c : cases) {
    std::vector<std::string> base = EveryFeatureRun(c.rows);
    if (c.varyingRotateUses) base.insert(base.end(), {"-c", "v=(<F>|-)"});
    if (c.bom) base.push_back("--bom");  // the mark starts part 1 only, as the header does
    const Result whole = Run(base);
    ASSERT_EQ(whole.code, 0) << whole.err;
    std::string joined;
    // Parts are numbered from 1, so k runs 1..parts.
    for (int k = 1; k <= c.parts; ++k) {
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--part", std::to_string(k) + "/" + std::to_string(c.parts)});
      const Result part = Run(args);
      ASSERT_EQ(part.code, 0) << part.err;
      joined += part.out;
    }
    EXPECT_TRUE(joined == whole.out) << c.rows << " rows in " << c.parts << " parts";
  }
}

// 5000000100 rows in 50000001 parts is exactly 100 rows each, so the last part holds rows
// 5000000001 to 5000000100. %%ROW:10,2%% gives 10 + 2 × (row − 1), so row 5000000001 gives
// 10000000010 and row 5000000100 gives 10000000208.
TEST_F(Qvrn, RowNumbersPastFiveBillionThroughAPart) {
  const Result r = Run({"-n", "5000000100", "--part", "50000001/50000001", "-c", "r=%%ROW%%", "-c",
                        "s=%%ROW:10,2%%", "--eol", "unix"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Each line is 27 bytes ("5000000001" and "10000000010" quoted, a comma, \n), so 54 bytes cover
  // the part's first two rows.
  EXPECT_EQ(r.out.substr(0, 54),
            "\"5000000001\",\"10000000010\"\n\"5000000002\",\"10000000012\"\n");
  EXPECT_NE(r.out.find("\"5000000100\",\"10000000208\"\n"), std::string::npos);
  // The largest row count: its last two rows, counted without overflow.
  const Result last =
      Run({"-n", "9223372036854775807", "--part", "4611686018427387904/4611686018427387904", "-c",
           "r=%%ROW%%", "--eol", "unix"});
  ASSERT_EQ(last.code, 0) << last.err;
  // 2^63 − 1 rows in 2^62 parts leaves the last part just two rows, the two largest row numbers.
  EXPECT_EQ(last.out, "\"9223372036854775806\"\n\"9223372036854775807\"\n");
}

// One value with 320000 repeats of a tag must be evaluated as one run, giving 320000 ones on a
// single line.
TEST_F(Qvrn, HostileInputsEndWithTheirResult) {
  // 320,000 tags in one value are evaluated in one pass.
  const Result tags =
      Run({"-n", "1", "-c", "a=(%%ROW%%){320000}", "--no-header", "--no-quote", "--eol", "unix"});
  ASSERT_EQ(tags.code, 0) << tags.err;
  EXPECT_EQ(tags.out, std::string(320000, '1') + "\n");
  // Macro tags that double each other: refused before anything is written, naming a tag.
  std::vector<std::string> args = {"-n", "5", "-c", "a=<T24>", "-o", "out.csv", "-m", "<T0>=ab"};
  for (int i = 1; i <= 24; ++i) {
    args.push_back("-m");
    args.push_back("<T" + std::to_string(i) + ">=<T" + std::to_string(i - 1) + "><T" +
                   std::to_string(i - 1) + ">");
  }
  const Result macros = Run(args);
  EXPECT_EQ(macros.code, 2);
  EXPECT_TRUE(
      std::regex_search(macros.err, std::regex("macro tag <T[0-9]+> makes a pattern longer")))
      << macros.err;
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

// Part 0, part 4 of 3, text that is no fraction, zero parts, zero threads and a row count one past
// 2^63 − 1 are all bad usage, with nothing written.
TEST_F(Qvrn, ThreadAndPartOptionsAreChecked) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--part", "0/3"},
                                               {"--part", "4/3"},
                                               {"--part", "x"},
                                               {"--part", "1/0"},
                                               {"--threads", "0"},
                                               {"-n", "9223372036854775808"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 2) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.out, "") << args[0];
  }
}

// %%NULL:25%% makes a value NULL in about a quarter of the rows. The same seed must give the same
// NULL rows in SQL and CSV, and the empty column e must stay an empty string, not NULL.
TEST_F(Qvrn, NullsReadBackAsNullInSqliteAndAsUnquotedEmptyFields) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  const std::vector<std::string> columns = {
      "-n", "4000", "--seed", "9", "-c", "id=%%ROW%%", "-c", "v=%%NULL:25%%[a-z]{0,2}", "-c", "e="};
  std::vector<std::string> sql = columns, csv = columns;
  sql.insert(sql.end(), {"--sql", "t", "-o", "rows.sql"});
  csv.insert(csv.end(), {"--eol", "unix", "--no-header", "-o", "rows.csv"});
  ASSERT_EQ(Run(sql).code, 0);
  ASSERT_EQ(Run(csv).code, 0);
  // One sqlite3 session loads the statements and prints two counts, one per line: NULL v, and rows
  // where v and e are both present.
  ASSERT_EQ(Shell("(echo 'CREATE TABLE t (id, v, e); BEGIN;'; cat rows.sql; echo 'COMMIT;"
                  " SELECT count(*) FROM t WHERE v IS NULL;"
                  " SELECT count(*) FROM t WHERE v IS NOT NULL AND e IS NOT NULL;') |"
                  " sqlite3 -bail db.sqlite > counts.txt"),
            0);
  const std::string counts = ReadBytes(dir / "counts.txt");
  // The first line holds the NULL count, the second the non-NULL count.
  const long nulls = std::stol(counts.substr(0, counts.find('\n')));
  const long texts = std::stol(counts.substr(counts.find('\n') + 1));
  EXPECT_EQ(nulls + texts, 4000);
  EXPECT_NEAR(nulls, 1000, 120);  // 25 % of 4000; the bound is over four standard deviations
  // The same rows as delimited text: a NULL is an empty field without quotes, an empty
  // string keeps its quotes; Python's csv reader sees the same values.
  std::ifstream in(dir / "rows.csv");
  std::string line;
  long unquoted = 0;
  while (std::getline(in, line)) {
    // A row has a quoted id, then v as an empty field without quotes (NULL) or a quoted 0 to 2
    // letters, then e as "" (an empty string).
    const std::regex row("\"[0-9]+\",(|\"[a-z]{0,2}\"),\"\"");
    ASSERT_TRUE(std::regex_match(line, row)) << line;
    // A quote followed by ",," marks the one place v is unquoted and empty.
    if (line.find("\",,") != std::string::npos) ++unquoted;
  }
  EXPECT_EQ(unquoted, nulls);  // the same seed: the same rows are NULL in both outputs
  // Every line must parse into exactly three fields.
  ASSERT_EQ(Shell("python3 -c \"import csv,sys; rows=list(csv.reader(open('rows.csv')));"
                  " sys.exit(0 if len(rows)==4000 and all(len(r)==3 for r in rows) else 1)\""),
            0);
}

// A missing list file is a file error (exit 1) that names the file and leaves keep.csv as it was.
TEST_F(Qvrn, AListFileThatCannotBeReadIsAFileErrorAndNothingIsWritten) {
  Write("keep.csv", "old content");
  const Result r = Run({"-c", "a=%%LIST:no-such-names.txt%%", "-o", "keep.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no-such-names.txt"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content");
  // A list file that exists is read once and picked from; the tags' parameters are read as
  // they stand (the dots of names.txt and 0.9), the text between them as pattern.
  Write("names.txt", "x\ny\n");
  // Pattern text joins a picked name, an escaped dot and a number from 0.0 to 0.9, so every line
  // reads x.0.d or y.0.d.
  const Result ok = Run({"-n", "50", "--no-header", "--no-quote", "--eol", "unix", "-c",
                         "a=%%LIST:names.txt%%\\.%%NUM:0.0,0.9%%"});
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_TRUE(std::regex_match(ok.out, std::regex("([xy]\\.0\\.[0-9]\n){50}"))) << ok.out;
}

// Weighted picks: the same bytes on one thread and on three; parameters that cannot be read
// are a warning of --check and refuse the run, naming the column, before anything is written.
TEST_F(Qvrn, WeightedPicksRepeatOnAnyThreadCountAndBadWeightsRefuseTheRun) {
  // Weights for PICK: "never" has weight 0. In the second column "\," and "\=" put a comma and an
  // equals sign inside the values a,b and c=d.
  const std::vector<std::string> columns = {"-n",     "20000",
                                            "--seed", "11",
                                            "-c",     "country=%%PICK:US=40,GB=20,DE=15,never=0%%",
                                            "-c",     "code=[A-Z]{2}-%%PICK:a\\,b=2.5,c\\=d%%"};
  std::string first;
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), {"--threads", threads});
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // The zero weight is never drawn on either thread count.
    EXPECT_EQ(r.out.find("never"), std::string::npos);
    // The escaped values appear unescaped, right after the "-" of the pattern and before the
    // closing quote.
    EXPECT_NE(r.out.find("-a,b\""), std::string::npos);
    EXPECT_NE(r.out.find("-c=d\""), std::string::npos);
    if (first.empty()) {
      first = r.out;
      ASSERT_GT(first.size(), 200000u);  // several blocks of rows
    } else {
      EXPECT_TRUE(r.out == first) << "threads " << threads;
    }
  }

  // A negative weight is refused the same way a bad list weight is, above.
  const std::vector<std::string> bad = {"-c", "id=%%ROW%%", "-c", "country=%%PICK:US=2,GB=-1%%"};
  std::vector<std::string> check = bad;
  check.push_back("--check");
  const Result found = Run(check);
  EXPECT_EQ(found.code, 1);
  // --check prints the problem with a worked example of valid syntax and exits 1.
  EXPECT_EQ(found.out,
            "column country: %%PICK:US=2,GB=-1%% has a negative weight: \"-1\", so the run is "
            "refused; give values with weights of 0 or more, not all 0, such as "
            "%%PICK:US=40,GB=20,DE=15%% (\\, \\= \\\\ for a comma, = or \\ in a value)\n");

  Write("keep.csv", "old content");
  std::vector<std::string> run = bad;
  run.insert(run.end(), {"-o", "keep.csv"});
  // The run itself is refused as bad usage (2) and keep.csv is untouched.
  const Result refused = Run(run);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("Column \"country\": %%PICK:US=2,GB=-1%% has a negative weight"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content");
}

// Rows go to a temporary file. A failure after rows were made, or a SIGKILL, must leave the old
// file as it was, and success replaces it.
TEST_F(Qvrn, AFailedOrKilledRunLeavesTheOldFileAsItWas) {
  // A NUL character cannot go into SQL text: the run fails after rows were made.
  Write("nul.txt", std::string("a\0b\n", 4));
  Write("keep.sql", "old content");
  // Every row's v is "a\0b", which SQL text cannot hold, so the run fails with exit 1 and the
  // message says no rows were written.
  const Result r = Run({"-n", "100000", "--sql", "t", "-c", "id=%%ROW%%", "-c", "v=<N>", "-r",
                        "<N>=nul.txt", "-o", "keep.sql"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "qvrn: Column v: a value holds a NUL character, which SQL text cannot carry."
            " (no rows written; the old file is kept)\n");
  EXPECT_EQ(ReadBytes(dir / "keep.sql"), "old content");
  // In MySQL's style the NUL is written as its escape instead.
  const Result mysql = Run({"-n", "1", "--sql", "t", "--sql-quotes", "backticks", "-c", "v=<N>",
                            "-r", "<N>=nul.txt", "--eol", "unix"});
  EXPECT_EQ(mysql.code, 0);
  EXPECT_EQ(mysql.out, "INSERT INTO `t` (`v`) VALUES ('a\\0b');\n");
  // Killed while writing: the old file is untouched.
  Write("keep.csv", "old content");
  // The child execs qvrn directly. SIGKILL cannot be caught, so qvrn gets no chance to tidy up.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(QVRN_BINARY, "qvrn", "-n", "2000000000", "--quiet", "-o", (dir / "keep.csv").c_str(),
            static_cast<char*>(nullptr));
    _exit(98);
  }
  // After 400 ms rows are being written into the temporary file.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // keep.csv is still old: nothing replaced it before the kill.
  EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content");
  // Completed: replaced in one step, and no temporary file stays behind.
  ASSERT_EQ(Run({"-n", "2", "-c", "a=x", "-o", "keep.csv", "--eol", "unix"}).code, 0);
  EXPECT_EQ(ReadBytes(dir / "keep.csv"), "\"a\"\n\"x\"\n\"x\"\n");
  int leftovers = 0;
  // Each name that starts with keep.csv but is not keep.csv adds 1, since a bool counts as 0 or 1.
  for (const auto& e : fs::directory_iterator(dir.path()))
    leftovers +=
        e.path().filename().string().find("keep.csv") == 0 && e.path().filename() != "keep.csv";
  EXPECT_LE(leftovers, 1);  // at most the killed run's temporary file, which nothing could remove
}

// head exits after one line and closes the pipe. PIPESTATUS[0] is qvrn's own exit code, which must
// be 0 with nothing on standard error.
TEST_F(Qvrn, AClosedPipeEndsQuietly) {
  const int rc =
      Shell("bash -c '" + std::string(QVRN_BINARY) +
            " -n 100000000 2>err.txt | head -1 >first.txt; echo ${PIPESTATUS[0]} >rc.txt'");
  // The shell line itself succeeds; qvrn's code is judged from rc.txt.
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ReadBytes(dir / "rc.txt"), "0\n");
  EXPECT_EQ(ReadBytes(dir / "err.txt"), "");
  // head kept the header line with its CR LF.
  EXPECT_EQ(ReadBytes(dir / "first.txt"), "\"Column1\",\"Column2\"\r\n");
}

// The help text must name each option, plus two phrases about -s and --part.
TEST_F(Qvrn, HelpListsEveryOptionAndVersionPrintsOne) {
  const Result r = Run({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* option :
       {"--settings", "--column", "--macro", "--rotate", "--rows", "--delimiter", "--quote",
        "--no-quote", "--header", "--no-header", "--alias", "--no-alias", "--rotate-regexp",
        "--no-rotate-regexp", "--predefined", "--no-predefined", "--sql", "--sql-quotes",
        "--output", "--bom", "--no-bom", "--eol", "--seed", "--threads", "--part", "--progress",
        "--quiet", "--check", "--lists", "--help-patterns", "--version", "--jsonl", "--sql-create",
        "--sql-batch", "--sql-transaction", "--sqlite", "--postgres", "--set",
        // What -s runs and what --part does with the statements around SQL text.
        "its output file is not used", "COMMIT only in part N"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  EXPECT_NE(r.out.find("Examples:"), std::string::npos);
  // --version prints the build's version constant on one line.
  EXPECT_EQ(Run({"--version"}).out, std::string("qvrn ") + kQuorvaneVersion + "\n");
}

// Each line is a list name and its size. The size must equal the line count of that list's file,
// and the names must come in this order.
TEST_F(Qvrn, ListsPrintsEachBuiltInListWithItsSize) {
  const Result r = Run({"--lists"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::istringstream out(r.out);
  std::vector<std::string> names;
  std::string line;
  const std::regex form("([a-z_]+) +([0-9]+)");
  while (std::getline(out, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    names.push_back(m[1]);
    // The count is the file's count of lines.
    const std::string file = ReadBytes(fs::path(QUORVANE_LISTS_DIR) / (m[1].str() + ".txt"));
    // A list's size is its count of \n, so a file without a final line end would count one short.
    EXPECT_EQ(std::stol(m[2]), std::count(file.begin(), file.end(), '\n')) << line;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first_names", "last_names", "cities", "countries",
                                             "street_names", "companies"}));
}

// A copy of the binary in bin/ finds no lists beside it. If the lists are installed it would find
// them, so the test skips then.
TEST_F(Qvrn, WithoutItsDataFolderListsSayWhereItLooked) {
  if (fs::exists(QUORVANE_LISTS_INSTALL_DIR)) GTEST_SKIP() << "the lists are installed";
  fs::create_directories(dir / "bin");
  fs::copy_file(QVRN_BINARY, dir / "bin" / "qvrn");
  // The exit code is captured in rc.txt, since Shell only reports the last command.
  ASSERT_EQ(Shell("bin/qvrn --lists >out.txt 2>err.txt; echo $? >rc.txt"), 0);
  EXPECT_EQ(ReadBytes(dir / "rc.txt"), "1\n");
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "");
  // The expected message uses the canonical path, which also resolves any symbolic links in the
  // scratch folder's path.
  const std::string bin = fs::canonical(dir / "bin").string();
  // The message lists the three folders searched, in order: share/quorvane/lists under bin, the
  // same under bin's parent, and the install folder.
  EXPECT_EQ(ReadBytes(dir / "err.txt"),
            "qvrn: The built-in lists are missing: no folder \"" + bin +
                "/share/quorvane/lists\", \"" + fs::path(bin).parent_path().string() +
                "/share/quorvane/lists\" or \"" + QUORVANE_LISTS_INSTALL_DIR + "\"\n");
}

// --check prints one warning per line on standard output and exits 1 when there are any. "No
// warnings." goes to standard error only when there are none. A semicolon delimiter warns for SQL
// but not for a delimited file.
TEST_F(Qvrn, CheckPrintsOneWarningPerLineAndExitsOneWhenThereAreAny) {
  Write("my.ini", "Columns1=Zip=[0-9]{5}\r\nColumns2=Code=[A-Z]+\r\nColumnsN=2\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"the defaults", {}, 0, ""},
      {"a column",
       {"-c", "Phone=\\d{3}-[0-9]{4}"},
       1,
       "column Phone: \\d is a literal d here; use [0-9]\n"},
      {"two columns and a macro tag",
       {"-c", "Mail=[0-9]{3}@example.com", "-c", "Fruit=Banana", "-m", "A=[0-9]"},
       1,
       "column Mail: the . in \"example.com\" is one random character; write \\. for a dot\n"
       "column Mail: macro tag A also replaces the \"a\" in \"example\"; tag names are found "
       "anywhere, ignoring case: give the tag a name that occurs nowhere else, such as %A%\n"
       "column Fruit: macro tag A also replaces the \"a\" in \"Banana\"; tag names are found "
       "anywhere, ignoring case: give the tag a name that occurs nowhere else, such as %A%\n"},
      {"SQL with a semicolon",
       {"--sql", "t", "-d", ";"},
       1,
       "delimiter: SQL statements join their values with \";\", which is not valid SQL; use the "
       "delimiter , for SQL output\n"},
      {"the same delimiter in a file", {"-d", ";"}, 0, ""},
      {"a settings file",
       {"-s", "my.ini"},
       1,
       "column Code: + after \"[A-Z]\" is an ordinary character here; repeat with a count, such "
       "as [A-Z]{1,10}\n"},
      {"tags off", {"-c", "x=%%DATA%%", "--no-predefined"}, 0, ""},
      {"a reference to no column and a list name",
       {"-c", "@first=%%LIST:firstnames%%", "-c", "mail=%%=first%%@x\\.org"},
       1,
       "column @first: %%LIST:firstnames%% names no built-in list, and no file \"firstnames\" "
       "exists; did you mean %%LIST:first_names%%? (qvrn --lists shows the built-in lists)\n"
       "column mail: %%=first%% names no column and yields the empty text; did you mean "
       "%%=@first%%?\n"},
      {"a reversed date range and a repeated tag",
       {"-c", "d=%%DATE:2024-12-31,2024-01-01%%", "-c", "u=%%UUID%%{3}"},
       1,
       "column d: %%DATE:2024-12-31,2024-01-01%% ends before it starts: the distance is counted "
       "forward from the start, giving dates from 2024-12-31 to 2025-12-31; write the earlier "
       "date first: %%DATE:2024-01-01,2024-12-31%%\n"
       "column u: {3} after %%UUID%% applies to its last % alone, not to the tag; put the tag "
       "in a group: (%%UUID%%){3}\n"},
  };
  // --check is appended to each case, so no case generates rows.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--check");
    const Result r = Run(args);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    // On exit 1 standard error must be empty; on exit 0 it holds only "No warnings.".
    EXPECT_EQ(r.err, c.code == 0 ? "qvrn: No warnings.\n" : "") << c.what;
  }
  // Nothing is generated or written, and bad usage stays bad usage.
  EXPECT_EQ(Run({"--check", "-c", "x=\\d", "-o", "out.csv"}).code, 1);
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
  // A malformed --column stays a usage error (2) even under --check.
  EXPECT_EQ(Run({"--check", "-c", "=x"}).code, 2);
  // --quiet also silences "No warnings.".
  EXPECT_EQ(Run({"--check", "--quiet"}).err, "");
}

// Groups nested far deeper than the generator reads, on every way a pattern reaches qvrn:
// the check warns and the run writes what the generator makes (nothing past the cap).
TEST_F(Qvrn, HostileNestingIsWarnedAboutOnEveryPath) {
  // 20000 nested groups, twenty times the 1000-level cap.
  const std::string deep = std::string(20000, '(') + "a" + std::string(20000, ')');
  Write("deep.ini", "Columns1=x=" + deep + "\r\nColumnsN=1\r\n");
  const std::string warning =
      "groups nested deeper than 1000 levels count as unclosed: the group and the rest of the "
      "group around it yield nothing; nest fewer groups\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string where;
    std::string value;  // a regular expression
  } cases[] = {
      {"a column", {"-c", "x=" + deep}, "column x", "\"\"\n"},
      // The groups give no format: the tag writes the moment in the default format.
      {"a date format",
       {"-c", "x=%%FORMATDT:" + deep + "%%"},
       "column x",
       "\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\"\n"},
      {"a macro tag", {"-m", "%M%=" + deep, "-c", "x=%M%"}, "macro tag %M%", "\"\"\n"},
      {"a settings file", {"-s", "deep.ini"}, "column x", "\"\"\n"},
  };
  // Each path is checked twice. --check prints where and the warning and exits 1. A real run exits
  // 0, repeats the warning on standard error before the completion line, and writes what the value
  // pattern allows.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--check");
    Result r = Run(args);
    EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.where + ": " + warning) << c.what;

    args = c.args;
    args.insert(args.end(), {"-n", "1", "--no-header", "--eol", "unix"});
    r = Run(args);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.err,
              "qvrn: warning: " + c.where + ": " + warning + "qvrn: Completed. 1 rows generated.\n")
        << c.what;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.value))) << c.what << "\n" << r.out;
  }
}

// A run warns on standard error and still writes rows: \d is the letter d, so each row is "d".
// --quiet drops the warning too.
TEST_F(Qvrn, ARunPrintsTheWarningsToStandardErrorAndStillRuns) {
  Result r = Run({"-n", "2", "-c", "p=\\d", "--no-header", "--no-quote", "--eol", "unix"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "d\nd\n");
  EXPECT_EQ(r.err,
            "qvrn: warning: column p: \\d is a literal d here; use [0-9]\n"
            "qvrn: Completed. 2 rows generated.\n");
  r = Run({"-n", "2", "-c", "p=\\d", "--quiet"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

// The pattern help must show the class and count syntax, each tag with its parameters, and a
// built-in list name.
TEST_F(Qvrn, HelpPatternsExplainsTheLanguageAndEveryTag) {
  const Result r = Run({"--help-patterns"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  for (const char* text : {"[A-Z0-9_]", "{2,5}", "%%ROW:First,Increment%%", "%%NUM:Min,Max%%",
                           "%%NULL:Percent%%", "%%LIST:Name%%", "%%UUID%%", "first_names"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// JSON Lines from literal patterns and a rotate list must parse in Python with the same strings:
// quotes, backslashes, tabs, line ends, control characters, an emoji and é.
TEST_F(Qvrn, JsonLinesReadBackWithPythonsJsonModule) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  // Quotes, backslashes, tabs, line ends and other controls, emoji and accents, from literal
  // patterns and from a rotate list.
  Write("odd.txt", "ctl\x01-\x1f-\x7f end\n\xF0\x9F\x98\x80 caf\xC3\xA9\n");
  const Result r = Run({"-n",
                        "300",
                        "--seed",
                        "4",
                        "--jsonl",
                        "--eol",
                        "unix",
                        "-c",
                        "id=%%ROW%%",
                        "-c",
                        "q=say \"hi\" \\\\o/",
                        "-c",
                        "ws=a\\tb\\nc\\rd",
                        "-c",
                        "@skip=x",
                        "-c",
                        "odd=<ODD>",
                        "-c",
                        "w=[a-z\xC3\xA9]{0,6}",
                        "-r",
                        "<ODD>=odd.txt",
                        "-o",
                        "rows.jsonl"});
  // check.py checks several things. The file has no BOM and ends with "}\n". Keys come in column
  // order without @skip. id is the integer row number. Every row's odd value is one of the two
  // list lines, and both are used.
  ASSERT_EQ(r.code, 0) << r.err;
  Write("check.py",
        "import json, sys\n"
        "raw = open('rows.jsonl', 'rb').read()\n"
        "assert not raw.startswith(b'\\xef\\xbb\\xbf') and raw.endswith(b'}\\n'), raw[:20]\n"
        "rows = [json.loads(line) for line in raw.decode('utf-8').split('\\n')[:-1]]\n"
        "assert len(rows) == 300, len(rows)\n"
        "odd = {'ctl\\x01-\\x1f-\\x7f end', '\\U0001F600 caf\\u00e9'}\n"
        "for i, row in enumerate(rows, 1):\n"
        "    assert list(row) == ['id', 'q', 'ws', 'odd', 'w'], list(row)\n"
        "    assert row['id'] == i and row['q'] == 'say \"hi\" \\\\o/', row\n"
        "    assert row['ws'] == 'a\\tb\\nc\\rd' and row['odd'] in odd, row\n"
        "    assert all(c in 'abcdefghijklmnopqrstuvwxyz\\u00e9' for c in row['w']), row\n"
        "assert {r['odd'] for r in rows} == odd\n");
  EXPECT_EQ(Shell("python3 check.py"), 0) << ReadBytes(dir / "rows.jsonl").substr(0, 400);
  // No byte-order mark: refused as bad usage, whichever way it is asked for.
  Write("bom.ini", "OutFileFormat=UTF8BOM\r\n");
  // A BOM asked for by option or by settings file is refused as bad usage (2) with no output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--jsonl", "--bom"}, {"-s", "bom.ini", "--jsonl"}}) {
    const Result bad = Run(args);
    EXPECT_EQ(bad.code, 2) << args[0];
    EXPECT_NE(bad.err.find("byte-order mark"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
  }
}

// The same rows as tab-separated text, as sqlite3 and psql print them back.
std::vector<std::string> TsvRun(std::vector<std::string> columns, const std::string& rows) {
  // The seed is fixed at 5, so a compared run must also use --seed 5 and the same row count.
  columns.insert(columns.end(), {"-n", rows, "--seed", "5", "--no-quote", "--no-header", "-d", "^t",
                                 "--eol", "unix", "-o", "rows.tsv"});
  return columns;
}

// SQL text with CREATE TABLE, batches and a transaction loads into an empty sqlite3 database, and
// the rows read back equal the TSV run.
TEST_F(Qvrn, SqlTextWithCreateBatchesAndATransactionLoadsIntoSqlite) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  const std::vector<std::string> columns = {"-c", "id=%%ROW%%", "-c", "name=[A-Za-z' ]{0,10}",
                                            "-c", "@tmp=x",     "-c", "it's=%%=@tmp%%"};
  // One TSV reference serves every style and batch size, because the values do not depend on
  // either.
  ASSERT_EQ(Run(TsvRun(columns, "1000")).code, 0);
  for (const char* style : {"none", "double"}) {
    // Batch sizes of 1, 7, a size equal to the rows, and a size larger than the rows.
    for (const char* batch : {"1", "7", "1000", "5000"}) {
      std::vector<std::string> args = columns;
      args.insert(args.end(), {"-n", "1000", "--seed", "5", "--threads", "3", "--sql", "people",
                               "--sql-quotes", style, "--sql-create", "--sql-batch", batch,
                               "--sql-transaction", "-o", "rows.sql"});
      if (std::string(style) == "none") {
        // Index 7 is the value after the fourth -c, the it's column. The unquoted style cannot
        // carry the apostrophe, so a plain name stands in; only the values are compared.
        args[7] = "it_s=%%=@tmp%%";  // an unquoted name must be a plain word
      }
      const Result r = Run(args);
      ASSERT_EQ(r.code, 0) << style << " " << batch << "\n" << r.err;
      fs::remove(dir / "db.sqlite");
      // The file carries its own CREATE TABLE and transaction, so it is fed to sqlite3 as it is.
      ASSERT_EQ(Shell("sqlite3 -bail db.sqlite < rows.sql"), 0)
          << style << " " << batch << "\n"
          << ReadBytes(dir / "rows.sql").substr(0, 300);
      ASSERT_EQ(
          Shell(
              "sqlite3 -separator '\t' db.sqlite 'SELECT * FROM people ORDER BY rowid' > back.tsv"),
          0);
      EXPECT_EQ(ReadBytes(dir / "back.tsv"), ReadBytes(dir / "rows.tsv")) << style << " " << batch;
    }
  }
}

// SQL text with batches and a transaction is the same on 1 and 3 threads, and four parts joined on
// 2 threads equal the whole.
TEST_F(Qvrn, SqlBatchesAndTheirPartsAreTheSameForAnyThreadCount) {
  Write("first.txt", "Ann\nBob\nCy\nDee\nEd\n");
  Write("last.txt", "Ng\nOh\nPoe\n");
  std::vector<std::string> base = EveryFeatureRun("10007");
  base.insert(base.end(),
              {"--sql", "t", "--sql-create", "--sql-batch", "1000", "--sql-transaction"});
  const Result whole = Run(base);
  ASSERT_EQ(whole.code, 0) << whole.err;
  // The reversed ranges are meant: the run says what --check says about them.
  std::vector<std::string> check = base;
  check.push_back("--check");
  std::string warnings;
  std::istringstream lines(Run(check).out);
  // Each --check line becomes the "qvrn: warning: " line a run prints on standard error.
  for (std::string line; std::getline(lines, line);) warnings += "qvrn: warning: " + line + "\n";
  EXPECT_NE(warnings, "");
  // 10007 rows in batches of 1000 make 11 INSERT statements: ten full ones and one of 7.
  EXPECT_EQ(whole.err, warnings + "qvrn: 10007 rows generated in 11 INSERT statements.\n");
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--threads", threads});
    // Each thread count must reproduce the whole output byte for byte.
    EXPECT_TRUE(Run(args).out == whole.out) << threads;
  }
  std::string joined;
  for (int k = 1; k <= 4; ++k) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--part", std::to_string(k) + "/4", "--threads", "2"});
    const Result part = Run(args);
    ASSERT_EQ(part.code, 0) << part.err;
    // Each part starts a statement (part 1 after CREATE TABLE and BEGIN).
    EXPECT_EQ(part.out.rfind(k == 1 ? "CREATE TABLE" : "INSERT INTO", 0), 0u) << k;
    joined += part.out;
  }
  // The parts joined, with CREATE, BEGIN and COMMIT appearing once, equal the whole script.
  EXPECT_TRUE(joined == whole.out);
}

// --sqlite writes rows straight into a new database and prints nothing on standard output. The
// table it creates types id as INTEGER, doubles the quotes of the odd name, and leaves out the
// hidden column.
TEST_F(Qvrn, SqliteLoadsTheTableWhichReadsBackWithTheShell) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  const std::vector<std::string> columns = {
      "-c", "id=%%ROW%%", "-c", "name=[A-Za-z' \"]{0,10}",
      "-c", "@tmp=x",     "-c", "Odd \"Name\"=%%=@tmp%%\xC3\xA9"};
  // The TSV reference uses the same columns, seed 5 and 20000 rows as the load.
  ASSERT_EQ(Run(TsvRun(columns, "20000")).code, 0);
  std::vector<std::string> args = columns;
  args.insert(args.end(),
              {"-n", "20000", "--seed", "5", "--sql", "main.people", "--sqlite", "new.db"});
  Result r = Run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "qvrn: Completed. 20000 rows loaded into table main.people of new.db.\n");
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(
      Shell("sqlite3 -separator '\t' new.db 'SELECT * FROM people ORDER BY rowid' > back.tsv"), 0);
  EXPECT_TRUE(ReadBytes(dir / "back.tsv") == ReadBytes(dir / "rows.tsv"));
  ASSERT_EQ(Shell("sqlite3 new.db .schema > schema.txt"), 0);
  EXPECT_EQ(ReadBytes(dir / "schema.txt"),
            "CREATE TABLE IF NOT EXISTS \"people\" (\"id\" INTEGER, \"name\" TEXT, \"Odd "
            "\"\"Name\"\"\" TEXT);\n");
  // A table without one of the columns: SQLite's message, exit 1, the database as it was.
  r = Run({"-n", "5", "-c", "nickname=x", "--sql", "people", "--sqlite", "new.db"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "qvrn: SQLite (new.db): table people has no column named nickname\n");
  ASSERT_EQ(Shell("sqlite3 new.db 'SELECT count(*) FROM people' > count.txt"), 0);
  EXPECT_EQ(ReadBytes(dir / "count.txt"), "20000\n");
}

// Bad pairings of database options are refused as bad usage (2) and x.db is never created. A
// temporary schema is refused whatever its case.
TEST_F(Qvrn, DatabaseOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--sqlite", "x.db"}, "qvrn: --sqlite needs --sql TABLE: the table the rows go into\n"},
      {{"--postgres", ""}, "qvrn: --postgres needs --sql TABLE: the table the rows go into\n"},
      {{"--sql", "t", "--sqlite", "x.db", "--postgres", ""},
       "qvrn: --sqlite and --postgres name two databases; use one of them\n"},
      {{"--sql", "t", "--sqlite", "x.db", "-o", "out.sql"},
       "qvrn: -o shapes text output; --sqlite loads the rows into the table itself (created when "
       "missing, one transaction)\n"},
      {{"--sql", "t", "--postgres", "", "--sql-batch", "10"},
       "qvrn: --sql-batch shapes text output; --postgres loads the rows into the table itself "
       "(created when missing, one transaction)\n"},
      {{"--sql", "t", "--jsonl"}, "qvrn: --jsonl and --sql ask for two outputs; use one of them\n"},
      {{"--sql", "a..b", "--sqlite", "x.db"},
       "qvrn: Table name \"a..b\" has an empty part: write table or schema.table.\n"},
      // A temporary table is gone when the load ends: nothing would be left of the rows.
      {{"-n", "5", "--sql", "temp.t", "--sqlite", "x.db"},
       "qvrn: Table name \"temp.t\" is a temporary table, which SQLite drops when the load ends: "
       "the rows would be lost. Name a table of the database itself, such as t.\n"},
      {{"-n", "5", "--sql", "Temp.t", "--sqlite", "x.db"},
       "qvrn: Table name \"Temp.t\" is a temporary table, which SQLite drops when the load ends: "
       "the rows would be lost. Name a table of the database itself, such as t.\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(fs::exists(dir / "x.db")) << c.message;
  }
  // A batch of 0 rows per statement is refused, naming --sql-batch.
  const Result r = Run({"--sql", "t", "--sql-batch", "0"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--sql-batch"), std::string::npos) << r.err;
}

// Ctrl+C during a SQLite load commits the rows made so far. The count, min and max must be count,
// 1 and count, so the committed rows are 1..count without a gap.
TEST_F(Qvrn, InterruptWhileLoadingSqliteCommitsTheRowsSoFar) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  const std::string db = (dir / "big.db").string();
  // Rows have reached the database once it spills pages to its file.
  const std::string message =
      Interrupt({"-n", "2000000000", "-c", "id=%%ROW%%", "--sql", "t", "--sqlite", db},
                [&] { return fs::exists(db) && fs::file_size(db) >= 1000000; });
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      message, m,
      std::regex("qvrn: Interrupted\\. ([0-9]+) rows loaded into table t of .*big\\.db\\.\n")))
      << message;
  ASSERT_EQ(Shell("sqlite3 big.db 'SELECT count(*), min(CAST(id AS INTEGER)), max(CAST(id AS "
                  "INTEGER)) FROM t' "
                  "> count.txt"),
            0);
  // sqlite3 prints the three values joined by |.
  EXPECT_EQ(ReadBytes(dir / "count.txt"), m[1].str() + "|1|" + m[1].str() + "\n");
  EXPECT_GT(std::stoll(m[1]), 0);
}

// The whole way: columns saved as a stored set in the window's settings file, then one
// command from that set to a loaded PostgreSQL table.
TEST_F(Qvrn, PostgresLoadsAStoredColumnSetInOneCommand) {
  if (!test_support::TestPostgres::Available())
    GTEST_SKIP() << test_support::TestPostgres::kMissing;
  test_support::TestPostgres pg;
  ASSERT_TRUE(pg.Started()) << pg.Log();
  // The stored set puts a tab, a backslash and both quote kinds into name, a date into joined, and
  // a 30 % NULL into maybe.
  Write("qvrn.ini",
        "ColumnsN=1\r\nColumns1=other=1\r\nStoredColumnsN=1\r\nStoredColumns1.Name=people\r\n"
        "StoredColumns1.Count=4\r\nStoredColumns1.Column1=id=%%ROW%%\r\n"
        "StoredColumns1.Column2=name=[A-Z][a-z]{2,8}\\t\\\\ 'x' \"y\"\r\n"
        "StoredColumns1.Column3=joined=%%DATE:2020-01-01,2024-12-31%%\r\n"
        "StoredColumns1.Column4=maybe=%%NULL:30%%v\r\n");
  const std::vector<std::string> set = {"-s", "qvrn.ini", "--set", "people"};
  std::vector<std::string> tsv = set;
  tsv.insert(tsv.end(), {"-n", "30000", "--seed", "5", "--no-quote", "--no-header", "-d", "^t",
                         "--eol", "unix", "-o", "rows.tsv"});
  ASSERT_EQ(Run(tsv).code, 0);
  std::vector<std::string> load = set;
  load.insert(load.end(),
              {"-n", "30000", "--seed", "5", "--sql", "people", "--postgres", pg.ConnInfo()});
  Result r = Run(load);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "qvrn: Completed. 30000 rows loaded into table people of PostgreSQL database postgres.\n");
  // psql writes a tab and a backslash inside a value as they are, like the tab-separated run.
  // A NULL is an empty field in the tab-separated run and in psql's output alike.
  const std::string back = pg.Query("SELECT id, name, joined, maybe FROM people ORDER BY id::int;");
  std::string expected = ReadBytes(dir / "rows.tsv");
  EXPECT_TRUE(back == expected) << back.substr(0, 300);
  // ... and NULL in the table, not an empty text.
  const std::string nulls = pg.Query(
      "SELECT count(*) FILTER (WHERE maybe IS NULL) BETWEEN 6000 AND 12000, "
      "count(*) FILTER (WHERE maybe IS NULL) + count(*) FILTER (WHERE maybe = 'v') FROM people;");
  EXPECT_EQ(nulls, "t\t30000\n");

  // A server error: its text, exit 1, nothing loaded.
  pg.Query("CREATE TABLE nums (n integer);");
  // "1x" fails the integer column. The whole load is rolled back, so nums stays empty.
  r = Run({"-n", "100", "-c", "n=%%ROW%%x", "--sql", "nums", "--postgres", pg.ConnInfo()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("qvrn: PostgreSQL: ERROR:  invalid input syntax for type integer: \"1x\""),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(rolled back: the database is as it was)"), std::string::npos) << r.err;
  EXPECT_EQ(pg.Query("SELECT count(*) FROM nums;"), "0\n");

  // SQL text made for the same server runs with psql -f.
  r = Run({"-n", "2500", "-c", "n=%%ROW%%", "--sql", "public.seq", "--sql-quotes", "double",
           "--sql-create", "--sql-batch", "1000", "--sql-transaction", "--eol", "unix", "-o",
           "seq.sql"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Shell(ShellQuote(pg.Psql()) + " -X -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.ConnInfo()) +
                  " -f seq.sql >psql.txt 2>&1"),
            0)
      << ReadBytes(dir / "psql.txt");
  EXPECT_EQ(pg.Query("SELECT count(*), sum(n::int) FROM seq;"), "2500\t3126250\n");
}

// A NULL is null in JSON and NULL in SQLite, for the same rows under seed 3.
TEST_F(Qvrn, NullIsNullInJsonLinesAndSqlite) {
  if (!HaveTool("python3") || !HaveTool("sqlite3")) GTEST_SKIP() << "python3 or sqlite3 missing";
  const std::vector<std::string> run = {"-n", "2000",       "--seed", "3",
                                        "-c", "id=%%ROW%%", "-c",     "a=%%NULL:40%%v"};
  std::vector<std::string> json = run, db = run;
  json.insert(json.end(), {"--jsonl", "-o", "rows.jsonl"});
  db.insert(db.end(), {"--sql", "t", "--sqlite", "rows.db"});
  ASSERT_EQ(Run(json).code, 0);
  ASSERT_EQ(Run(db).code, 0);
  // The same seed: the same rows are NULL in both.
  Write("nulls.py",
        "import json\n"
        "print(','.join(str(r['id']) for r in map(json.loads, open('rows.jsonl')) if r['a'] is "
        "None))\n");
  ASSERT_EQ(Shell("python3 nulls.py > json.txt && "
                  "sqlite3 rows.db \"SELECT group_concat(id) FROM t WHERE a IS NULL ORDER BY "
                  "rowid\" > db.txt"),
            0);
  const std::string nulls = ReadBytes(dir / "json.txt");
  EXPECT_EQ(ReadBytes(dir / "db.txt"), nulls);
  // The ids are comma-joined, so their count is commas + 1. 40 % of 2000 is 800, and 600..1000
  // bounds it.
  const long count = std::count(nulls.begin(), nulls.end(), ',') + 1;
  EXPECT_GT(count, 600);
  EXPECT_LT(count, 1000);
}

}  // namespace

namespace {

// --profile replaces the rows with a report, to standard output or to -o. JSON is chosen as
// --profile=json or --profile json.
TEST_F(Qvrn, ProfileGoesToStandardOutputOrToTheOutputFileInsteadOfTheRows) {
  const std::vector<std::string> run = {"-n", "500",           "--seed", "3",
                                        "-c", "n=%%NUM:1,9%%", "-c",     "w=%%NULL:50%%[a-c]"};
  std::vector<std::string> args = run;
  args.push_back("--profile");
  const Result text = Run(args);
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.err, "qvrn: Completed. 500 rows profiled.\n");
  // rfind at position 0 tests that the output starts with the header.
  EXPECT_EQ(text.out.rfind("500 rows, 2 columns\n\ncolumn  kind", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\nn (number)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\n  min       1\n  max       9\n"), std::string::npos) << text.out;

  // JSON, given as --profile=json or --profile json, to -o: the file is replaced, nothing
  // goes to standard output.
  for (const std::vector<std::string>& option : {std::vector<std::string>{"--profile=json"},
                                                 std::vector<std::string>{"--profile", "json"}}) {
    Write("profile.json", "old content");
    args = run;
    args.insert(args.end(), option.begin(), option.end());
    args.insert(args.end(), {"-o", "profile.json"});
    const Result json = Run(args);
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, "");
    const std::string written = ReadBytes(dir / "profile.json");
    EXPECT_EQ(written.rfind("{\"rows\":500,\"columns\":[\n{\"name\":\"n\",\"kind\":\"number\"", 0),
              0u)
        << written;
    // w draws from three letters, so its top list covers every value; the NULL count plus the top
    // counts must be 500.
    EXPECT_EQ(Shell("python3 -c 'import json,sys; p=json.load(open(\"profile.json\")); "
                    "sys.exit(0 if p[\"columns\"][1][\"nulls\"] + sum(t[\"count\"] for t in "
                    "p[\"columns\"][1][\"top\"]) == 500 else 1)'"),
              0);
  }
}

// An unknown profile format, or a profile with a database load, is bad usage (2) with nothing
// written and no x.db.
TEST_F(Qvrn, ProfileOptionsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // regex over standard error
  } cases[] = {
      {{"--profile=xml"}, "qvrn: .*xml[^]*"},
      {{"--profile", "--sql", "t", "--sqlite", "x.db"},
       "qvrn: --profile writes a profile of the rows instead of the rows; --sqlite would load "
       "them: use one of "
       "them\n"},
      {{"--profile=json", "--sql", "t", "--postgres", "dbname=none"},
       "qvrn: --profile writes a profile of the rows instead of the rows; --postgres would load "
       "them: use one of "
       "them\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.message << "\n" << r.err;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.message))) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "x.db"));
  }
  // A profile that cannot be written is a failure of its own.
  const Result r = Run({"-n", "5", "--profile", "-o", "no/such/dir/p.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(std::regex_match(r.err, std::regex("qvrn: .*no/such/dir/p\\.txt.*\n"))) << r.err;
}

// Interrupting a profile run still writes the JSON profile of the rows made, with the reported
// count first.
TEST_F(Qvrn, InterruptWritesTheProfileOfTheRowsSoFar) {
  const std::string out = (dir / "p.json").string();
  // The progress line shows once a second; the first one means rows are being made.
  const std::string message =
      Interrupt({"-n", "2000000000", "--profile=json", "--progress", "-o", out},
                [&] { return ReadBytes(dir / "err.txt").find("rows") != std::string::npos; });
  std::smatch m;
  ASSERT_TRUE(std::regex_search(message, m,
                                std::regex("qvrn: Interrupted\\. ([0-9]+) rows profiled\\.\n$")))
      << message;
  // The profile's row count equals the count in the interrupt message.
  EXPECT_EQ(ReadBytes(out).rfind("{\"rows\":" + m[1].str() + ",", 0), 0u)
      << ReadBytes(out).substr(0, 100);
}

// Waits up to `seconds` for the process to end; its wait status, or -1 (it is then killed).
int WaitAtMost(pid_t pid, int seconds) {
  // Polls every 50 ms, seconds × 20 times. On timeout the process is killed and reaped, so it does
  // not outlive the test.
  int status = 0;
  for (int i = 0; i < seconds * 20; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

TEST_F(Qvrn, TerminateAndHangUpRemoveTheTemporaryFileAndEndAsTheSignalDoes) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Write("keep.csv", "old content");
    const pid_t pid = StartQvrn(dir.path(), {"-n", "2000000000", "--quiet", "-o", "keep.csv"});
    ASSERT_GT(pid, 0);
    // Sent once the rows are going into the temporary file.
    for (int i = 0; i < 600 && TemporaryFilesOf(dir.path(), "keep.csv") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(TemporaryFilesOf(dir.path(), "keep.csv"), 1);
    // A short wait more, so rows are being written when the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, signal);
    // -1 means qvrn did not end within 20 s.
    const int status = WaitAtMost(pid, 20);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);  // a shell says 128 + the signal: 143, 129
    EXPECT_EQ(TemporaryFilesOf(dir.path(), "keep.csv"), 0);
    EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content");
  }
}

// Opening the FIFO for reading with O_NONBLOCK succeeds without a writer. qvrn's open for writing
// then finds a reader, and since nothing is read, its writes block once the pipe buffer fills.
TEST_F(Qvrn, ASecondCtrlCEndsARunBlockedOnAStalledPipe) {
  // A reader that opened the FIFO and never reads: the pipe fills and the write waits.
  ASSERT_EQ(::mkfifo((dir / "stalled").c_str(), 0600), 0);
  const int reader = ::open((dir / "stalled").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const pid_t pid = StartQvrn(dir.path(), {"-n", "100000000", "--quiet", "-o", "stalled"});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ::kill(pid, SIGINT);
  // The first Ctrl+C asks the run to stop after its row; the blocked write never returns.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child still runs.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended on the first Ctrl+C";
  ::kill(pid, SIGINT);
  status = WaitAtMost(pid, 10);
  ::close(reader);
  ASSERT_NE(status, -1) << "still blocked after the second Ctrl+C";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // The second Ctrl+C ends qvrn by SIGINT itself, not by an exit code.
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// The failure message adds "the old file is kept" only when out.sql existed before. Either way no
// temporary file is left and out.sql exists only if it did before.
TEST_F(Qvrn, AFailedRunSaysTheOldFileIsKeptOnlyWhenThereWasOne) {
  Write("nul.txt", std::string("a\0b\n", 4));
  const std::vector<std::string> args = {"-n", "1000",  "--sql", "t",
                                         "-c", "v=<N>", "-r",    "<N>=nul.txt"};
  // The file is removed first, so the false case truly starts without one.
  for (const bool existed : {true, false}) {
    fs::remove(dir / "out.sql");
    if (existed) Write("out.sql", "old content");
    std::vector<std::string> to = args;
    to.insert(to.end(), {"-o", "out.sql"});
    const Result r = Run(to);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, std::string("qvrn: Column v: a value holds a NUL character, which SQL text "
                                 "cannot carry.") +
                         (existed ? " (no rows written; the old file is kept)\n"
                                  : " (no rows written)\n"));
    EXPECT_EQ(fs::exists(dir / "out.sql"), existed);
    EXPECT_EQ(TemporaryFilesOf(dir.path(), "out.sql"), 0);
  }
}

// In bash, ulimit -f 100 means 100 blocks of 1024 bytes. With SIGXFSZ ignored, the write past that
// fails with EFBIG and qvrn exits 1.
TEST_F(Qvrn, OutputCutShortCountsExactlyTheCompleteRowsItHolds) {
  // Standard output into a file the system lets grow to 100 KiB only (the signal that would
  // end the program ignored, so the write fails with EFBIG): the count the message gives is
  // the rows the file holds in full, never those merely made.
  ASSERT_EQ(Shell("bash -c 'trap \"\" XFSZ; ulimit -f 100; exec " + std::string(QVRN_BINARY) +
                  " -n 200000 -c a=%%ROW%%,row --no-quote --eol unix --threads 3 >cut.txt "
                  "2>err.txt'"),
            1);
  const std::string out = ReadBytes(dir / "cut.txt");
  // The file stops at exactly 100 × 1024 bytes, which may end in the middle of a row.
  ASSERT_EQ(out.size(), 100u * 1024);
  // Only \n-terminated lines count, so a cut-off last row is not counted.
  const size_t lines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  std::smatch m;
  const std::string err = ReadBytes(dir / "err.txt");
  ASSERT_TRUE(std::regex_match(
      err, m,
      std::regex("qvrn: Cannot write to file \"standard output\"\\. File too large \\(([0-9]+) "
                 "rows written\\)\n")))
      << err;
  EXPECT_EQ(std::stoul(m[1]), lines - 1);  // the header is no row
  // A device that takes nothing: nothing written.
  if (fs::exists("/dev/full")) {
    const Result r = Run({"-n", "100000", "-o", "/dev/full"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "qvrn: Cannot write to file \"/dev/full\". No space left on device (0 rows "
              "written)\n");
  }
}

// A quote equal to the delimiter still writes ",x," but warns. --check with ; as both exits 1.
TEST_F(Qvrn, AQuoteThatIsTheDelimiterIsWarnedAbout) {
  const Result r = Run({"-n", "1", "-c", "a=x", "-q", ",", "--no-header"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, ",x,\r\n");
  EXPECT_EQ(r.err,
            "qvrn: warning: quote: the quote \",\" is also the delimiter, so a reader cannot tell "
            "where a value ends; use another quote or delimiter, such as \" and ,\n"
            "qvrn: Completed. 1 rows generated.\n");
  EXPECT_EQ(Run({"--check", "-q", ";", "-d", ";"}).code, 1);
}

// pg_temp and pg_temp_N are PostgreSQL's temporary schemas. A load into them is refused as bad
// usage (2), while the quoted "PG_TEMP" schema is an ordinary one and loads.
TEST_F(Qvrn, PostgresRefusesItsTemporarySchemaBeforeConnecting) {
  if (!test_support::TestPostgres::Available())
    GTEST_SKIP() << test_support::TestPostgres::kMissing;
  test_support::TestPostgres pg;
  ASSERT_TRUE(pg.Started()) << pg.Log();
  for (const char* table : {"pg_temp.t", "pg_temp_3.t"}) {
    const Result r = Run({"-n", "5", "--sql", table, "--postgres", pg.ConnInfo()});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err, std::string("qvrn: Table name \"") + table +
                         "\" is a temporary table, which PostgreSQL drops when the load ends: the "
                         "rows would be lost. Name a table of the database itself, such as t.\n");
  }
  // A schema of that name in capitals is an ordinary one, quoted as written.
  pg.Query("CREATE SCHEMA \"PG_TEMP\";");
  const Result r = Run({"-n", "5", "--sql", "PG_TEMP.t", "--postgres", pg.ConnInfo()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pg.Query("SELECT count(*) FROM \"PG_TEMP\".t;"), "5\n");
}

}  // namespace

// A small shop as a data set file: customers, products, orders per customer, items per order.
constexpr char kShopDataSet[] = R"(seed = 9
[[table]]
name = "customers"
rows = 300
key = "id"
columns = ["id=%%ROW%%", "name=[A-Z][a-z]{3,8}", "since=%%DATE:2020-01-01,2024-12-31%%"]

[[table]]
name = "orders"
parent = "customers"
per_parent = [0, 4]
key = "id"
columns = ["id=%%ROW%%", "customer_id=%%PARENT:id%%", "since=%%PARENT:since%%",
           "total=%%NUM:1.00,900.00%%"]

[[table]]
name = "products"
rows = 40
key = "id"
columns = ["id=%%ROW:10,10%%", "sku=[A-Z]{3}[0-9]{3}", "price=%%NUM:0.50,99.99%%"]

[[table]]
name = "order_items"
parent = "orders"
per_parent = [1, 3]
columns = ["order_id=%%PARENT:id%%", "product_id=%%REF:products.id%%",
           "price=%%REF:products.price%%", "qty=%%NUM:1,9%%"]
)";

// A data set file loaded into SQLite. The database's own checks find no broken foreign key, typed
// id and total, prices copied from products, dates from customers, 1 to 3 items per order, and
// every order with items.
TEST_F(Qvrn, DataSetIntoSqliteKeepsEveryKeyTheDatabaseChecks) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  // kShopDataSet holds the seed, the four tables, their parent and REF links, and per_parent
  // counts.
  Write("shop.toml", kShopDataSet);
  const Result r = Run({"--dataset", "shop.toml", "--sqlite", "shop.db"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("qvrn: order_items: Completed."), std::string::npos) << r.err;
  // The database finds every foreign key kept, sums the typed columns, and sees each
  // item's price as its product's and each order's date as its customer's.
  ASSERT_EQ(Shell("sqlite3 shop.db 'PRAGMA foreign_key_check;"
                  " SELECT count(*) FROM pragma_foreign_key_list(\"order_items\");"
                  " SELECT typeof(max(id)), typeof(sum(total)) FROM orders;"
                  " SELECT count(*) FROM order_items i JOIN products p ON p.id = i.product_id"
                  "   WHERE i.price <> p.price;"
                  " SELECT count(*) FROM orders o JOIN customers c ON c.id = o.customer_id"
                  "   WHERE o.since <> c.since;"
                  " SELECT count(*) FROM (SELECT count(*) AS n FROM order_items GROUP BY order_id)"
                  "   WHERE n NOT BETWEEN 1 AND 3;"
                  " SELECT count(DISTINCT order_id) = (SELECT count(*) FROM orders)"
                  "   FROM order_items;' > check.txt"),
            0);
  // The expected lines, in order: foreign_key_check prints nothing, order_items has 2 foreign
  // keys, integer|real, 0 price mismatches, 0 date mismatches, 0 orders outside 1..3 items, and 1
  // for all orders having items.
  EXPECT_EQ(ReadBytes(dir / "check.txt"), "2\ninteger|real\n0\n0\n0\n1\n");
  // Loaded twice: the second load's keys clash with the first's, and it is refused whole.
  const Result again = Run({"--dataset", "shop.toml", "--sqlite", "shop.db"});
  EXPECT_EQ(again.code, 1) << again.err;
  EXPECT_NE(again.err.find("customers"), std::string::npos) << again.err;
}

// Data set files under -o DIR, one CSV per table. One thread and three give identical files, and
// parts 1/2 and 2/2 joined give each whole file.
TEST_F(Qvrn, DataSetFilesAreTheSameForAnyThreadCountAndForPartsJoined) {
  Write("shop.toml", kShopDataSet);
  ASSERT_EQ(Run({"--dataset", "shop.toml", "-o", "one", "--threads", "1"}).code, 0);
  ASSERT_EQ(Run({"--dataset", "shop.toml", "-o", "three", "--threads", "3", "--quiet"}).code, 0);
  for (const char* part : {"1/2", "2/2"}) {
    const Result r = Run(
        {"--dataset", "shop.toml", "-o", std::string("part") + part[0], "--part", part, "--quiet"});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  for (const char* table : {"customers", "orders", "products", "order_items"}) {
    const std::string file = std::string(table) + ".csv";
    const std::string whole = ReadBytes(dir / "one" / file);
    EXPECT_FALSE(whole.empty()) << file;
    EXPECT_EQ(ReadBytes(dir / "three" / file), whole) << file;
    EXPECT_EQ(ReadBytes(dir / "part1" / file) + ReadBytes(dir / "part2" / file), whole) << file;
  }
}

TEST_F(Qvrn, DataSetOptionsAndFilesAreChecked) {
  Write("shop.toml", kShopDataSet);
  Write("bad.toml", "[[table]]\nname = \"t\"\nrows = -1\ncolumns = [\"a=x\"]\n");
  Write("loop.toml",
        "[[table]]\nname = \"a\"\nrows = 3\ncolumns = [\"x=%%REF:b.y%%\"]\n"
        "[[table]]\nname = \"b\"\nrows = 3\ncolumns = [\"y=%%REF:a.x%%\"]\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* said;  // on standard error
  } cases[] = {
      {{"--dataset", "shop.toml"}, 2, "--dataset needs -o DIR"},
      {{"--dataset", "shop.toml", "-o", "x", "-c", "a=b"}, 2, "--column cannot go with --dataset"},
      {{"--dataset", "shop.toml", "-o", "x", "-n", "5"}, 2, "-n cannot go with --dataset"},
      {{"--dataset", "shop.toml", "--sql", "t", "--sqlite", "x.db"},
       2,
       "--sql cannot go with --dataset"},
      {{"--dataset", "shop.toml", "--sqlite", "x.db", "-o", "x"}, 2, "-o shapes text output"},
      {{"--dataset", "missing.toml", "-o", "x"}, 2, "missing.toml"},
      {{"--dataset", "bad.toml", "-o", "x"}, 2, "bad.toml:3:"},
      {{"--dataset", "loop.toml", "-o", "x"}, 2, "cycle"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[1] << " " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    // Neither the output folder nor the database may exist after a refusal.
    EXPECT_FALSE(fs::exists(dir / "x")) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.db")) << r.err;
  }
  // The check: every problem on standard output, exit 1; nothing made.
  Result r = Run({"--check", "--dataset", "loop.toml"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("loop.toml:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cycle"), std::string::npos) << r.out;
  r = Run({"--check", "--dataset", "shop.toml"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.err, "qvrn: No problems.\n");
}

namespace {

// The tag in each column sets its type: integer row, two-decimal number, date, date-time, UUID,
// NULL-or-empty, and a small signed integer.
const std::vector<std::string> kTypedColumns = {"-c", "id=%%ROW%%",
                                                "-c", "amount=%%NUM:0.00,99.99%%",
                                                "-c", "born=%%DATE:1990-01-01,2009-12-31%%",
                                                "-c", "seen=%%DATETIME%%",
                                                "-c", "u=%%UUID%%",
                                                "-c", "maybe=%%NULL:30%%",
                                                "-c", "n=%%NUM:-3,3%%"};

// Columns typed by their tags, as SQLite and a JSON reader see them.
TEST_F(Qvrn, TypedColumnsLoadIntoSQLiteAndReadAsJSONNumbers) {
  if (!HaveTool("sqlite3") || !HaveTool("python3")) GTEST_SKIP() << "sqlite3 or python3 missing";
  std::vector<std::string> db = kTypedColumns, json = kTypedColumns;
  db.insert(db.end(), {"-n", "2000", "--seed", "4", "--sql", "t", "--sqlite", "typed.db"});
  json.insert(json.end(),
              {"-n", "2000", "--seed", "4", "--jsonl", "--eol", "unix", "-o", "t.jsonl"});
  // The same seed 4 drives the SQLite load and the JSON Lines file.
  Result r = Run(db);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Run(json).code, 0);
  ASSERT_EQ(Shell("sqlite3 typed.db 'SELECT max(id), typeof(max(id)), min(n), typeof(born) FROM "
                  "t' > max.txt"),
            0);
  // id loads as an integer, min(n) reaches the lower bound −3, and dates load as text.
  EXPECT_EQ(ReadBytes(dir / "max.txt"), "2000|integer|-3|text\n");
  // The script checks many things per row. id is the row number, n is an int from −3 to 3, and
  // amount is a float written with two decimals. The dates keep their text forms, u is a
  // 36-character string, and maybe is null or empty, with at least one null.
  Write("check.py",
        "import json, re\n"
        "raw = open('t.jsonl').read().split('\\n')[:-1]\n"
        "rows = [json.loads(line) for line in raw]\n"
        "assert len(rows) == 2000\n"
        "for i, (line, row) in enumerate(zip(raw, rows), 1):\n"
        "    assert row['id'] == i and type(row['n']) is int and -3 <= row['n'] <= 3, row\n"
        "    assert type(row['amount']) is float and 0 <= row['amount'] <= 99.99, row\n"
        "    assert re.search(r'\"amount\":-?[0-9]+\\.[0-9]{2},', line), line\n"
        "    assert re.fullmatch(r'\\d{4}-\\d\\d-\\d\\d', row['born']), row\n"
        "    assert re.fullmatch(r'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d', row['seen']), row\n"
        "    assert type(row['u']) is str and len(row['u']) == 36, row\n"
        "    assert row['maybe'] in (None, ''), row\n"
        "assert any(r['maybe'] is None for r in rows)\n");
  EXPECT_EQ(Shell("python3 check.py > check.txt 2>&1"), 0) << ReadBytes(dir / "check.txt");
}

// The typed CREATE TABLE of standard SQL text runs in PostgreSQL and SQLite alike, and the
// quoted values go into the typed columns.
TEST_F(Qvrn, TypedSQLTextRunsInPostgresAndSQLite) {
  if (!test_support::TestPostgres::Available())
    GTEST_SKIP() << test_support::TestPostgres::kMissing;
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  test_support::TestPostgres pg;
  ASSERT_TRUE(pg.Started()) << pg.Log();
  std::vector<std::string> args = kTypedColumns;
  args.insert(args.end(),
              {"-n", "3000", "--seed", "2", "--sql", "t", "--sql-quotes", "double", "--sql-create",
               "--sql-batch", "500", "--sql-transaction", "--eol", "unix", "-o", "t.sql"});
  // The script is built once with double-quoted names, CREATE TABLE, batches of 500 and a
  // transaction, and the same file goes to both databases.
  Result r = Run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(Shell(ShellQuote(pg.Psql()) + " -X -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.ConnInfo()) +
                  " -f t.sql >psql.txt 2>&1"),
            0)
      << ReadBytes(dir / "psql.txt");
  // The CREATE TABLE gives PostgreSQL these column types in column order.
  EXPECT_EQ(pg.Query("SELECT string_agg(data_type, ',' ORDER BY ordinal_position) FROM "
                     "information_schema.columns WHERE table_name = 't';"),
            "bigint,numeric,date,timestamp without time zone,uuid,text,bigint\n");
  // max(id) is 3000, the sum of amount stays numeric, min(n) is −3, and some maybe values are
  // NULL.
  EXPECT_EQ(pg.Query("SELECT max(id), pg_typeof(sum(amount)), min(n), count(*) FILTER (WHERE "
                     "maybe IS NULL) > 0 FROM t;"),
            "3000\tnumeric\t-3\tt\n");
  // SQLite takes the same file, with id integer, amount real and u text.
  ASSERT_EQ(Shell("sqlite3 typed.db < t.sql && sqlite3 typed.db 'SELECT max(id), typeof(max(id)), "
                  "typeof(amount), typeof(u) FROM t' > max.txt"),
            0);
  EXPECT_EQ(ReadBytes(dir / "max.txt"), "3000|integer|real|text\n");
}

}  // namespace

namespace {

// The shop with a last table whose key repeats its values, which the database refuses.
std::string ShopWithClashingLastTable() {
  // tags draws its key v from 1..3 over 100 rows, so keys repeat and the database refuses the
  // table after the four good ones.
  return std::string(kShopDataSet) +
         "\n[[table]]\nname = \"tags\"\nrows = 100\nkey = \"v\"\ncolumns = [\"v=%%NUM:1,3%%\"]\n";
}

// A data set goes into the database as one transaction, in SQLite and in PostgreSQL: the
// completion lines stay per table and the last line says the whole was committed; a last
// table the database refuses leaves the database as it was (an SQLite file the run created
// is gone, a PostgreSQL database has no table of the data set).
TEST_F(Qvrn, DataSetIntoADatabaseIsCommittedWholeOrNotAtAll) {
  Write("shop.toml", kShopDataSet);
  Write("clash.toml", ShopWithClashingLastTable());
  // PostgreSQL is added as a target only when available, and pg stays null otherwise.
  std::unique_ptr<test_support::TestPostgres> pg;
  if (test_support::TestPostgres::Available()) {
    pg = std::make_unique<test_support::TestPostgres>();
    ASSERT_TRUE(pg->Started()) << pg->Log();
  }
  struct Target {
    std::vector<std::string> option;
    std::string name;  // as the messages name the database
  };
  // Each target is paired with the name its messages use for the database.
  std::vector<Target> targets = {{{"--sqlite", "shop.db"}, "shop.db"}};
  if (pg) targets.push_back({{"--postgres", pg->ConnInfo()}, "PostgreSQL database postgres"});
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    std::vector<std::string> args = {"--dataset", "clash.toml"};
    args.insert(args.end(), t.option.begin(), t.option.end());
    const Result failed = Run(args);
    EXPECT_EQ(failed.code, 1) << failed.err;
    EXPECT_NE(failed.err.find("tags"), std::string::npos) << failed.err;
    // The failed run must end with this line, and its standard error must name the refused table.
    EXPECT_TRUE(failed.err.ends_with(
        "\nqvrn: Nothing of the data set was kept: the database is as it was.\n"))
        << failed.err;
    // After the refusal PostgreSQL has no table in public, and a SQLite file the run created is
    // gone.
    if (pg && t.option[0] == "--postgres")
      EXPECT_EQ(pg->Query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public';"), "0\n");
    else
      EXPECT_FALSE(fs::exists(dir / "shop.db"));

    // Index 1 is the data set file's name, so the same target is loaded with the good file.
    args[1] = "shop.toml";
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.err, m,
        std::regex("qvrn: customers: Completed\\. 300 rows loaded into table customers of " +
                   t.name +
                   "\\.\n"
                   "qvrn: orders: Completed\\. ([0-9]+) rows loaded into table orders of .*\\.\n"
                   "qvrn: products: Completed\\. 40 rows loaded into table products of .*\\.\n"
                   "qvrn: order_items: Completed\\. ([0-9]+) rows loaded into table order_items "
                   "of .*\\.\n"
                   "qvrn: Data set committed to " +
                   t.name + ": 4 tables, ([0-9]+) rows\\.\n")))
        << r.err;
    // The total is 300 customers plus 40 products, that is 340, plus the orders and items counted
    // above.
    EXPECT_EQ(std::stoll(m[3]), 340 + std::stoll(m[1]) + std::stoll(m[2]));
  }
}

// Ctrl+C in a data set's table commits the tables before it and that table's complete rows;
// the tables after it are not made.
TEST_F(Qvrn, InterruptWhileLoadingADataSetCommitsTheTablesMadeSoFar) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  Write("big.toml", std::string(kShopDataSet) +
                        "\n[[table]]\nname = \"visits\"\nrows = 2000000000\nkey = \"id\"\n"
                        "columns = [\"id=%%ROW%%\", \"customer_id=%%REF:customers.id%%\"]\n"
                        "\n[[table]]\nname = \"later\"\nrows = 5\n"
                        "columns = [\"visit=%%REF:visits.id%%\"]\n");
  const std::string db = (dir / "big.db").string();
  // Rows have reached the database once it spills pages to its file.
  const std::string message = Interrupt({"--dataset", "big.toml", "--sqlite", db}, [&] {
    return fs::exists(db) && fs::file_size(db) >= 2000000;
  });
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      message, m,
      std::regex("qvrn: Interrupted in table visits: ([0-9]+) rows made; the tables after it "
                 "were not\\.\nqvrn: Committed the tables made so far to .*big\\.db\\.\n$")))
      << message;
  ASSERT_EQ(Shell("sqlite3 big.db 'SELECT group_concat(name) FROM (SELECT name FROM sqlite_master"
                  " WHERE type = \"table\" ORDER BY name); SELECT count(*), max(id) FROM visits;"
                  " SELECT count(*) FROM customers; PRAGMA foreign_key_check;' > check.txt"),
            0);
  // sqlite_master lists five tables without "later". visits has count = max(id) = the reported
  // rows, customers holds 300, and the key check prints nothing.
  EXPECT_EQ(ReadBytes(dir / "check.txt"), "customers,order_items,orders,products,visits\n" +
                                              m[1].str() + "|" + m[1].str() + "\n300\n");
  EXPECT_GT(std::stoll(m[1]), 0);
}

}  // namespace

// --sql-script writes the data set as one SQL file: one transaction, with each table's CREATE
// before the tables that depend on it. Its three parts run in order load the same rows as the
// whole.
TEST_F(Qvrn, DataSetAsOneSqlScriptLoadsWithItsKeysAndItsPartsLoadAsTheWhole) {
  if (!HaveTool("sqlite3")) GTEST_SKIP() << "sqlite3 missing";
  Write("shop.toml", kShopDataSet);
  const std::vector<std::string> script = {
      "--dataset", "shop.toml", "--sql-script", "--sql-batch", "50",     "--sql-transaction",
      "--eol",     "unix",      "--sql-quotes", "double",      "--quiet"};
  std::vector<std::string> whole = script;
  whole.insert(whole.end(), {"-o", "shop.sql"});
  ASSERT_EQ(Run(whole).code, 0);
  const std::string sql = ReadBytes(dir / "shop.sql");
  // One transaction round tables that come after the tables they need.
  EXPECT_EQ(sql.rfind("BEGIN;\n", 0), 0u) << sql.substr(0, 100);
  EXPECT_LT(sql.find("CREATE TABLE IF NOT EXISTS \"customers\""),
            sql.find("CREATE TABLE IF NOT EXISTS \"orders\""));
  EXPECT_LT(sql.find("CREATE TABLE IF NOT EXISTS \"products\""),
            sql.find("CREATE TABLE IF NOT EXISTS \"order_items\""));
  EXPECT_EQ(sql.substr(sql.size() - 8), "COMMIT;\n");
  ASSERT_EQ(Shell("sqlite3 shop.db < shop.sql && sqlite3 shop.db 'PRAGMA foreign_key_check;"
                  " SELECT count(*) FROM pragma_foreign_key_list(\"orders\");"
                  " SELECT (SELECT count(*) FROM order_items) > (SELECT count(*) FROM orders);'"
                  " > check.txt"),
            0);
  // The key check prints nothing, orders has 1 foreign key, and order_items outnumbers orders.
  EXPECT_EQ(ReadBytes(dir / "check.txt"), "1\n1\n");
  // Standard output by default. Three parts hold each table's slices; run one after another
  // they load the same rows as the whole script.
  const Result out = Run(script);
  // Without -o the script goes to standard output, byte for byte as in the file.
  ASSERT_EQ(out.code, 0);
  EXPECT_TRUE(out.out == sql);
  std::string joined;
  // Each part holds a slice of every table, so only the three together are loaded and compared.
  for (const char* part : {"1/3", "2/3", "3/3"}) {
    std::vector<std::string> args = script;
    args.insert(args.end(), {"--part", part});
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    joined += r.out;
  }
  Write("parts.sql", joined);
  const std::string dump =
      "SELECT * FROM customers; SELECT * FROM orders; SELECT * FROM products;"
      " SELECT * FROM order_items ORDER BY order_id, rowid;";
  // The same dump over both databases, with order_items sorted by order_id and then rowid, must
  // match.
  ASSERT_EQ(Shell("sqlite3 parts.db < parts.sql && sqlite3 parts.db '" + dump +
                  "' > parts.txt && sqlite3 shop.db '" + dump + "' > whole.txt"),
            0);
  EXPECT_FALSE(ReadBytes(dir / "whole.txt").empty());
  EXPECT_TRUE(ReadBytes(dir / "parts.txt") == ReadBytes(dir / "whole.txt"));
  // A table that fails while its rows are made (drawn text forms a list that cannot be
  // read), after another table was written: the old script is kept as it was.
  Write("late.toml",
        "[[table]]\nname = \"a\"\nrows = 3\ncolumns = [\"x=%%NUM:1,3%%\"]\n"
        "[[table]]\nname = \"b\"\nrows = 3\ncolumns = [\"y=%%LIS[T]:nofile%%\"]\n");
  // Table a is made first, then b fails while its rows are made. The run exits 1 naming nofile.
  const Result bad = Run({"--dataset", "late.toml", "--sql-script", "-o", "shop.sql"});
  EXPECT_EQ(bad.code, 1) << bad.err;
  EXPECT_NE(bad.err.find("nofile"), std::string::npos) << bad.err;
  // shop.sql keeps the script from before and no temporary file is left, even though a's rows were
  // already written.
  EXPECT_TRUE(ReadBytes(dir / "shop.sql") == sql);
  EXPECT_EQ(TemporaryFilesOf(dir.path(), "shop.sql"), 0);
}
