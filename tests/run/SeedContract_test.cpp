// What a seed means: the seeded output of configurations that use every pattern form and tag
// is pinned by a hash of its bytes, the same on one thread, on three, and as parts joined.
// A change to how values are drawn changes these hashes; it ships only with a new minor
// version and a line in CHANGELOG.md, and then the hashes here are updated with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/RowPathsOracle.h"
#include "generator/MacroTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "rtl/Random.h"
#include "rtl/StringList.h"
#include "run/GenerateRows.h"
#include "run/JSONLinesFormat.h"
#include "run/RowFormat.h"

namespace {

using test_support::row_paths_detail::RunRows;
using test_support::row_paths_detail::TRunResult;

// columns are name=pattern lines and macros are name=pattern lines; json is checked before sql
// when the format is chosen, and no case sets both.
struct TContractCase {
  const char* name;
  std::vector<rtl::String> columns;
  std::vector<rtl::String> macros;
  std::vector<rtl::String> rotates;  // Name=file in the test's folder
  bool sql;
  bool json;
  uint64_t expected;  // FNV-1a of the rows' bytes
};

// 64-bit FNV-1a over every row's bytes in order. Each byte is XORed in and then multiplied by the
// FNV prime, wrapping modulo 2^64. Rows are hashed as one byte stream, so their order matters.
uint64_t Fnv1a(const std::vector<std::string>& ARows) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const std::string& row : ARows)
    for (const unsigned char b : row) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

class SeedContract : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    FFolder =
        std::filesystem::temp_directory_path() / ("quorvane-seed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
    // These are the list files the tag and rotate cases name by bare file name; TearDown removes
    // the whole folder.
    test_support::row_paths_detail::WriteLines(FFolder / "first.txt",
                                               {u"Ann", u"Bo", u"Cy", u"Dee", u"Eve"});
    test_support::row_paths_detail::WriteLines(FFolder / "colors.txt",
                                               {u"red", u"green", u"blue", u"cyan"});
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }
  std::filesystem::path FFolder;
};

// 3 blocks and a bit: the block seeds, the threads and the parts all take part.
constexpr int64_t kRows = 3 * kBlockRows + 123;
// One seed drives the rotate line order, the unique seed and every run below, so every input to
// the hash is fixed.
constexpr uint64_t kSeed = 20261216;

}  // namespace

TEST_F(SeedContract, SeededOutputIsPinnedOnAnyThreadCountAndInParts) {
  // The four cases pin pattern syntax, tags and lists, SQL quoting with backslashes, and JSON
  // escaping of quotes and backslashes.
  const std::vector<TContractCase> cases = {
      {"classes, counts, choices and escapes",
       {u"digits=[0-9]{6}", u"letters=[A-Z]{5,10}", u"mixed=[A-Za-z0-9_]{0,12}",
        u"amount=[1-9][0-9]{0,4}\\.[0-9]{2}",
        u"email=[a-z]{5,10}@(example|test|mail)\\.(com|org|net)", u"dot=.{3}", u"quote=[\"a]{4}",
        u"wide=[α-ω]{2,4}[😀-😏]", u"nested=((ab|c){1,3}-[xy]?){2}", u"empty=", u"lit=plain text",
        u"@hidden=[0-9]{3}"},
       {},
       {},
       false,
       false,
       0x0aab488e8316e1c9ull},
      {"tags, references, macros and lists",
       {u"id=%%ROW%%", u"step=%%ROW:100,5%%", u"n=%%NUM:1,9999%%", u"u=%%UUID%%",
        u"d=%%DATE:2000-01-01,2020-12-31%%", u"t=%%TIME:08:00:00,17:00:00%%",
        u"ts=%%DATETIME:2015-01-01 00:00:00,2024-12-31 23:59:59%%",
        u"f=%%FORMATDT:yyyy/mm/dd hh-nn,2001-01-01,2002-01-01%%", u"first=%%LIST:first.txt%%",
        u"color=%%LIST:colors.txt:upper%%", u"pick=%%PICK:US=40,GB=20,DE=15%%",
        u"maybe=%%NULL:30%%[a-z]{3}", u"copy=%%=first:lower%%\\.[0-9]{2}", u"code=<CODE>-%%ROW%%",
        u"key=[A-F]{4}%%UNIQUE%%", u"rot=<FIRST>", u"both=<FIRST>[0-9]"},
       {u"<CODE>=[A-Z]{2}[0-9]"},
       {u"<FIRST>=first.txt"},
       false,
       false,
       0x6f11ffb32a7282abull},
      {"SQL",
       {u"id=%%ROW%%", u"name=[A-Z][a-z]{3,9}", u"note=[a'\\\\]{0,4}", u"v=%%NULL:50%%x"},
       {},
       {},
       true,
       false,
       0x98a639d24e8630e2ull},
      {"JSON Lines",
       {u"id=%%ROW%%", u"name=[A-Z][a-z]{3,9}", u"q=[\"\\\\a]{0,4}", u"n=%%NUM:1,99%%"},
       {},
       {},
       false,
       true,
       0x50dcad9a72884ccaull},
  };
  for (const TContractCase& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::row_paths_detail::TWorkingFolder inFolder(FFolder);
    rtl::TStringList columns, macroLines;
    for (const rtl::String& line : c.columns) columns.Add(line);
    for (const rtl::String& line : c.macros) macroLines.Add(line);
    TMacroTags macros;
    macros.Set(macroLines);
    rtl::TStringList rotateLines;
    for (const rtl::String& line : c.rotates) rotateLines.Add(line);
    auto rotates = std::make_shared<TRotateLists>();
    rtl::RandSeed(kSeed);  // the order of the lists' lines
    rotates->Load(rotateLines);
    TRowProgramOptions options;
    // Given the same fixed seed as the rows rather than left to vary.
    options.uniqueSeed = kSeed;
    const auto program = TRowProgram::Compile(columns, macros, rotates, options);
    TRowFormatSettings settings;
    settings.sql = c.sql;
    settings.sqlTable = u"t";
    settings.sqlNameQuotes = qBackticks;  // MySQL: backslashes escaped too
    settings.aliasSymbol = true;
    settings.aliasText = u"@";
    // The delimited format ends rows with "\r\n" and uses the alias settings to drop "@hidden"
    // from the first case.
    const TRowFormat delimited(settings, program->ColumnNames(), "\r\n");
    std::vector<size_t> written;
    // JSON Lines writes every column, by index 0 to count - 1.
    for (int i = 0; i < program->ColumnCount(); ++i) written.push_back(static_cast<size_t>(i));
    const TJSONLinesFormat json(program->ColumnNames(), written, "\n", program->ColumnTypes());
    const TRowEncoder& format = c.json ? static_cast<const TRowEncoder&>(json) : delimited;

    // The whole run on one thread: kRows rows from row 1 with the fixed seed; the last argument is
    // the thread count.
    const TRunResult one = RunRows(program, format, kRows, 1, kRows, kSeed, 1);
    ASSERT_EQ(one.error, "");
    // Guards that every row came back before hashing, so a short run fails here rather than as a
    // hash mismatch.
    ASSERT_EQ(one.rows.size(), static_cast<size_t>(kRows));
    const uint64_t hash = Fnv1a(one.rows);
    // On mismatch the new hash is printed in hex, ready to replace expected when drawing changes
    // on purpose.
    EXPECT_EQ(hash, c.expected) << "seeded output changed: 0x" << std::hex << hash;
    EXPECT_EQ(Fnv1a(RunRows(program, format, kRows, 1, kRows, kSeed, 3).rows), hash)
        << "on three threads";
    std::vector<std::string> joined;
    for (int64_t k = 1; k <= 3; ++k) {
      int64_t first = 0, count = 0;
      // PartRange gives the first row and count of part k of 3. Each part runs on 2 threads, and
      // the parts joined in order must hash to the whole run's value.
      PartRange(kRows, k, 3, first, count);
      const TRunResult part = RunRows(program, format, kRows, first, count, kSeed, 2);
      ASSERT_EQ(part.error, "");
      joined.insert(joined.end(), part.rows.begin(), part.rows.end());
    }
    EXPECT_EQ(Fnv1a(joined), hash) << "parts joined";
  }
}
