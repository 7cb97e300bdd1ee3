// qvrn's options in process: argument lists against the inputs of the run they ask for,
// or against the usage error they get.
#include "cli/CommandOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace {

using qvrn::CommandRequest;
using qvrn::MakeInputs;
using qvrn::ParseCommandLine;
using qvrn::UsageError;
using rtl::String;

using Args = std::vector<std::string>;

// Every field of the inputs, one per line, so that a difference names the field.
std::string Describe(const TGenerateInputs& in) {
  // Strings are wrapped in quotes so that an empty value shows as ''. Lists are bracketed and
  // space-separated. Numbers go through int64_t so bools and enums print as integers, for example
  // true as 1. Tests compare these texts instead of the structs, so a failing EXPECT_EQ shows
  // which named line differs.
  const auto text = [](const String& s) { return "'" + rtl::StringToUtf8(s) + "'"; };
  const auto list = [&](const rtl::TStringList& l) {
    std::string r = "[";
    for (int i = 0; i < l.Count(); ++i) r += (i ? " " : "") + text(l.Get(i));
    return r + "]";
  };
  const auto number = [](auto v) { return std::to_string(static_cast<int64_t>(v)); };
  return "Columns " + list(in.Columns) + "\nMacroses " + list(in.MacroTagLines) + "\nRotates " +
         list(in.Rotates) + "\nRotateRegExp " + number(in.RotateAsPatterns) + "\nRows " +
         text(in.Rows) + "\nDelimiter " + text(in.Delimiter) + "\nQuoteValues " +
         number(in.QuoteValues) + "\nQuoteChar " + text(in.QuoteChar) + "\nWriteHeader " +
         number(in.WriteHeader) + "\nUseAliasSymbol " + number(in.UseAliasSymbol) +
         "\nAliasSymbol " + text(in.AliasSymbol) + "\nPredefinedMacroses " +
         number(in.EvaluatePredefinedTags) + "\nMode " + number(in.Mode) + "\nOutputFile " +
         text(in.OutputFile) + "\nOutFileFormat " + number(in.OutFileFormat) + "\nOutFileEndings " +
         number(in.OutFileEndings) + "\nSQLTableName " + text(in.SQLTableName) +
         "\nSQLEscapeNames " + number(in.SQLEscapeNames) + "\nSQLQuotes " + number(in.SQLQuotes) +
         "\nFileRows " + number(in.FileRows) + "\nSQLCreateTable " + number(in.SQLCreateTable) +
         "\nSQLBatchRows " + number(in.SQLBatchRows) + "\nSQLTransaction " +
         number(in.SQLTransaction) + "\nDatabase " + number(in.Database) + "\nDatabaseLocation " +
         text(in.DatabaseLocation) + "\n";
}

// Any UsageError thrown by ParseCommandLine or by MakeInputs reaches the caller unchanged.
TGenerateInputs InputsOf(const Args& args) { return MakeInputs(ParseCommandLine(args).options); }

// The usage error the arguments get, with " (--help)" when it points there; "" for none.
std::string UsageErrorOf(const Args& args) {
  // Only UsageError is caught; any other exception propagates and fails the test. For example,
  // {"--eol", "mac"} yields the message followed by " (--help)", because that error points to
  // help.
  try {
    InputsOf(args);
  } catch (const UsageError& e) {
    return e.message + (e.pointsToHelp ? " (--help)" : "");
  }
  return "";
}

// The arguments are joined with single spaces, only for failure messages; an empty list gives "".
std::string Joined(const Args& args) {
  std::string r;
  for (const std::string& a : args) r += (r.empty() ? "" : " ") + a;
  return r;
}

// Without options: the window's designed defaults, its list page written as delimited text
// to standard output.
TGenerateInputs Defaults() {
  // Only Mode and OutputFile differ from a default-constructed TGenerateInputs. Each case's expect
  // function edits a fresh copy of this.
  TGenerateInputs in;
  in.Mode = gmFile;
  in.OutputFile = u"-";
  return in;
}

TEST(CommandOptions, ArgumentsBecomeTheInputsOfTheRun) {
  // A case lists only the fields its arguments change. The first case, with no arguments and a
  // no-op expect, checks the defaults themselves.
  struct Case {
    Args args;
    std::function<void(TGenerateInputs&)> expect;  // applied to the defaults
  } cases[] = {
      {{}, [](TGenerateInputs&) {}},
      {{"-n", "50", "-c", "id=%%ROW%%", "--column", "name=[a-z]{3}"},
       [](TGenerateInputs& i) {
         // Two column options, one short and one long, become two lines of Columns in the order
         // given.
         i.Rows = u"50";
         i.Columns.SetText(u"id=%%ROW%%\nname=[a-z]{3}");
       }},
      // Anything but a negative whole number is left to the run, which refuses it as the
      // window does.
      {{"-n", "12a"}, [](TGenerateInputs& i) { i.Rows = u"12a"; }},
      {{"-m", "<D>=[0-9]", "-r", "<C>=cities.txt", "--rotate-regexp", "--no-predefined"},
       [](TGenerateInputs& i) {
         i.MacroTagLines.SetText(u"<D>=[0-9]");
         i.Rotates.SetText(u"<C>=cities.txt");
         i.RotateAsPatterns = true;
         i.EvaluatePredefinedTags = false;
       }},
      {{"-d", "^t", "--no-quote", "--no-header", "-o", "rows.tsv"},
       [](TGenerateInputs& i) {
         // The delimiter reaches the inputs exactly as typed: "^t" is expected unchanged, with no
         // translation at parse time.
         i.Delimiter = u"^t";
         i.QuoteValues = false;
         i.WriteHeader = false;
         i.OutputFile = u"rows.tsv";
       }},
      // A quote turns quoting on; --no-quote turns it off wherever it stands.
      {{"-q", "'"},
       [](TGenerateInputs& i) {
         i.QuoteChar = u"'";
         i.QuoteValues = true;
       }},
      {{"--no-quote", "-q", "'"},
       [](TGenerateInputs& i) {
         i.QuoteChar = u"'";
         i.QuoteValues = false;
       }},
      // Of two switches of a pair, the last one wins.
      {{"--no-header", "--header"}, [](TGenerateInputs&) {}},
      {{"--header", "--no-header"}, [](TGenerateInputs& i) { i.WriteHeader = false; }},
      {{"--alias", "#"}, [](TGenerateInputs& i) { i.AliasSymbol = u"#"; }},
      {{"--no-alias"}, [](TGenerateInputs& i) { i.UseAliasSymbol = false; }},
      {{"--jsonl", "--eol", "unix", "-o", "rows.jsonl"},
       [](TGenerateInputs& i) {
         // --jsonl changes only FileRows, so Mode stays gmFile as in the defaults.
         i.FileRows = TFileRows::JSONLines;
         i.OutFileEndings = TLineEnds::Unix;
         i.OutputFile = u"rows.jsonl";
       }},
      {{"--bom", "--eol", "windows"},
       [](TGenerateInputs& i) { i.OutFileFormat = TOutFileFormat::UTF8BOM; }},
      {{"--sql", "dbo.people", "--sql-quotes", "brackets", "--sql-create", "--sql-batch", "500",
        "--sql-transaction"},
       [](TGenerateInputs& i) {
         // --sql switches Mode to gmSQL. A quoting word such as brackets or backticks also turns
         // SQLEscapeNames on.
         i.Mode = gmSQL;
         i.SQLTableName = u"dbo.people";
         i.SQLEscapeNames = true;
         i.SQLQuotes = TSQLQuoting::SquareBrackets;
         i.SQLCreateTable = true;
         i.SQLBatchRows = 500;
         i.SQLTransaction = true;
       }},
      {{"--sql", "t", "--sql-quotes", "backticks"},
       [](TGenerateInputs& i) {
         i.Mode = gmSQL;
         i.SQLTableName = u"t";
         i.SQLEscapeNames = true;
         i.SQLQuotes = TSQLQuoting::Backticks;
       }},
      {{"--sql", "t", "--sql-quotes", "none"},
       [](TGenerateInputs& i) {
         i.Mode = gmSQL;
         i.SQLTableName = u"t";
         // "none" turns escaping off and leaves SQLQuotes at its default value.
         i.SQLEscapeNames = false;
       }},
      // An empty table name reaches the run, which refuses it.
      {{"--sql", ""}, [](TGenerateInputs& i) { i.Mode = gmSQL; }},
      {{"--sql", "t", "--sqlite", "test.db"},
       [](TGenerateInputs& i) {
         i.Mode = gmSQL;
         i.SQLTableName = u"t";
         i.Database = TDatabaseKind::SQLite;
         i.DatabaseLocation = u"test.db";
       }},
      {{"--postgres", "dbname=test", "--sql", "t"},
       [](TGenerateInputs& i) {
         // --postgres given before --sql gives the same result as the reverse order, so the order
         // of these two options does not matter.
         i.Mode = gmSQL;
         i.SQLTableName = u"t";
         i.Database = TDatabaseKind::PostgreSQL;
         i.DatabaseLocation = u"dbname=test";
       }},
  };
  // Each case compares against its own copy of the defaults. A UsageError is recorded with its
  // arguments through ADD_FAILURE instead of ending the loop, so every case still runs.
  for (const Case& c : cases) {
    TGenerateInputs expected = Defaults();
    c.expect(expected);
    try {
      EXPECT_EQ(Describe(InputsOf(c.args)), Describe(expected)) << Joined(c.args);
    } catch (const UsageError& e) {
      ADD_FAILURE() << Joined(c.args) << ": " << e.message;
    }
  }
}

TEST(CommandOptions, ArgumentsNoRunCanTakeAreRefusedWithTheirMessage) {
  // The message is a regular expression that std::regex_match must match against the whole text.
  // That is why parentheses are escaped. A "." in a literal message, such as in a file name,
  // matches any character.
  struct Case {
    Args args;
    std::string message;  // regex; " (--help)" when it points to --help
  } cases[] = {
      // What the parser cannot read points to --help.
      {{"--bogus"}, ".*--bogus.* \\(--help\\)"},
      {{"--sql", "t", "--sql-quotes", "single"}, ".*single.* \\(--help\\)"},
      {{"--eol", "mac"}, ".*mac.* \\(--help\\)"},
      {{"--threads", "0"}, ".*--threads.* \\(--help\\)"},
      {{"--sql-batch", "0"}, ".*--sql-batch.* \\(--help\\)"},
      {{"-n"}, ".*--rows.*required.* \\(--help\\)"},
      // What it reads but no run can take does not.
      {{"-c", "=x"}, "--column expects NAME=VALUE, not '=x'"},
      {{"-m", "tag"}, "--macro expects NAME=VALUE, not 'tag'"},
      {{"-r", "=list.txt"}, "--rotate expects NAME=VALUE, not '=list.txt'"},
      {{"-n", "-5"}, "-n expects a row count from 0 to 9223372036854775807, not '-5'"},
      {{"--seed=-1"}, "--seed expects a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"--seed", "18446744073709551616"},
       "--seed expects a whole number from 0 to 18446744073709551615, not "
       "'18446744073709551616'"},
      {{"--seed", "4x"}, "--seed expects a whole number from 0 to 18446744073709551615, not '4x'"},
      {{"--profile=csv"}, "--profile takes text or json, not 'csv'"},
      {{"--quiet", "--progress"}, "--quiet and --progress contradict each other; use one of them"},
      {{"--set", "people"}, "--set needs -s FILE: stored column sets live in a settings file"},
      {{"--jsonl", "--sql", "t"}, "--jsonl and --sql ask for two outputs; use one of them"},
      {{"--jsonl", "--bom"},
       "--bom cannot go with JSON Lines: they are written without a byte-order mark"},
      {{"--sql", "t", "--sqlite", "a.db", "--postgres", "dbname=x"},
       "--sqlite and --postgres name two databases; use one of them"},
      {{"--profile", "--sql", "t", "--postgres", "dbname=x"},
       "--profile writes a profile of the rows instead of the rows; --postgres would load them: "
       "use one of them"},
      {{"--sqlite", "a.db"}, "--sqlite needs --sql TABLE: the table the rows go into"},
      {{"--sql", "t", "--sqlite", "a.db", "-o", "x.sql"},
       "-o shapes text output; --sqlite loads the rows into the table itself \\(created when "
       "missing, one transaction\\)"},
      {{"--sql", "t", "--postgres", "dbname=x", "--sql-batch", "9"},
       "--sql-batch shapes text output; --postgres loads .*"},
      // A single output is compressed by its name; --compress names a data set folder's.
      {{"--compress", "gz", "-o", "rows.csv"},
       "--compress compresses the files of a data set folder \\(--dataset FILE -o DIR\\); a "
       "single output or an SQL script is compressed when -o ends in .gz or .zst"},
      {{"--dataset", "d.toml", "--sql-script", "-o", "d.sql", "--compress", "zst"},
       "--compress compresses the files of a data set folder .*"},
      {{"--dataset", "d.toml", "--sqlite", "d.db", "--compress", "gz"},
       "--compress compresses the files of a data set folder .*"},
      {{"--dataset", "d.toml", "-o", "d", "--compress", "bz2"}, ".*bz2.* \\(--help\\)"},
  };
  // A run with no error gives "", which none of these patterns match, so a case that is not
  // refused fails here.
  for (const Case& c : cases) {
    const std::string message = UsageErrorOf(c.args);
    EXPECT_TRUE(std::regex_match(message, std::regex(c.message)))
        << Joined(c.args) << ": " << message;
  }
}

TEST(CommandOptions, HelpVersionAndTheOptionsThatAreNoInputs) {
  EXPECT_EQ(ParseCommandLine({"--version"}).request, CommandRequest::Version);
  // --help is still the request when valid options come before it. Its help text must mention each
  // option listed on the next line.
  const qvrn::ParsedCommandLine help = ParseCommandLine({"-n", "3", "--help"});
  EXPECT_EQ(help.request, CommandRequest::Help);
  for (const char* option : {"--settings", "--sql-batch", "--postgres", "--part", "--profile"})
    EXPECT_NE(help.help.find(option), std::string::npos) << option;

  // The seed is kept as text, threads is kept as a number, and the part is kept as text that
  // ParsePart later splits into (2, 4).
  qvrn::Options o = ParseCommandLine({"--seed", "42", "--threads", "3", "--part", "2/4"}).options;
  EXPECT_EQ(o.seed, "42");
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(qvrn::ParsePart(*o.part), std::make_pair(int64_t{2}, int64_t{4}));
  EXPECT_FALSE(o.profile);
  // --profile without a value defaults profileFormat to "text"; --profile=json below sets "json".
  o = ParseCommandLine({"--profile", "--quiet", "--check"}).options;
  EXPECT_TRUE(o.profile && o.quiet && o.check);
  EXPECT_EQ(o.profileFormat, "text");
  o = ParseCommandLine({"--profile=json"}).options;
  EXPECT_TRUE(o.profile);
  EXPECT_EQ(o.profileFormat, "json");
  // The largest 64-bit unsigned value parses exactly, with no overflow at the upper bound.
  EXPECT_EQ(qvrn::ParseSeed("18446744073709551615"), UINT64_MAX);
}

TEST(CommandOptions, PartIsKOfNSlices) {
  // ParsePart returns (K, N). Both ends are inclusive, so 1/1 and N/N are accepted.
  EXPECT_EQ(qvrn::ParsePart("1/1"), std::make_pair(int64_t{1}, int64_t{1}));
  EXPECT_EQ(qvrn::ParsePart("4/4"), std::make_pair(int64_t{4}, int64_t{4}));
  // Each bad string must throw a UsageError that quotes it back, so the empty string gives "not
  // ''". If it does not throw, ADD_FAILURE names the string.
  for (const char* bad : {"0/4", "5/4", "2/0", "-1/4", "2", "2/", "/4", "a/b", ""}) {
    try {
      qvrn::ParsePart(bad);
      ADD_FAILURE() << bad;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, std::string("--part expects K/N with 1 <= K <= N, not '") + bad + "'");
    }
  }
}

TEST(CommandOptions, SettingsFileBringsItsPageAndTheOptionsGoOnTop) {
  test_support::ScratchDir dir;
  const std::string ini = (dir / "my.ini").string();
  test_support::WriteBytes(dir / "my.ini",
                           "Mode=2\r\nSQLTableName=people\r\nRows=7\r\nSQLBatchRows=3\r\n");
  // Mode=2 in the file is expected to come out as gmSQL, and the other keys are carried over as
  // written.
  TGenerateInputs in = InputsOf({"-s", ini});
  EXPECT_EQ(in.Mode, gmSQL);
  EXPECT_EQ(in.SQLTableName, u"people");
  EXPECT_EQ(in.Rows, u"7");
  EXPECT_EQ(in.SQLBatchRows, 3);
  // The file's own output file is never used.
  EXPECT_EQ(in.OutputFile, u"-");
  in = InputsOf({"-s", ini, "--jsonl", "-n", "2"});
  EXPECT_EQ(in.Mode, gmFile);
  EXPECT_EQ(in.FileRows, TFileRows::JSONLines);
  EXPECT_EQ(in.Rows, u"2");
  // A database takes the file's SQL page without --sql.
  in = InputsOf({"-s", ini, "--sqlite", "a.db"});
  EXPECT_EQ(in.Database, TDatabaseKind::SQLite);
  EXPECT_EQ(in.SQLTableName, u"people");

  // The error for an unknown stored set quotes both the set name and the settings file path.
  EXPECT_EQ(UsageErrorOf({"-s", ini, "--set", "nobody"}),
            "no stored column set \"nobody\" in \"" + ini + "\"");
  // A missing settings file is refused with a message that contains the file's name.
  EXPECT_NE(UsageErrorOf({"-s", (dir / "missing.ini").string()}).find("missing.ini"),
            std::string::npos);
}

// Each --sql-quotes word sets both whether names are quoted and the dialect, whatever the
// settings file said: "none" goes back to standard SQL's.
TEST(CommandOptions, SqlQuotesOverASettingsFileSetQuotingAndDialect) {
  test_support::ScratchDir dir;
  const std::string ini = (dir / "my.ini").string();
  // The file turns escaping on and sets SQLQuotes=1, so every word below must override both
  // fields. For example, "none" must give false together with DoubleQuotes.
  test_support::WriteBytes(dir / "my.ini",
                           "Mode=2\r\nSQLTableName=t\r\nSQLEscapeNames=1\r\nSQLQuotes=1\r\n");
  const struct {
    std::string word;
    bool escaped;
    TSQLQuoting quoting;
  } cases[] = {
      {"none", false, TSQLQuoting::DoubleQuotes},
      {"double", true, TSQLQuoting::DoubleQuotes},
      {"backticks", true, TSQLQuoting::Backticks},
      {"brackets", true, TSQLQuoting::SquareBrackets},
  };
  for (const auto& c : cases) {
    const TGenerateInputs in = InputsOf({"-s", ini, "--sql-quotes", c.word});
    EXPECT_EQ(in.SQLEscapeNames, c.escaped) << c.word;
    EXPECT_EQ(in.SQLQuotes, c.quoting) << c.word;
  }
}

}  // namespace
