// Outputs compressed by their file name (.gz, .zst) and a data set folder's --compress: the
// decompressed bytes are the plain output's, parts join, and failures are told.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/Decompress.h"
#include "support/QvrnProcess.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

using test_support::Decompress;
using test_support::ReadBytes;
using test_support::ShellQuote;
using test_support::TemporaryFilesOf;

// Each compression test runs once for each ending. The output name alone picks the compressor.
const char* const kEndings[] = {".gz", ".zst"};

class CompressedOutput : public ::testing::Test {
 protected:
  // Every run gets --quiet and runs in the scratch folder, so relative -o names are created there.
  test_support::QvrnResult Run(std::vector<std::string> args) {
    args.push_back("--quiet");
    return test_support::RunQvrnIn(dir.path(), args);
  }
  // The line runs through the shell from the scratch folder. The result is its exit code, or -1
  // when the shell did not exit normally.
  int Shell(const std::string& line) {
    const int status =
        std::system(("cd " + ShellQuote(dir.path().string()) + " && " + line).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Decompresses `file` with the library, and with the command-line tool when it is there.
  void ExpectDecompressesTo(const std::string& file, const std::string& plain,
                            const std::string& what) {
    // The library decompression is always checked. The command-line tool is checked only when
    // DecompressWithTool reports that it found the tool.
    EXPECT_TRUE(Decompress(file, ReadBytes(dir / file)) == plain) << what << ": " << file;
    bool found = false;
    const std::string byTool = test_support::DecompressWithTool(dir / file, found);
    if (found) {
      EXPECT_TRUE(byTool == plain) << what << ": " << file << " by the tool";
    }
  }

  test_support::ScratchDir dir;
};

// The fixed seed makes the plain run and each compressed run produce identical rows, so their
// bytes can be compared.
const std::vector<std::string> kColumns = {"--seed", "5",
                                           "-c",     "id=%%ROW%%",
                                           "-c",     "name=[A-Z][a-z]{3,9}",
                                           "-c",     "amount=%%NUM:0.00,999.99%%",
                                           "-c",     "note=%%NULL:30%%[a-z ]{0,20}",
                                           "-c",     "day=%%DATE:2020-01-01,2024-12-31%%"};

TEST_F(CompressedOutput, EachOutputKindDecompressesToThePlainOutput) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string file;  // the plain output's name; the compressed ones add the ending
  } cases[] = {
      {"delimited with a mark and a header", {"-n", "20000", "--bom"}, "rows.csv"},
      {"JSON Lines", {"-n", "20000", "--jsonl", "--eol", "unix"}, "rows.jsonl"},
      {"SQL text",
       {"-n", "5000", "--sql", "t", "--sql-batch", "7", "--sql-create", "--sql-transaction"},
       "rows.sql"},
      {"a profile", {"-n", "3000", "--profile=json"}, "profile.json"},
      {"no rows", {"-n", "0", "--no-header"}, "empty.csv"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = kColumns;
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> plainArgs = args;
    plainArgs.insert(plainArgs.end(), {"-o", c.file});
    // The plain output is written first and serves as the reference for each compressed variant.
    ASSERT_EQ(Run(plainArgs).code, 0) << c.what;
    const std::string plain = ReadBytes(dir / c.file);
    for (const char* ending : kEndings) {
      // One thread and several: zstd then compresses on threads of its own.
      for (const char* threads : {"1", "3"}) {
        const std::string file = c.file + ending;
        std::vector<std::string> compressed = args;
        compressed.insert(compressed.end(), {"-o", file, "--threads", threads});
        const test_support::QvrnResult r = Run(compressed);
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.err;
        ExpectDecompressesTo(file, plain, c.what);
        // The size check applies only to plain outputs over 10000 bytes, where the compressed file
        // must be under half the size. Small outputs, such as the zero-row case, are exempt.
        if (plain.size() > 10000) {
          EXPECT_LT(ReadBytes(dir / file).size(), plain.size() / 2) << c.what << ending;
        }
      }
    }
  }
}

TEST_F(CompressedOutput, PartsJoinedDecompressToTheWholeRun) {
  // 10007 rows do not divide evenly by 3, so the three parts differ in size.
  std::vector<std::string> args = kColumns;
  args.insert(args.end(), {"-n", "10007", "--bom", "--sql", "t", "--sql-batch", "10",
                           "--sql-create", "--sql-transaction"});
  std::vector<std::string> whole = args;
  whole.insert(whole.end(), {"-o", "whole.sql"});
  ASSERT_EQ(Run(whole).code, 0);
  const std::string plain = ReadBytes(dir / "whole.sql");
  for (const char* ending : kEndings) {
    std::string joined;
    for (const char* part : {"1/3", "2/3", "3/3"}) {
      // Part names take the first character of the slice, giving part1.sql.gz, part2.sql.gz and so
      // on.
      const std::string file = std::string("part") + part[0] + ".sql" + ending;
      std::vector<std::string> partArgs = args;
      partArgs.insert(partArgs.end(), {"--part", part, "-o", file});
      const test_support::QvrnResult r = Run(partArgs);
      ASSERT_EQ(r.code, 0) << r.err;
      // The compressed parts are concatenated byte for byte. Both gzip and zstd accept
      // concatenated streams, and the result must decompress to exactly whole.sql.
      joined += ReadBytes(dir / file);
    }
    const std::string joinedFile = std::string("joined.sql") + ending;
    test_support::WriteBytes(dir / joinedFile, joined);
    ExpectDecompressesTo(joinedFile, plain, "three parts joined");
  }
}

TEST_F(CompressedOutput, DataSetFolderAndScriptCompress) {
  test_support::WriteBytes(
      dir / "shop.toml",
      "[[table]]\nname = \"customers\"\nrows = 500\nkey = \"id\"\n"
      "columns = [\"id=%%ROW%%\", \"name=[A-Z][a-z]{2,8}\"]\n"
      "[[table]]\nname = \"orders\"\nparent = \"customers\"\n"
      "per_parent = [0, 4]\n"
      "columns = [\"customer=%%PARENT:id%%\", \"total=%%NUM:1.00,99.99%%\"]\n");
  // Delimited and JSON Lines data sets are each tried with gz and zst. The folder must hold
  // exactly one file per table, named table, then kind, then "." and the method.
  for (const bool json : {false, true}) {
    const std::string kind = json ? ".jsonl" : ".csv";
    std::vector<std::string> args = {"--dataset", "shop.toml", "--seed", "3"};
    if (json) args.push_back("--jsonl");
    std::vector<std::string> plainArgs = args;
    plainArgs.insert(plainArgs.end(), {"-o", "plain"});
    ASSERT_EQ(Run(plainArgs).code, 0);
    for (const std::string method : {"gz", "zst"}) {
      const std::string folder = "packed-" + method + kind;
      std::vector<std::string> packed = args;
      packed.insert(packed.end(), {"-o", folder, "--compress", method, "--threads", "2"});
      const test_support::QvrnResult r = Run(packed);
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(test_support::FolderEntries(dir / folder),
                (std::set<std::string>{"customers" + kind + "." + method,
                                       "orders" + kind + "." + method}));
      for (const char* table : {"customers", "orders"}) {
        const std::string plain = ReadBytes(dir / "plain" / (table + kind));
        // The reference file must not be empty, so that matching it shows that real content was
        // decompressed.
        EXPECT_FALSE(plain.empty());
        ExpectDecompressesTo(folder + "/" + table + kind + "." + method, plain, "data set");
      }
    }
  }
  // The SQL script is a single output, so it is compressed through the -o ending and not through
  // --compress.
  const std::vector<std::string> script = {"--dataset", "shop.toml",    "--seed",
                                           "3",         "--sql-script", "--sql-transaction"};
  std::vector<std::string> plainScript = script;
  plainScript.insert(plainScript.end(), {"-o", "shop.sql"});
  ASSERT_EQ(Run(plainScript).code, 0);
  for (const char* ending : kEndings) {
    std::vector<std::string> packed = script;
    packed.insert(packed.end(), {"-o", std::string("shop.sql") + ending});
    ASSERT_EQ(Run(packed).code, 0);
    ExpectDecompressesTo(std::string("shop.sql") + ending, ReadBytes(dir / "shop.sql"), "script");
  }
}

TEST_F(CompressedOutput, WhatCannotBeWrittenIsAFailureAndTheOldFileStays) {
  for (const char* ending : kEndings) {
    const std::string name = std::string("rows.csv") + ending;
    // A folder that is not there: nothing is made.
    const test_support::QvrnResult missing = Run({"-n", "10", "-o", "nosuch/" + name});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Cannot create file \"nosuch/" + name + "\""), std::string::npos)
        << missing.err;
    EXPECT_FALSE(fs::exists(dir / "nosuch"));

    // A file that may grow to 1 KB only: the compressed stream's end cannot be written. The
    // run fails and says so; the file keeps what it held, and no temporary file is left.
    test_support::WriteBytes(dir / name, "old content");
    // trap '' XFSZ ignores the file-size signal, so an oversized write fails with an error instead
    // of ending the process. ulimit -f 1 caps file size for the program run from the shell. Three
    // thousand rows of 30 random letters still compress past that cap.
    std::string line = "trap '' XFSZ; ulimit -f 1; " + ShellQuote(QVRN_BINARY) +
                       " --quiet -n 3000 -c 'a=[a-z]{30}' -o " + name + " 2>err.txt";
    EXPECT_EQ(Shell(line), 1) << ending;
    const std::string err = ReadBytes(dir / "err.txt");
    EXPECT_NE(err.find("Cannot write to file \"" + name + "\". File too large"), std::string::npos)
        << err;
    EXPECT_EQ(ReadBytes(dir / name), "old content");
    // Besides the old content staying, no temporary file named after the output may remain.
    EXPECT_EQ(TemporaryFilesOf(dir.path(), name), 0);

    // A device that is full takes bytes without error until the compressor's last ones.
    if (fs::exists("/dev/full")) {
      const std::string full = std::string("full.csv") + ending;
      // The link carries the compressed ending, so the compressor is chosen by name while every
      // write goes to /dev/full.
      fs::create_symlink("/dev/full", dir / full);
      const test_support::QvrnResult r = Run({"-n", "3", "-o", full});
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
