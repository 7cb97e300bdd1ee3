/*
 * Turns the qvrn command line into options, and the options into run inputs. ParseCommandLine
 * defines every option through DefineOptions, parses, and refuses combinations that no single
 * option's own check can see. MakeInputs starts from a settings file when one is named and lays
 * the command-line options over it. MakeDataSetTarget checks the options against a data set run
 * and describes where its tables go. Refusals are thrown as UsageError with their message, and
 * OptionNames rebuilds the same definitions on a throwaway app only to list the option spellings.
 */
#include "cli/CommandOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include "run/InputsSettings.h"
#include "run/OutputChoices.h"
#include "settings/StoredSettings.h"

namespace qvrn {

using rtl::String;

namespace {

// Command-line text arrives as UTF-8 std::string; every value stored into the inputs passes
// through this conversion to rtl::String.
String U16(const std::string& s) { return rtl::Utf8ToString(s); }

// Sets a list from repeated NAME=VALUE options: each item is stored whole, name and value
// together, in the order given.
void ApplyList(const std::vector<std::string>& items, const char* option,
               rtl::TStringList& target) {
  // With no such option on the command line, the list keeps what the settings file gave it instead
  // of being emptied.
  if (items.empty()) return;
  // Any given item replaces the file's list entirely, so -c id=1 after -s leaves one column, not
  // the file's columns plus one.
  target.Clear();
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    // Only the first '=' matters: 'a=b=c' passes with the name 'a', while 'abc' (no '=') and '=x'
    // (empty name) are refused.
    if (eq == std::string::npos || eq == 0)
      throw UsageError{std::string(option) + " expects NAME=VALUE, not '" + item + "'"};
    target.Add(U16(item));
  }
}

// The value of a choice named on the command line; a word the table does not hold (which
// the option's own check refuses first) is a usage error.
template <typename V, size_t N>
V ChoiceOfOption(const TChoice<V> (&table)[N], std::string_view option, const std::string& word) {
  // ChoiceOfWord returns null for a word the table lacks; the message then lists every word the
  // table holds, joined by ', '.
  const TChoice<V>* c = ChoiceOfWord(table, word);
  if (c == nullptr)
    throw UsageError{
        std::string(option) + " takes " + JoinedWords(table, ", ") + ", not '" + word + "'", true};
  return c->value;
}

}  // namespace

// Accepts only the decimal digits of a value that fits in 64 bits: from_chars takes no '+', '-' or
// spaces, '42x' stops before the end, and '18446744073709551616' reports result_out_of_range, so
// each of these is refused.
uint64_t ParseSeed(const std::string& text) {
  uint64_t seed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seed);
  if (text.empty() || error != std::errc() || stop != end)
    throw UsageError{"--seed expects a whole number from 0 to 18446744073709551615, not '" + text +
                     "'"};
  return seed;
}

// Splits at the first '/', so '2/4' gives part 2 of 4; '0/4', '5/4', '2/0' and '2' (no slash) are
// refused, and a returned pair always has 1 <= K <= N.
std::pair<int64_t, int64_t> ParsePart(const std::string& text) {
  const size_t slash = text.find('/');
  int64_t k = 0, n = 0;
  if (slash == std::string::npos || !rtl::TryStrToInt64(U16(text.substr(0, slash)), k) ||
      !rtl::TryStrToInt64(U16(text.substr(slash + 1)), n) || n < 1 || k < 1 || k > n)
    throw UsageError{"--part expects K/N with 1 <= K <= N, not '" + text + "'"};
  return {k, n};
}

namespace {

// The options that shape text output, which a database does not take.
void RefuseTextOptions(const Options& o, const char* database) {
  // Each text-shaping option is checked by name; the first one given stops the checks with its own
  // message.
  const auto refuse = [&](bool given, const std::string& option) {
    if (given)
      throw UsageError{
          option + " shapes text output; " + database +
          " loads the rows into the table itself (created when missing, one transaction)"};
  };
  refuse(o.output.has_value(), "-o");
  // Switches are refused only when on: the negative form of --jsonl or --bom leaves
  // value_or(false) false and may go with a database, while -o and --sql-batch are refused
  // whenever given.
  refuse(o.jsonl.value_or(false), "--jsonl");
  refuse(o.bom.value_or(false), "--bom");
  refuse(o.sqlBatch.has_value(), "--sql-batch");
  refuse(o.sqlCreate.value_or(false), "--sql-create");
  refuse(o.sqlTransaction.value_or(false), "--sql-transaction");
}

// The options that shape delimited text and any file: delimiter, quoting, header, byte-order
// mark and line ends.
void ApplyFileOptions(const Options& o, TGenerateInputs& in) {
  // Only options actually given change the inputs; the rest keep the settings file's values or the
  // defaults.
  if (o.delimiter) in.Delimiter = U16(*o.delimiter);
  // A quote character turns quoting on; --no-quote, applied just after, turns it off again
  // whatever their order on the command line.
  if (o.quote) {
    in.QuoteChar = U16(*o.quote);
    in.QuoteValues = true;
  }
  if (o.quoted) in.QuoteValues = *o.quoted;
  if (o.header) in.WriteHeader = *o.header;
  // The byte-order-mark switch gives true and picks UTF8BOM, its opposite gives false and picks
  // plain UTF8; the later of the pair on the command line decides.
  if (o.bom) in.OutFileFormat = *o.bom ? TOutFileFormat::UTF8BOM : TOutFileFormat::UTF8;
  // The word already passed the IsMember check at parse time, so the lookup in the same table
  // finds it.
  if (o.eol) in.OutFileEndings = ChoiceOfOption(kLineEndChoices, kLineEndsOption, *o.eol);
}

// The options that shape SQL text: name quoting, rows per statement, a transaction.
void ApplySQLTextOptions(const Options& o, TGenerateInputs& in) {
  // One word sets two fields together: whether names are escaped and which quoting style is used.
  if (o.sqlQuotes) {
    const TSQLNameQuoting quoting =
        ChoiceOfOption(kSQLNameQuotingChoices, kSQLQuotesOption, *o.sqlQuotes);
    in.SQLEscapeNames = quoting.escaped;
    in.SQLQuotes = quoting.quoting;
  }
  // The range check in DefineOptions already keeps the batch at 1 row or more.
  if (o.sqlBatch) in.SQLBatchRows = *o.sqlBatch;
  if (o.sqlTransaction) in.SQLTransaction = *o.sqlTransaction;
}

}  // namespace

// Builds the inputs of a single-table run; the order of the steps matters, because each one
// overwrites what the settings file or an earlier step set.
TGenerateInputs MakeInputs(const Options& o) {
  TGenerateInputs in;
  TStoredSettingsList stored;
  // An empty name means no -s: the run starts from the TGenerateInputs defaults and an empty list
  // of stored sets.
  if (!o.settingsFile.empty()) {
    // A false return from LoadSettings becomes a file error naming the file, not a usage error.
    if (!LoadSettings(U16(o.settingsFile), in, stored))
      throw rtl::EFileError(
          U16("Cannot open settings file \"" + o.settingsFile + "\". No such file or directory"));
  }
  // The file's seed seeds the run unless --seed gives one; one that is no seed is refused
  // as the window refuses it.
  if (uint64_t seed = 0; !o.seed && !in.Seed.empty() && !ReadSeedText(in.Seed, seed))
    throw UsageError{"the settings file \"" + o.settingsFile +
                     "\" keeps Seed=" + rtl::StringToUtf8(in.Seed) +
                     ", which is no whole number from 0 to 18446744073709551615"};
  // A stored set replaces only the columns; the file's macros, rotates and options stay as loaded.
  if (o.set) {
    if (o.settingsFile.empty())
      throw UsageError{"--set needs -s FILE: stored column sets live in a settings file"};
    if (!o.columns.empty())
      throw UsageError{"--set and --column both give the columns; use one of them"};
    // GetSettingsByName returns null when no set matches the name, which becomes a usage error
    // naming both the set and the file.
    const TStoredSettings* set = stored.GetSettingsByName(U16(*o.set));
    if (set == nullptr)
      throw UsageError{"no stored column set \"" + *o.set + "\" in \"" + o.settingsFile + "\""};
    in.Columns.Assign(set->Settings());
  }
  // What the window would run from its page: the list page's lines are delimited text
  // here; the file page and the SQL page as they are. Its output file is not used.
  if (in.Mode == gmList) in.FileRows = TFileRows::Delimited;
  if (in.Mode != gmSQL) in.Mode = gmFile;
  // No -o means '-', standard output; the settings file's own output file is overwritten here and
  // never used.
  in.OutputFile = U16(o.output.value_or("-"));
  // The lists come after --set, so each one given replaces what the file or the stored set put
  // there; --column together with --set was refused above.
  ApplyList(o.columns, "--column", in.Columns);
  ApplyList(o.macros, "--macro", in.MacroTagLines);
  ApplyList(o.rotates, "--rotate", in.Rotates);
  if (o.rows) {
    // Anything but an integer is refused by the run itself, as the window refuses it.
    int64_t rows = 0;
    // Only a parsed negative count such as '-5' is refused here; '0' is allowed, and text that
    // does not parse is stored for the run to refuse.
    if (rtl::TryStrToInt64(U16(*o.rows), rows) && rows < 0)
      throw UsageError{"-n expects a row count from 0 to 9223372036854775807, not '" + *o.rows +
                       "'"};
    in.Rows = U16(*o.rows);
  }
  // File options apply whatever the mode, and only those given change anything.
  ApplyFileOptions(o, in);
  // --alias SYMBOL both sets the symbol and turns its use on; --no-alias, read just after, can
  // turn the use off again while keeping the symbol.
  if (o.alias) {
    in.AliasSymbol = U16(*o.alias);
    in.UseAliasSymbol = true;
  }
  if (o.useAlias) in.UseAliasSymbol = *o.useAlias;
  // Each of these switches is an optional: unset keeps the file's value, and a given switch writes
  // true or false.
  if (o.rotateAsPatterns) in.RotateAsPatterns = *o.rotateAsPatterns;
  if (o.predefined) in.EvaluatePredefinedTags = *o.predefined;
  // A true --jsonl forces file mode even when the settings file was on the SQL page; the negative
  // switch only picks delimited rows and leaves the mode alone.
  if (o.jsonl) {
    // Checked before --sql sets gmSQL below, so JSON Lines and a table name are refused together
    // rather than one overriding the other.
    if (*o.jsonl && o.sqlTable)
      throw UsageError{"--jsonl and --sql ask for two outputs; use one of them"};
    in.FileRows = *o.jsonl ? TFileRows::JSONLines : TFileRows::Delimited;
    if (*o.jsonl) in.Mode = gmFile;
  }
  // The byte-order mark may come from the file or from --bom; the message names --bom when o.bom
  // is set, which can only be the positive switch here, since the negative one leaves UTF8.
  if (in.Mode == gmFile && in.FileRows == TFileRows::JSONLines &&
      in.OutFileFormat == TOutFileFormat::UTF8BOM)
    throw UsageError{
        o.bom ? "--bom cannot go with JSON Lines: they are written without a byte-order mark"
              : "JSON Lines are written without a byte-order mark, which the settings "
                "file asks for; add --no-bom"};
  // --sql TABLE wins over any mode chosen so far, a file page from the settings file included.
  if (o.sqlTable) {
    in.Mode = gmSQL;
    in.SQLTableName = U16(*o.sqlTable);
  }
  // SQL text options apply even without --sql, so they also shape a settings file whose page was
  // SQL.
  ApplySQLTextOptions(o, in);
  if (o.sqlCreate) in.SQLCreateTable = *o.sqlCreate;
  // Both database options are refused before either is used: one run loads into one place.
  if (o.sqlite && o.postgres)
    throw UsageError{"--sqlite and --postgres name two databases; use one of them"};
  // A profile replaces writing rows, so loading them cannot go with it; the message names
  // whichever database option was given, --sqlite first.
  if (o.profile && (o.sqlite || o.postgres))
    throw UsageError{std::string("--profile writes a profile of the rows instead of the rows; ") +
                     (o.sqlite ? "--sqlite" : "--postgres") + " would load them: use one of them"};
  if (o.sqlite || o.postgres) {
    const char* option = o.sqlite ? "--sqlite" : "--postgres";
    // Text-shaping options are refused first; the table may come from --sql or from a settings
    // file already in SQL mode.
    RefuseTextOptions(o, option);
    if (!o.sqlTable && in.Mode != gmSQL)
      throw UsageError{std::string(option) + " needs --sql TABLE: the table the rows go into"};
    // A database load always runs in SQL mode; the location is the SQLite file or the connection
    // string exactly as typed.
    in.Mode = gmSQL;
    in.Database = o.sqlite ? TDatabaseKind::SQLite : TDatabaseKind::PostgreSQL;
    in.DatabaseLocation = U16(o.sqlite ? *o.sqlite : *o.postgres);
  }
  return in;
}

// Checks the options against a data set run and picks one of three targets, tried in this order:
// one SQL script, a database, or a folder with a file per table. The local TGenerateInputs only
// feeds the output description and is not returned.
TDataSetTarget MakeDataSetTarget(const Options& o) {
  const auto refuse = [](bool given, const std::string& option, const char* why) {
    if (given) throw UsageError{option + " cannot go with --dataset: " + why};
  };
  constexpr char kColumns[] = "the data set file gives the tables, their columns and tags";
  // -s and --set are refused under the one name -s: the data set file owns tables, columns and
  // tags, so nothing that defines them on the command line may be given.
  refuse(!o.settingsFile.empty() || o.set.has_value(), "-s", kColumns);
  refuse(!o.columns.empty(), "--column", kColumns);
  refuse(!o.macros.empty(), "--macro", kColumns);
  refuse(!o.rotates.empty(), "--rotate", kColumns);
  refuse(o.rotateAsPatterns.has_value(), "--rotate-regexp", kColumns);
  refuse(o.rows.has_value(), "-n", "the data set file gives each table's rows");
  refuse(o.alias.has_value() || o.useAlias.has_value(), "--alias",
         "a column whose name starts with @ is made but not written, as in a single table");
  refuse(o.predefined.has_value(), "--predefined", "tags are always evaluated in a data set");
  refuse(o.sqlTable.has_value(), "--sql", "each table keeps its own name");
  // SQL text options are refused only when no script is asked for; with --sql-script they shape
  // the script.
  if (!o.sqlScript)
    refuse(o.sqlQuotes.has_value() || o.sqlCreate.has_value() || o.sqlBatch.has_value() ||
               o.sqlTransaction.has_value(),
           "an --sql option", "it shapes SQL text, which a data set writes with --sql-script");
  refuse(o.profile, "--profile", "a profile is made of one table");
  if (o.sqlite && o.postgres)
    throw UsageError{"--sqlite and --postgres name two databases; use one of them"};

  TDataSetTarget target;
  // The options shape the output as they shape a single table's; each table's run then
  // takes its name and file from the data set.
  TGenerateInputs in;
  if (o.sqlScript) {
    // A script is its own text output, so a database, JSON Lines or any delimited-text option asks
    // for a second, different output and is refused.
    if (o.sqlite || o.postgres)
      throw UsageError{std::string("--sql-script and ") + (o.sqlite ? "--sqlite" : "--postgres") +
                       " ask for two outputs; use one of them"};
    if (o.jsonl.value_or(false))
      throw UsageError{"--sql-script and --jsonl ask for two outputs; use one of them"};
    if (o.delimiter || o.quote || o.quoted || o.header)
      throw UsageError{
          "-d, -q, --no-quote and --header shape delimited text; --sql-script "
          "writes SQL"};
    // Only an explicit --no-sql-create is refused; --sql-create itself passes, since each table of
    // the script starts with its CREATE TABLE anyway.
    if (o.sqlCreate.has_value() && !*o.sqlCreate)
      throw UsageError{
          "--no-sql-create cannot go with --sql-script: each table of the script "
          "starts with its CREATE TABLE"};
    target.kind = TDataSetTargetKind::SQLScript;
    // The script goes to -o or, with no -o, to '-', standard output.
    target.script = U16(o.output.value_or("-"));
    ApplySQLTextOptions(o, in);
    ApplyFileOptions(o, in);  // the byte-order mark and line ends (the others are refused)
    // DescribeOutput gets gmSQL, so the description is that of SQL text whatever the file options
    // hold.
    target.output = DescribeOutput(in, gmSQL);
    return target;
  }
  if (o.sqlite || o.postgres) {
    // As for a single table, text-shaping options are refused with a database, which loads the
    // rows itself.
    RefuseTextOptions(o, o.sqlite ? "--sqlite" : "--postgres");
    target.kind = TDataSetTargetKind::Database;
    in.Database = o.sqlite ? TDatabaseKind::SQLite : TDatabaseKind::PostgreSQL;
    in.DatabaseLocation = U16(o.sqlite ? *o.sqlite : *o.postgres);
    target.output = DescribeOutput(in, gmSQL);
    return target;
  }
  // A folder target needs a real folder name: no -o, an empty -o and '-' are all refused, since
  // standard output cannot hold one file per table.
  if (!o.output || o.output->empty() || *o.output == "-")
    throw UsageError{
        "--dataset needs -o DIR (a folder for one file per table), --sqlite FILE, "
        "--postgres CONNINFO or --sql-script"};
  target.folder = U16(*o.output);
  // The parse-time check allows only 'gz' and 'zst', so any value other than 'zst' here means
  // gzip.
  if (o.compress)
    target.compression = *o.compress == "zst" ? rtl::TCompression::Zstd : rtl::TCompression::Gzip;
  ApplyFileOptions(o, in);
  // No settings file is read for a data set, so a byte-order mark can come only from --bom, and
  // the check below refuses it with JSON Lines.
  if (o.jsonl) in.FileRows = *o.jsonl ? TFileRows::JSONLines : TFileRows::Delimited;
  if (in.FileRows == TFileRows::JSONLines && in.OutFileFormat == TOutFileFormat::UTF8BOM)
    throw UsageError{"--bom cannot go with JSON Lines: they are written without a byte-order mark"};
  target.output = DescribeOutput(in, gmFile);
  return target;
}

namespace {

// An inference and a comparison read data and write a description or a report: the options
// that make or shape rows do not go with them.
void RefuseAroundInference(const Options& o) {
  // --infer reads a file and --infer-postgres a database, and either counts as inferring;
  // --profile-compare, which takes two files, counts as comparing.
  const bool inferring = o.infer || o.inferPostgres;
  const bool comparing = !o.profileCompare.empty();
  if (o.infer && o.inferPostgres)
    throw UsageError{"--infer and --infer-postgres name two sources; use one of them"};
  // Inference-only options are refused without an inference; the message names the first given of
  // --table, --schema, --infer-format and --min-count, in that order.
  if (!inferring) {
    if (o.table || o.schema || o.inferFormat || o.minCount)
      throw UsageError{std::string(o.table         ? "--table"
                                   : o.schema      ? "--schema"
                                   : o.inferFormat ? "--infer-format"
                                                   : "--min-count") +
                       " goes with --infer or --infer-postgres"};
  }
  // Checked while inferring too, so --schema with --infer (a file) is refused.
  if (o.schema && !o.inferPostgres)
    throw UsageError{"--schema names a PostgreSQL schema: it goes with --infer-postgres"};
  // With neither mode on there is nothing left to refuse; the checks below apply only to these
  // two.
  if (!inferring && !comparing) return;
  const char* what = inferring ? (o.infer ? "--infer" : "--infer-postgres") : "--profile-compare";
  if (inferring && comparing)
    throw UsageError{std::string(what) +
                     " and --profile-compare ask for two things; use one of them"};
  // The message ends by the mode that is on, e.g. '-n cannot go with --infer: it reads data and
  // writes a description of it'.
  const auto refuse = [&](bool given, const char* option) {
    if (given)
      throw UsageError{std::string(option) + " cannot go with " + what +
                       ": it reads data and writes " +
                       (comparing ? "a comparison" : "a description of it")};
  };
  refuse(!o.settingsFile.empty() || o.set.has_value(), "-s");
  refuse(!o.columns.empty(), "--column");
  refuse(!o.macros.empty(), "--macro");
  refuse(!o.rotates.empty(), "--rotate");
  refuse(o.rows.has_value(), "-n");
  refuse(o.dataset.has_value(), "--dataset");
  refuse(o.sqlTable.has_value(), "--sql");
  refuse(o.sqlite.has_value(), "--sqlite");
  refuse(o.postgres.has_value(), "--postgres");
  // Any form of --jsonl is refused, the negative switch too, since has_value is true for both.
  refuse(o.jsonl.has_value(), "--jsonl");
  refuse(o.check, "--check");
  refuse(o.part.has_value(), "--part");
  // --profile is refused only while inferring; with --profile-compare, --profile=json picks the
  // comparison's format.
  refuse(inferring && o.profile, "--profile");
}

}  // namespace

// An explicit --infer-format decides; otherwise the -o name does, so 'people.ini' and 'PEOPLE.INI'
// give true, while 'people.toml', 'people.Ini' and no -o give false.
bool InferWritesSettings(const Options& o) {
  if (o.inferFormat) return *o.inferFormat == "settings";
  const std::string out = o.output.value_or("");
  return out.size() >= 4 && (out.ends_with(".ini") || out.ends_with(".INI"));
}

namespace {

// "windows (default) or unix": the words of a choice with the designed default marked.
template <typename V, size_t N>
std::string WordsWithDefault(const TChoice<V> (&table)[N], V designedDefault) {
  // Before each word after the first goes ' or ' when it is the last and ', ' otherwise, so words
  // a, b, c with b the default read 'a, b (default) or c'.
  std::string text;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) text += i + 1 == N ? " or " : ", ";
    text += table[i].word;
    if (table[i].value == designedDefault) text += " (default)";
  }
  return text;
}

// Defines every option on the app, each writing into the options; returns --profile, whose
// count tells whether it was given.
CLI::Option* DefineOptions(CLI::App& app, Options& o) {
  // Option names take a column 34 characters wide in the help, with their descriptions after it.
  app.get_formatter()->column_width(34);
  // --version makes the parse throw CallForVersion, which ParseCommandLine turns into a version
  // request.
  app.set_version_flag("--version", std::string("qvrn ") + kQuorvaneVersion);
  // CLI::ExistingFile makes the parse refuse a path that is not an existing file, before any
  // settings are read.
  app.add_option("-s,--settings", o.settingsFile,
                 "run what the window would run from a settings file (qvrn.ini): its columns, "
                 "tags, options and page (the list page writes delimited lines, the file page "
                 "delimited text or JSON Lines, the SQL page SQL with its table and quoting) and "
                 "seed (unless --seed); its output file is not used: -o or standard output   "
                 "e.g. -s ~/.config/Quorvane/qvrn.ini")
      ->check(CLI::ExistingFile);
  app.add_option(
      "--set", o.set,
      "with -s: the columns of the stored column set NAME of that file   e.g. --set people");
  app.add_option("-c,--column", o.columns,
                 "column NAME=PATTERN (repeatable)   e.g. -c 'id=[0-9]{6}'");
  app.add_option("-m,--macro", o.macros,
                 "macro tag TAG=PATTERN (repeatable)   e.g. -m '<D>=[0-9]'");
  app.add_option("-r,--rotate", o.rotates,
                 "rotate list TAG=FILE (repeatable)   e.g. -r '<CITY>=cities.txt'");
  app.add_option("-n,--rows", o.rows, "number of rows, up to 2^63-1 (default 1000)   e.g. -n 50");
  app.add_option("-d,--delimiter", o.delimiter, "text between values, ^t for TAB   e.g. -d '^t'");
  app.add_option("-q,--quote", o.quote, "quote values with TEXT   e.g. -q \"'\"");
  // Switches act as they are met on the command line, so the last of a pair wins;
  // neither one leaves the starting value alone.
  auto addSwitch = [&](const std::string& name, std::optional<bool>& target, bool value,
                       const std::string& help) {
    // trigger_on_parse runs the callback as soon as the flag is met, so for a pair such as
    // --header and --no-header the later one writes last. The callback holds target by reference,
    // so the Options must outlive the parse.
    app.add_flag_callback(
           name, [&target, value] { target = value; }, help)
        ->trigger_on_parse();
  };
  // A switch that picks one value of a choice, named and explained by the choice's table.
  auto addChoiceSwitch = [&](const auto& table, auto value, std::optional<bool>& target,
                             bool targetValue) {
    // The choice's word becomes the option's name and its description the help, so these switches
    // are spelled as the table spells them.
    const auto* choice = ChoiceOf(table, value);
    addSwitch(std::string(choice->word), target, targetValue, std::string(choice->description));
  };
  addSwitch("--no-quote", o.quoted, false, "write values unquoted");
  addSwitch("--header", o.header, true, "write the header line (default)");
  addSwitch("--no-header", o.header, false, "leave out the header line");
  app.add_option("--alias", o.alias,
                 "leave out columns whose name starts with SYMBOL   e.g. --alias @");
  addSwitch("--no-alias", o.useAlias, false, "write every column");
  addSwitch("--rotate-regexp", o.rotateAsPatterns, true, "rotate-list lines are patterns");
  addSwitch("--no-rotate-regexp", o.rotateAsPatterns, false,
            "rotate-list lines are literal text (default)");
  addSwitch("--predefined", o.predefined, true,
            "evaluate %%ROW%%, %%DATE%% and their kin (default)");
  addSwitch("--no-predefined", o.predefined, false, "leave predefined tags as they are");
  app.add_option("--sql", o.sqlTable, "SQL INSERT statements into TABLE   e.g. --sql dbo.people");
  // The allowed words come from the same table that ChoiceOfOption reads in ApplySQLTextOptions,
  // so the check and the lookup agree.
  app.add_option(std::string(kSQLQuotesOption), o.sqlQuotes,
                 "quote SQL names: " + JoinedWords(kSQLNameQuotingChoices, "|"))
      ->check(CLI::IsMember(ChoiceWords(kSQLNameQuotingChoices)));
  addSwitch("--sql-create", o.sqlCreate, true,
            "start with a CREATE TABLE that does nothing when the table exists, each column of the "
            "type its pattern makes (%%ROW%% a whole number, %%DATE%% a date; text for most)");
  addSwitch("--no-sql-create", o.sqlCreate, false, "no CREATE TABLE (default)");
  // The range starts at 1: a batch of 0 rows per statement is refused at parse time.
  app.add_option("--sql-batch", o.sqlBatch,
                 "rows per INSERT statement (default 1); statement k holds rows (k-1)*N+1..k*N   "
                 "e.g. --sql-batch 500")
      ->check(CLI::Range(int64_t{1}, INT64_MAX));
  addSwitch("--sql-transaction", o.sqlTransaction, true,
            "put the statements between BEGIN and COMMIT in the quoting style's dialect");
  addSwitch("--no-sql-transaction", o.sqlTransaction, false, "no BEGIN and COMMIT (default)");
  app.add_option(
      "--sqlite", o.sqlite,
      "with --sql TABLE: load the rows into TABLE of this SQLite file (both created when "
      "missing) in one transaction   e.g. --sqlite test.db");
  app.add_option("--postgres", o.postgres,
                 "with --sql TABLE: load the rows into a PostgreSQL table (created when missing) "
                 "with COPY in one transaction; CONNINFO as libpq reads it, its environment "
                 "variables included   e.g. --postgres 'host=/run/postgresql dbname=test'");
  app.add_option("-o,--output", o.output,
                 "output file, - for standard output; with --dataset a folder   e.g. -o rows.csv");
  // A plain flag with no negative form: o.sqlScript becomes true once it is given.
  app.add_flag("--sql-script", o.sqlScript,
               "with --dataset: one SQL script of every table, each after the tables it "
               "needs, starting with its CREATE TABLE (types, primary and foreign keys); to -o "
               "FILE or standard output; --sql-quotes, --sql-batch and --sql-transaction (one "
               "transaction round the whole script) apply");
  app.add_option("--compress", o.compress,
                 "with --dataset -o DIR: compress each table's file, as gzip (customers.csv.gz) "
                 "or zstd (customers.csv.zst); a single output, an SQL script or a profile is "
                 "compressed when -o ends in .gz or .zst   e.g. --compress zst")
      ->check(CLI::IsMember({"gz", "zst"}));
  app.add_option("--dataset", o.dataset,
                 "make every table of a data set file (TOML: tables, columns, row counts, "
                 "%%REF%% and %%PARENT%% relations) into -o DIR (one file per table), --sqlite "
                 "FILE or --postgres CONNINFO; with --check, report its problems   e.g. "
                 "--dataset shop.toml -o shop/");
  // Each table entry becomes one switch: the two encodings write o.bom true or false and the two
  // row kinds write o.jsonl, so the later of each pair given wins.
  addChoiceSwitch(kFileEncodingChoices, TOutFileFormat::UTF8BOM, o.bom, true);
  addChoiceSwitch(kFileEncodingChoices, TOutFileFormat::UTF8, o.bom, false);
  addChoiceSwitch(kFileRowChoices, TFileRows::JSONLines, o.jsonl, true);
  addChoiceSwitch(kFileRowChoices, TFileRows::Delimited, o.jsonl, false);
  // The default marked in the help is read from a default-constructed TGenerateInputs, so it
  // follows the inputs' real starting value.
  app.add_option(
         std::string(kLineEndsOption), o.eol,
         "line ends: " + WordsWithDefault(kLineEndChoices, TGenerateInputs().OutFileEndings))
      ->check(CLI::IsMember(ChoiceWords(kLineEndChoices)));
  app.add_option("--seed", o.seed,
                 "seed the random source: same inputs and seed, same output   e.g. --seed 42");
  // Values from 1 to 64 pass; with no --threads the optional stays empty.
  app.add_option("--threads", o.threads,
                 "threads that make rows (default: every core; output is the same for any count)")
      ->check(CLI::Range(1, 64));
  app.add_option("--part", o.part,
                 "write only part K of N consecutive slices of the rows; the header, CREATE TABLE "
                 "and BEGIN only in part 1, COMMIT only in part N, statements of several rows "
                 "never cut: the N slices joined in order equal the whole run   e.g. --part 2/4");
  // expected(0, 1) lets --profile appear bare or with one value; its count, not its value, tells
  // ParseCommandLine whether it was given.
  auto* profileOption =
      app.add_option(std::string(kProfileOption), o.profileFormat,
                     "write a profile of the rows instead of the rows: per column NULL share, "
                     "distinct values, lengths, most frequent values, and min, max and a histogram "
                     "of numbers and dates; as aligned text, or JSON with --profile=json; to -o or "
                     "standard output   e.g. --profile=json")
          ->expected(0, 1);
  app.add_option("--infer", o.infer,
                 "write a data set file of patterns that make data like a real table's: a CSV "
                 "or JSON Lines file, or an SQLite file (all its tables, or --table); to -o "
                 "(set.toml, or x.ini for a settings file) or standard output   e.g. --infer "
                 "people.csv -o people.toml");
  app.add_option("--infer-postgres", o.inferPostgres,
                 "as --infer, from the tables of a PostgreSQL schema (--schema, default public; "
                 "or one --table)   e.g. --infer-postgres 'dbname=shop' -o shop.toml");
  app.add_option("--table", o.table,
                 "with --infer or --infer-postgres: only this table   e.g. --table orders");
  app.add_option("--schema", o.schema,
                 "with --infer-postgres: the schema whose tables are read (default public)   e.g. "
                 "--schema sales");
  app.add_option("--infer-format", o.inferFormat,
                 "what --infer writes: dataset (a data set file, the default) or settings (a "
                 "settings file with a stored column set per table; also for -o x.ini)")
      ->check(CLI::IsMember({"dataset", "settings"}));
  app.add_option("--min-count", o.minCount,
                 "with --infer: the fewest times a value must occur to be copied into a "
                 "pattern (default 10); every other value is only described   e.g. --min-count 50")
      ->check(CLI::Range(uint64_t{1}, UINT64_MAX));
  // expected(2): --profile-compare takes exactly two file names.
  app.add_option("--profile-compare", o.profileCompare,
                 "the profiles of two files (CSV or JSON Lines) side by side, per column: kind, "
                 "NULL share, range, distinct ratio, top values; JSON with --profile=json   e.g. "
                 "--profile-compare people.csv generated.csv")
      ->expected(2);
  app.add_flag("--progress", o.progress,
               "show the progress line on standard error (shown by default on a terminal; "
               "elsewhere one plain line every second), with the time left");
  app.add_flag("--quiet", o.quiet,
               "no progress line, completion message or warnings (not with --progress)");
  app.add_flag("--check", o.check,
               "check the inputs without generating: one warning per line, exit 1 when any");
  app.add_flag("--lists", o.lists, "list the built-in lists for %%LIST:Name%% with their sizes");
  app.add_flag("--help-patterns", o.helpPatterns,
               "explain the pattern language and every predefined tag, with examples");
  app.footer(
      "Examples:\n"
      "  qvrn -n 3\n"
      "  qvrn -n 100 -c 'id=%%ROW%%' -c 'name=[A-Z][a-z]{2,9}' -d '^t' --no-quote -o people.tsv\n"
      "  qvrn -n 1000 --sql people --sql-quotes double > people.sql\n"
      "  qvrn -n 100000 --sql people --sql-create --sql-batch 500 --sql-transaction | psql -q "
      "test\n"
      "  qvrn -n 1000 --jsonl -o people.jsonl\n"
      "  qvrn -n 100000 -c 'amount=%%NUM:0.00,999.99%%' -c 'note=%%NULL:20%%[a-z]{3,8}' --profile\n"
      "  qvrn -n 1000000 --sql people --sqlite test.db\n"
      "  qvrn -s ~/.config/Quorvane/qvrn.ini --set people -n 1000000 --sql people "
      "--postgres 'dbname=test'\n"
      "  qvrn --check -s ~/.config/Quorvane/qvrn.ini\n"
      "  qvrn --dataset examples/shop.toml --sqlite shop.db\n"
      "  qvrn --infer people.csv -o people.toml && qvrn --dataset people.toml -o made/\n"
      "  qvrn --profile-compare people.csv made/people.csv");
  return profileOption;
}

}  // namespace

// Defines the options on a fresh app that writes into the returned options, parses, then checks
// the combinations. Help and version return early with their request set, before any of those
// checks run.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  CLI::App app{
      "qvrn - generate rows of synthetic test data (delimited lines, JSON Lines, SQL INSERT "
      "statements, or rows loaded into SQLite or PostgreSQL)",
      "qvrn"};
  CLI::Option* profileOption = DefineOptions(app, o);
  try {
    // The parser takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.request = CommandRequest::Help;
    // The help text is taken while the app still exists, since the app is local to this call.
    parsed.help = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.request = CommandRequest::Version;
    return parsed;
  } catch (const CLI::ParseError& e) {
    // Every other CLI11 parse error, an unknown option or a failed check among them, becomes a
    // UsageError carrying its message.
    throw UsageError{e.what(), true};
  }

  // Given alone, the option's value is empty (or "true", as a flag's).
  o.profile = profileOption->count() > 0;
  // Both become the text format's word, which also fills the value when --profile was not given at
  // all.
  if (o.profileFormat.empty() || o.profileFormat == "true")
    o.profileFormat = ChoiceOf(kProfileFormatChoices, TProfileFormat::Text)->word;
  // A format is checked only when --profile was given, so '--profile=xml' is refused with the
  // allowed words joined by ' or '.
  if (o.profile && ChoiceOfWord(kProfileFormatChoices, o.profileFormat) == nullptr)
    throw UsageError{std::string(kProfileOption) + " takes " +
                     JoinedWords(kProfileFormatChoices, " or ") + ", not '" + o.profileFormat +
                     "'"};
  if (o.quiet && o.progress)
    throw UsageError{"--quiet and --progress contradict each other; use one of them"};
  // The parsed value is discarded; the call is made for its refusal, so a bad --seed fails before
  // any settings file is read.
  if (o.seed) ParseSeed(*o.seed);
  RefuseAroundInference(o);
  // --compress needs --dataset with a folder target: a script, a database or --check leaves no
  // per-table files to compress.
  if (o.compress && (!o.dataset || o.sqlScript || o.sqlite || o.postgres || o.check))
    throw UsageError{
        "--compress compresses the files of a data set folder (--dataset FILE -o DIR); "
        "a single output or an SQL script is compressed when -o ends in .gz or .zst"};
  // Without --dataset there is no set of tables for one script to hold.
  if (o.sqlScript && !o.dataset)
    throw UsageError{
        "--sql-script writes a data set (--dataset FILE) as one script; for one "
        "table use --sql TABLE"};
  return parsed;
}

// Defines the options on a throwaway app and Options only to read their names back; each short
// name gains '-' and each long name '--', the version flag included.
std::vector<std::string> OptionNames() {
  CLI::App app;
  Options o;
  DefineOptions(app, o);
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

}  // namespace qvrn
