/*
 * Tests that generator inputs and named column sets survive a save to, and a load from, a settings
 * file of key=value lines. Each test writes the file, reads it back, and compares the values or
 * the exact bytes. The SettingsFile fixture keeps one path in a scratch folder, and its Load and
 * Save helpers go through that path. The tests cover defaults, single values, text that spans
 * several lines, encodings, line ends, special files, links, and huge counts. TwoPrograms checks
 * that two programs saving the same file keep each other's stored column sets.
 */
#include "run/InputsSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"
#include "settings/StoredSettings.h"
#include "support/LookupBudgetList.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

using test_support::ReadBytes;

// Each test gets its own scratch folder. Tests may point file elsewhere before calling the
// helpers, because Name() reads file on every call.
struct SettingsFile : ::testing::Test {
  String Name() { return test_support::PathString(file); }
  // Loads the given bytes over the designed defaults.
  TGenerateInputs Load(const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement. That flushes and closes the
    // file before LoadSettings opens it.
    std::ofstream(file, std::ios::binary) << bytes;
    TGenerateInputs in;
    TStoredSettingsList sets;
    // EXPECT rather than ASSERT, because the helper must return a value. After a failed load the
    // caller still gets inputs holding the defaults.
    EXPECT_TRUE(LoadSettings(Name(), in, sets));
    return in;
  }
  // Returns the exact bytes written, so callers can look for whole lines including their \r\n
  // ends.
  std::string Save(const TGenerateInputs& in) {
    TStoredSettingsList sets;
    SaveSettings(Name(), in, sets);
    return ReadBytes(file);
  }
  test_support::ScratchDir dir;
  // This initializer uses dir. It works only because dir is declared first, and members are built
  // in declaration order.
  fs::path file = dir / "qvrn.ini";
};

// Any change to a default value, key order, spelling or line end in the saved text fails this
// comparison.
TEST_F(SettingsFile, DesignedDefaultsMatchTheReferenceFileByteForByte) {
  EXPECT_EQ(Save(TGenerateInputs()),
            ReadBytes(fs::path(QUORVANE_TEST_DATA) / "settings/defaults.ini"));
}

TEST_F(SettingsFile, EveryInputSurvivesASaveAndALoad) {
  TGenerateInputs in;
  // The value itself holds '=' and the text ends in \r\n, so the multi-line text is split into
  // lines and rebuilt by Text() on the way back.
  in.Columns.SetText(u"id=%%ROW%%\r\nname=[a-z]{3}=x\r\n");
  in.MacroTagLines.SetText(u"<D>=[0-9]\r\n");
  in.Rotates.SetText(u"<C>=/data/cities.txt\r\n");
  in.RotateAsPatterns = true;
  in.Rows = u"25";
  in.Delimiter = u"^t";
  in.QuoteValues = false;
  in.QuoteChar = u"'";
  in.WriteHeader = false;
  in.UseAliasSymbol = false;
  in.AliasSymbol = u"#";
  in.EvaluatePredefinedTags = false;
  in.Mode = gmSQL;
  in.OutputFile = u"/data/out \u00e9.csv";
  in.OutFileFormat = TOutFileFormat::UTF8BOM;
  in.OutFileEndings = TLineEnds::Unix;
  in.SQLTableName = u"dbo.T";
  in.SQLEscapeNames = true;
  in.SQLQuotes = TSQLQuoting::SquareBrackets;
  in.FileRows = TFileRows::JSONLines;
  in.SQLCreateTable = true;
  in.SQLBatchRows = 250;
  in.SQLTransaction = true;
  // The largest 64-bit value is stored as text and must come back character for character.
  in.Seed = u"18446744073709551615";
  // Not saved: a connection string may hold a password.
  in.Database = TDatabaseKind::PostgreSQL;
  // The database kind and location are set but not saved. After loading, Database is back to None,
  // and no byte of the file holds the location's text.
  in.DatabaseLocation = u"password=secret";
  TStoredSettingsList sets;
  // The list takes ownership of the set through unique_ptr. The set is then reached by index 0.
  sets.Add(std::make_unique<TStoredSettings>(u"Set A"));
  sets.GetSettings(0).Settings().SetText(u"x=1\r\ny=2\r\n");
  SaveSettings(Name(), in, sets);

  TGenerateInputs back;
  TStoredSettingsList backSets;
  ASSERT_TRUE(LoadSettings(Name(), back, backSets));
  EXPECT_EQ(back.Columns.Text(), in.Columns.Text());
  EXPECT_EQ(back.MacroTagLines.Text(), in.MacroTagLines.Text());
  EXPECT_EQ(back.Rotates.Text(), in.Rotates.Text());
  EXPECT_EQ(back.RotateAsPatterns, true);
  EXPECT_EQ(back.Rows, u"25");
  EXPECT_EQ(back.Delimiter, u"^t");
  EXPECT_EQ(back.QuoteValues, false);
  EXPECT_EQ(back.QuoteChar, u"'");
  EXPECT_EQ(back.WriteHeader, false);
  EXPECT_EQ(back.UseAliasSymbol, false);
  EXPECT_EQ(back.AliasSymbol, u"#");
  EXPECT_EQ(back.EvaluatePredefinedTags, false);
  EXPECT_EQ(back.Mode, gmSQL);
  EXPECT_EQ(back.OutputFile, in.OutputFile);
  EXPECT_EQ(back.OutFileFormat, TOutFileFormat::UTF8BOM);
  EXPECT_EQ(back.OutFileEndings, TLineEnds::Unix);
  EXPECT_EQ(back.SQLTableName, u"dbo.T");
  EXPECT_EQ(back.SQLEscapeNames, true);
  EXPECT_EQ(back.SQLQuotes, TSQLQuoting::SquareBrackets);
  EXPECT_EQ(back.FileRows, TFileRows::JSONLines);
  EXPECT_TRUE(back.SQLCreateTable);
  EXPECT_EQ(back.SQLBatchRows, 250);
  EXPECT_TRUE(back.SQLTransaction);
  EXPECT_EQ(back.Seed, u"18446744073709551615");
  EXPECT_EQ(back.Database, TDatabaseKind::None);
  EXPECT_EQ(ReadBytes(file).find("secret"), std::string::npos);
  ASSERT_EQ(backSets.Count(), 1);
  EXPECT_EQ(backSets.GetSettings(0).Settings().Text(), u"x=1\r\ny=2\r\n");
}

// Empty values are not written. The blank line in the column text is dropped when numbering, so b
// becomes Columns2 and ColumnsN is 2. Rows is saved as typed, "12abc", but on loading it is not a
// number, so the default 1000 is used.
TEST_F(SettingsFile, EmptyValuesWriteNoLineAndLoadAsTheDefault) {
  TGenerateInputs in;
  in.Columns.SetText(u"a=1\r\n\r\nb=2\r\n");
  in.Delimiter.clear();
  in.QuoteChar.clear();
  in.AliasSymbol.clear();
  in.Rows = u"12abc";
  const std::string bytes = Save(in);
  EXPECT_NE(bytes.find("Columns1=a=1\r\nColumns2=b=2\r\nColumnsN=2\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Rows=12abc\r\n"), std::string::npos);
  // Each key is searched with a line end before it, so only a line that starts with the key
  // counts.
  for (const char* key : {"\r\nDelimiter=", "\r\nQuoteChar=", "\r\nAliasSymbol="})
    EXPECT_EQ(bytes.find(key), std::string::npos) << key;

  TGenerateInputs back = Load(bytes);
  EXPECT_EQ(back.Columns.Text(), u"a=1\r\nb=2\r\n");
  // Each value left out of the file loads as its default: ",", "\"", "@" and "1000".
  EXPECT_EQ(back.Delimiter, u",");
  EXPECT_EQ(back.QuoteChar, u"\"");
  EXPECT_EQ(back.AliasSymbol, u"@");
  EXPECT_EQ(back.Rows, u"1000");
}

TEST_F(SettingsFile, SeedKeyIsOptionalAndKeptAsWritten) {
  TGenerateInputs seeded;
  seeded.Seed = u"42";
  const std::string bytes = Save(seeded);
  EXPECT_NE(bytes.find("\r\nSeed=42\r\n"), std::string::npos);
  // A file written before the key existed, and one whose seed is no number: the window and
  // qvrn refuse the latter when a run would use it, so it is not lost on loading.
  EXPECT_EQ(Load("Rows=5\r\n").Seed, u"");
  // The seed is not checked on loading, so "12x" stays as written.
  EXPECT_EQ(Load("Seed=12x\r\n").Seed, u"12x");
  // Loading over a seed already set: a file without one means the clock.
  std::ofstream(file, std::ios::binary) << "Rows=5\r\n";
  TStoredSettingsList sets;
  // The inputs already hold seed 42. Loading a file with no Seed key empties it rather than
  // keeping 42.
  ASSERT_TRUE(LoadSettings(Name(), seeded, sets));
  EXPECT_EQ(seeded.Seed, u"");
}

// ReadSeedText accepts only plain ASCII decimal digits, leading zeros allowed, up to
// 18446744073709551615. That value plus one, signs, spaces, exponents, hex and non-ASCII digits
// are all refused.
TEST(SeedText, AcceptsExactlyTheWholeNumbersOfSixtyFourBits) {
  struct Case {
    const char16_t* text;
    bool accepted;
    uint64_t seed;
  };
  const Case cases[] = {
      {u"0", true, 0},
      {u"42", true, 42},
      {u"007", true, 7},
      {u"18446744073709551615", true, UINT64_MAX},
      {u"18446744073709551616", false, 0},
      {u"99999999999999999999", false, 0},
      {u"", false, 0},
      {u"-1", false, 0},
      {u"+1", false, 0},
      {u" 1", false, 0},
      {u"1 ", false, 0},
      {u"1e3", false, 0},
      {u"0x10", false, 0},
      {u"\uff11", false, 0},  // a full-width digit
  };
  for (const Case& c : cases) {
    // The sentinel 123 shows that a refused text leaves the output untouched, while an accepted
    // one overwrites it.
    uint64_t seed = 123;
    EXPECT_EQ(ReadSeedText(c.text, seed), c.accepted) << rtl::StringToUtf8(c.text);
    EXPECT_EQ(seed, c.accepted ? c.seed : 123) << rtl::StringToUtf8(c.text);
  }
}

// Each case is a whole file loaded over the defaults, and is checked by its own predicate.
TEST_F(SettingsFile, ReadRules) {
  struct Case {
    const char* what;
    const char* file;
    std::function<bool(const TGenerateInputs&)> check;
  } cases[] = {
      {"leading zeros", "Rows=0012\r\n", [](auto& in) { return in.Rows == u"12"; }},
      {"absent rows", "X=1\r\n", [](auto& in) { return in.Rows == u"1000"; }},
      {"key case ignored", "rows=50\r\n", [](auto& in) { return in.Rows == u"50"; }},
      {"later duplicate wins", "Rows=5\r\nA=1\r\nRows=7\r\n",
       [](auto& in) { return in.Rows == u"7"; }},
      {"mode 3", "Mode=3\r\n", [](auto& in) { return in.Mode == gmList; }},
      {"mode -2", "Mode=-2\r\n", [](auto& in) { return in.Mode == gmList; }},
      {"mode 1", "Mode=1\r\n", [](auto& in) { return in.Mode == gmFile; }},
      {"no ColumnsN empties the memo", "Columns1=a=1\r\n",
       [](auto& in) { return in.Columns.Count() == 0; }},
      {"a gap in the numbers", "Columns1=a=1\r\nColumns3=c=3\r\nColumnsN=3\r\n",
       [](auto& in) { return in.Columns.Text() == u"a=1\r\nc=3\r\n"; }},
      {"numbered lines in any order", "Columns2=b\r\nColumnsN=2\r\nColumns1=a\r\n",
       [](auto& in) { return in.Columns.Text() == u"a\r\nb\r\n"; }},
      {"flag other than 1 clears", "UseAliasSymbol=yes\r\n",
       [](auto& in) { return !in.UseAliasSymbol; }},
      {"absent flag keeps the default", "X=1\r\n", [](auto& in) { return in.UseAliasSymbol; }},
      {"format compared with case", "OutFileFormat=utf8bom\r\n",
       [](auto& in) { return in.OutFileFormat == TOutFileFormat::UTF8; }},
      {"unix endings", "OutFileEndings=Unix\r\n",
       [](auto& in) { return in.OutFileEndings == TLineEnds::Unix; }},
      {"SQL quotes out of range keep the item", "SQLQuotes=5\r\n",
       [](auto& in) { return in.SQLQuotes == TSQLQuoting::DoubleQuotes; }},
      {"SQL quotes 2", "SQLQuotes=2\r\n",
       [](auto& in) { return in.SQLQuotes == TSQLQuoting::SquareBrackets; }},
      {"a file from before the output choices", "Mode=2\r\nSQLTableName=t\r\n",
       [](auto& in) {
         // Keys absent from an older file leave these fields at their defaults: Delimited rows, no
         // create table, one row per statement and no transaction.
         return in.FileRows == TFileRows::Delimited && !in.SQLCreateTable && in.SQLBatchRows == 1 &&
                !in.SQLTransaction;
       }},
      {"JSON Lines compared with case", "OutFileRows=jsonlines\r\n",
       [](auto& in) { return in.FileRows == TFileRows::Delimited; }},
      {"rows per statement not a positive number", "SQLBatchRows=0\r\n",
       [](auto& in) { return in.SQLBatchRows == 1; }},
      {"rows per statement past 32 bits", "SQLBatchRows=5000000000\r\n",
       [](auto& in) { return in.SQLBatchRows == 5000000000; }},
      {"value holding =", "Delimiter==\r\nSQLTableName=a=b\r\n",
       [](auto& in) { return in.Delimiter == u"=" && in.SQLTableName == u"a=b"; }},
  };
  // The case's description is printed on failure, so the failing rule is named.
  for (const Case& c : cases) EXPECT_TRUE(c.check(Load(c.file))) << c.what;
}

// The numbers and words files have always stored for the window's choices, both ways.
TEST_F(SettingsFile, ChoicesKeepTheirStoredValues) {
  // Each choice is checked both ways. Saving writes exactly the given line, and loading that line
  // alone gives the choice back. For example, gmList is stored as Mode=0, and "SQLQuotes=1" loads
  // as Backticks.
  struct Case {
    const char* line;
    std::function<void(TGenerateInputs&)> set;
    std::function<bool(const TGenerateInputs&)> check;
  } cases[] = {
      {"Mode=0", [](auto& in) { in.Mode = gmList; }, [](auto& in) { return in.Mode == gmList; }},
      {"Mode=1", [](auto& in) { in.Mode = gmFile; }, [](auto& in) { return in.Mode == gmFile; }},
      {"Mode=2", [](auto& in) { in.Mode = gmSQL; }, [](auto& in) { return in.Mode == gmSQL; }},
      {"SQLQuotes=0", [](auto& in) { in.SQLQuotes = TSQLQuoting::DoubleQuotes; },
       [](auto& in) { return in.SQLQuotes == TSQLQuoting::DoubleQuotes; }},
      {"SQLQuotes=1", [](auto& in) { in.SQLQuotes = TSQLQuoting::Backticks; },
       [](auto& in) { return in.SQLQuotes == TSQLQuoting::Backticks; }},
      {"SQLQuotes=2", [](auto& in) { in.SQLQuotes = TSQLQuoting::SquareBrackets; },
       [](auto& in) { return in.SQLQuotes == TSQLQuoting::SquareBrackets; }},
      {"OutFileFormat=UTF8", [](auto& in) { in.OutFileFormat = TOutFileFormat::UTF8; },
       [](auto& in) { return in.OutFileFormat == TOutFileFormat::UTF8; }},
      {"OutFileFormat=UTF8BOM", [](auto& in) { in.OutFileFormat = TOutFileFormat::UTF8BOM; },
       [](auto& in) { return in.OutFileFormat == TOutFileFormat::UTF8BOM; }},
      {"OutFileEndings=Windows", [](auto& in) { in.OutFileEndings = TLineEnds::Windows; },
       [](auto& in) { return in.OutFileEndings == TLineEnds::Windows; }},
      {"OutFileEndings=Unix", [](auto& in) { in.OutFileEndings = TLineEnds::Unix; },
       [](auto& in) { return in.OutFileEndings == TLineEnds::Unix; }},
  };
  for (const Case& c : cases) {
    TGenerateInputs in;
    c.set(in);
    // Line ends on both sides make the search match only a whole line, not a longer value with the
    // same start.
    EXPECT_NE(Save(in).find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << c.line;
    EXPECT_TRUE(c.check(Load(std::string(c.line) + "\r\n"))) << c.line;
  }
}

// The same two values are written as UTF-8 with and without a byte-order mark, UTF-16 of either
// byte order, and Windows-1252, each with CRLF, LF and CR ends. Every form must yield the same
// delimiter, and column text rebuilt with \r\n.
TEST_F(SettingsFile, LoadsEveryEncodingAndLineEnd) {
  // "Delimiter=é€" and a column line, in each encoding, with each kind of line end.
  const String delimiter = u"\u00e9\u20ac";
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    const String text = u"ColumnsN=1" + rtl::S(eol) + u"Columns1=c=[0-9]" + rtl::S(eol) +
                        u"Delimiter=" + delimiter + rtl::S(eol);
    const std::string utf8 = rtl::StringToUtf8(text);
    // In Windows-1252, 0xE9 is é and 0x80 is €, so these bytes must decode to the same delimiter
    // as the Unicode text.
    const std::string win1252 =
        "ColumnsN=1" + std::string(eol) + "Columns1=c=[0-9]" + eol + "Delimiter=\xE9\x80" + eol;
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8", utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 LE with mark", test_support::Utf16FileBytes(text, false)},
        {"UTF-16 BE with mark", test_support::Utf16FileBytes(text, true)},
        {"Windows-1252", win1252},
    };
    for (const auto& [what, bytes] : files) {
      TGenerateInputs in = Load(bytes);
      EXPECT_EQ(in.Delimiter, delimiter) << what << " eol " << int(eol[1]);
      EXPECT_EQ(in.Columns.Text(), u"c=[0-9]\r\n") << what << " eol " << int(eol[1]);
    }
  }
}

// A FIFO cannot seek and delivers data in pieces. The 300 column lines plus Rows make the input
// long, so loading must keep reading to the real end rather than stop at the first short read.
TEST_F(SettingsFile, LoadsFromAFifo) {
  file = dir / "qvrn.fifo";
  // The FIFO replaces the fixture's file path, and mkfifo must succeed or the rest is meaningless.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::string bytes = "ColumnsN=300\r\n";
  for (int i = 1; i <= 300; ++i)
    bytes += "Columns" + std::to_string(i) + "=c" + std::to_string(i) + "=[0-9]{" +
             std::to_string(i) + "}\r\n";
  bytes += "Rows=42\r\n";
  // The writer feeds the bytes into the FIFO while LoadSettings reads them from the other end.
  test_support::SlowWriter writer(file, bytes);
  TGenerateInputs in;
  TStoredSettingsList sets;
  ASSERT_TRUE(LoadSettings(Name(), in, sets));
  EXPECT_EQ(in.Rows, u"42");
  ASSERT_EQ(in.Columns.Count(), 300);
  // Index 299 is the 300th line, so this checks that the last numbered line arrived whole.
  EXPECT_EQ(in.Columns[299], u"c300=[0-9]{300}");
}

// The counts run to two billion, yet the result holds only the lines whose keys exist, in number
// order. Columns1 comes before Columns1999999999. RotatesN, written with leading zeros, still
// covers Rotates7. MacrosesN has no lines at all. Stored set 7 keeps its name and its single line.
TEST(SettingsList, HugeCountsCostNoMoreThanTheKeysThatExist) {
  const char* text =
      "ColumnsN=2000000000\r\nColumns1=a=1\r\nColumns1999999999=b=2\r\n"
      "MacrosesN=2147483647\r\nRotatesN=0021396036\r\nRotates7=<R>=r.txt\r\n"
      "StoredColumnsN=2000000000\r\nStoredColumns7.Name=s\r\n"
      "StoredColumns7.Count=2000000000\r\nStoredColumns7.Column1900000000=q=1\r\n";
  // The list is built with a budget of 1000, far below the counts in the text.
  test_support::LookupBudgetList lst(1000);
  lst.SetText(rtl::S(text));
  TGenerateInputs in;
  TStoredSettingsList sets;
  LoadSettingsFromList(lst, in, sets);
  EXPECT_EQ(in.Columns.Text(), u"a=1\r\nb=2\r\n");
  EXPECT_EQ(in.MacroTagLines.Count(), 0);
  EXPECT_EQ(in.Rotates.Text(), u"<R>=r.txt\r\n");
  ASSERT_EQ(sets.Count(), 1);
  EXPECT_EQ(sets.GetSettings(0).Name(), u"s");
  EXPECT_EQ(sets.GetSettings(0).Settings().Text(), u"q=1\r\n");
}

TEST_F(SettingsFile, MissingFileChangesNothing) {
  TGenerateInputs in;
  in.Rows = u"77";
  TStoredSettingsList sets;
  // A missing file makes LoadSettings return false, and Rows keeps the 77 set before the call.
  EXPECT_FALSE(LoadSettings(Name(), in, sets));
  EXPECT_EQ(in.Rows, u"77");
}

// Old keys in an existing file are not carried over. The folder must hold exactly one entry
// afterwards, so no extra file is left beside the settings file.
TEST_F(SettingsFile, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  std::ofstream(file, std::ios::binary) << "Old=1\r\nRows=3\r\n";
  Save(TGenerateInputs());
  EXPECT_EQ(ReadBytes(file).find("Old=1"), std::string::npos);
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// Saving through a symbolic link keeps the link in place and rewrites its target with the target's
// 0600 mode. It leaves one entry in each folder. A link whose target is absent gets that target
// made.
TEST_F(SettingsFile, SaveWritesThroughALinkAndKeepsTheFilesMode) {
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "config");
  std::ofstream(dir / "real" / "qvrn.ini", std::ios::binary) << "Old=1\r\n";
  ::chmod((dir / "real" / "qvrn.ini").c_str(), 0600);
  fs::create_symlink("../real/qvrn.ini", dir / "config" / "qvrn.ini");
  file = dir / "config" / "qvrn.ini";
  TGenerateInputs in;
  in.Rows = u"77";
  Save(in);

  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), "../real/qvrn.ini");
  const std::string saved = ReadBytes(dir / "real" / "qvrn.ini");
  EXPECT_NE(saved.find("Rows=77\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("Old=1"), std::string::npos);
  EXPECT_EQ(fs::status(dir / "real" / "qvrn.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  for (const char* folder : {"real", "config"}) {
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir / folder)) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 1) << folder;
  }

  // A link to a file that does not exist yet makes that file.
  fs::create_symlink("../real/new.ini", dir / "config" / "new.ini");
  file = dir / "config" / "new.ini";
  Save(in);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(ReadBytes(dir / "real" / "new.ini").find("Rows=77\r\n"), std::string::npos);
}

// Saving into a folder that does not exist throws rtl::EFileError, and its message holds the
// file's path.
TEST_F(SettingsFile, SaveIntoAMissingFolderRaisesAnErrorNamingTheFile) {
  file = dir / "nope" / "qvrn.ini";
  TStoredSettingsList sets;
  try {
    SaveSettings(Name(), TGenerateInputs(), sets);
    FAIL() << "no error";
  } catch (const rtl::EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("nope/qvrn.ini"), std::string::npos) << e.what();
  }
}

// Two programs on one settings file: each loads it, changes its stored column sets, and
// saves, A first. An action is "+Name=line" (save a set of that line), "-Name" (delete it).
struct TwoPrograms : SettingsFile {
  // One program's state: its inputs and the stored column sets it loaded or changed.
  struct Program {
    TGenerateInputs in;
    TStoredSettingsList sets;
  };
  static void Act(Program& p, const std::vector<std::string>& actions) {
    for (const std::string& a : actions) {
      // The first character picks the action, and the rest is the name, or the name, '=' and the
      // line.
      const String text = rtl::Utf8ToString(a.substr(1));
      if (a[0] == '-') {
        // Delete is given IndexOfName's result directly. The cases delete only names that exist at
        // that point.
        p.sets.Delete(p.sets.IndexOfName(text));
        continue;
      }
      // The name ends at the first '=', and the rest is the set's line. For example, "+X=x=1"
      // gives name X and line x=1.
      const size_t eq = text.find(u'=');
      const String name = text.substr(0, eq);
      TStoredSettings* set = p.sets.GetSettingsByName(name);
      // Add returns the new set's index, which GetSettings turns back into the set.
      if (!set) set = &p.sets.GetSettings(p.sets.Add(std::make_unique<TStoredSettings>(name)));
      // As the window saves the memo: every line, empty ones included.
      set->Settings().SetText(text.substr(eq + 1) + u"\r\n\r\n");
    }
  }
  // The sets in the file, "Name:line" each, in the file's order.
  std::vector<std::string> SetsInFile() {
    // Loads into fresh objects, so the result reflects only what the file holds.
    TGenerateInputs in;
    TStoredSettingsList sets;
    EXPECT_TRUE(LoadSettings(Name(), in, sets));
    return Described(sets);
  }
  // Gives "Name:" followed by the set's non-empty lines joined together. For example, a set X with
  // lines "x=1" and "" gives "X:x=1".
  static std::vector<std::string> Described(const TStoredSettingsList& sets) {
    std::vector<std::string> out;
    for (int i = 0; i < sets.Count(); ++i) {
      std::string d = rtl::StringToUtf8(sets.GetSettings(i).Name()) + ":";
      const rtl::TStringList& lines = sets.GetSettings(i).Settings();
      for (int j = 0; j < lines.Count(); ++j)
        if (!lines[j].empty()) d += rtl::StringToUtf8(lines[j]);
      out.push_back(d);
    }
    return out;
  }
};

// Both programs load the same file, then A saves, then B saves. The expectations show B's save
// merging with the file. Sets that only A changed or deleted stay that way. Sets both changed, or
// one name added by both, take B's version. "X" and "x" count as one name. B's delete beats A's
// change.
TEST_F(TwoPrograms, SetsStoredByTheOtherProgramAreKept) {
  struct Case {
    const char* what;
    std::vector<std::string> first, a, b, expected;
  } cases[] = {
      {"a set saved by A survives B's save", {}, {"+X=x=1"}, {}, {"X:x=1"}},
      {"a set changed by A survives", {"+X=x=1"}, {"+X=x=2"}, {}, {"X:x=2"}},
      {"a set deleted by A stays deleted", {"+X=x=1", "+Y=y=1"}, {"-X"}, {}, {"Y:y=1"}},
      {"both add sets: each kept, the file's first",
       {},
       {"+X=x=1"},
       {"+Y=y=1"},
       {"X:x=1", "Y:y=1"}},
      {"a set changed by both: the last save wins", {"+X=x=1"}, {"+X=x=2"}, {"+X=x=3"}, {"X:x=3"}},
      {"one name added by both: the last save wins", {}, {"+X=x=1"}, {"+x=x=2"}, {"x:x=2"}},
      {"deleted by B, changed by A: B's delete stands", {"+X=x=1"}, {"+X=x=2"}, {"-X"}, {}},
      {"deleted by A, changed by B: B's change is kept", {"+X=x=1"}, {"-X"}, {"+X=x=2"}, {"X:x=2"}},
      {"unchanged sets keep their order",
       {"+X=x=1", "+Y=y=1", "+Z=z=1"},
       {"+Y=y=2"},
       {},
       {"X:x=1", "Y:y=2", "Z:z=1"}},
  };
  for (const Case& c : cases) {
    // Removing the file first keeps one case from seeing sets left by the one before.
    fs::remove(file);
    {
      Program start;
      Act(start, c.first);
      SaveSettings(Name(), start.in, start.sets);
    }
    Program a, b;
    ASSERT_TRUE(LoadSettings(Name(), a.in, a.sets));
    ASSERT_TRUE(LoadSettings(Name(), b.in, b.sets));
    Act(a, c.a);
    Act(b, c.b);
    SaveSettings(Name(), a.in, a.sets);
    // Only B's Rows changes, so the file showing Rows=42 proves B's inputs, not A's, were written
    // by the last save.
    b.in.Rows = u"42";
    SaveSettings(Name(), b.in, b.sets);
    EXPECT_EQ(SetsInFile(), c.expected) << c.what;
    // B holds what it wrote, and its inputs are its own.
    EXPECT_EQ(Described(b.sets), c.expected) << c.what;
    EXPECT_NE(ReadBytes(file).find("\r\nRows=42\r\n"), std::string::npos) << c.what;
    // A later save of A changes nothing of B's sets that A did not change again.
    SaveSettings(Name(), a.in, a.sets);
    EXPECT_EQ(SetsInFile(), c.expected) << c.what;
  }
}

// The file is removed between A's load and A's save. The save must still write the set A loaded.
TEST_F(TwoPrograms, AFileRemovedMeanwhileLosesNoSet) {
  Program start;
  Act(start, {"+X=x=1"});
  SaveSettings(Name(), start.in, start.sets);
  Program a;
  ASSERT_TRUE(LoadSettings(Name(), a.in, a.sets));
  fs::remove(file);
  SaveSettings(Name(), a.in, a.sets);
  EXPECT_EQ(SetsInFile(), std::vector<std::string>{"X:x=1"});
}

}  // namespace
