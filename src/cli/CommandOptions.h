// qvrn's options: their definition on the command line, the options as given, and their
// conversion into the inputs of a run (on top of the designed defaults or a settings file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dataset/DataSetRun.h"
#include "run/GenerateInputs.h"

namespace qvrn {

// The usage error: message on standard error, exit code 2.
struct UsageError {
  std::string message;
  // A command line qvrn cannot read at all (an unknown option, a value that is missing or
  // not among the choices): the message is followed by a pointer to --help.
  bool pointsToHelp = false;
};

// Options as given; unset optionals keep what the defaults or the settings file say.
struct Options {
  std::string settingsFile;
  std::vector<std::string> columns, macros, rotates;
  std::optional<std::string> rows, delimiter, quote, alias, sqlTable, sqlQuotes, eol;
  std::optional<bool> header, quoted, useAlias, rotateAsPatterns, predefined, bom;
  std::optional<bool> jsonl, sqlCreate, sqlTransaction;
  std::optional<int64_t> sqlBatch;
  std::optional<std::string> sqlite, postgres, set;
  std::optional<std::string> output;
  std::optional<std::string> seed;
  std::optional<int> threads;
  std::optional<std::string> part;
  // --dataset FILE: the tables of a data set file instead of one table's columns.
  std::optional<std::string> dataset;
  bool sqlScript = false;  // --sql-script: a data set as one SQL script
  // --compress gz|zst: a data set folder's files compressed (a single output's follows -o).
  std::optional<std::string> compress;
  bool progress = false, quiet = false;
  bool check = false, lists = false, helpPatterns = false;
  // --profile[=text|json]: the profile of the rows instead of the rows.
  bool profile = false;
  std::string profileFormat;
  // --infer SOURCE / --infer-postgres CONNINFO: a data set or settings file inferred from
  // real data, with --table, --schema, --infer-format and --min-count.
  std::optional<std::string> infer, inferPostgres, table, schema, inferFormat;
  std::optional<uint64_t> minCount;
  // --profile-compare ORIGINAL GENERATED: the two files' profiles side by side.
  std::vector<std::string> profileCompare;
};

// What a command line asks for.
enum class CommandRequest {
  Run,      // a run, a check, the lists or the pattern help, as the options say
  Help,     // --help: the text is in ParsedCommandLine::help
  Version,  // --version
};

struct ParsedCommandLine {
  CommandRequest request = CommandRequest::Run;
  Options options;
  std::string help;
};

// Reads the arguments that follow the program's name, and refuses, before anything runs,
// what no run could take: an option qvrn does not know or a value it cannot read, a
// --profile format other than text or json, --quiet with --progress, a seed that is no
// seed. Throws UsageError.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What an inference (--infer, --infer-postgres) writes: a data set file, or a settings file
// (--infer-format settings, or -o naming a .ini file).
bool InferWritesSettings(const Options& o);

// Every option qvrn defines, each of its names on its own ("-s", "--settings", ...), --help
// and --version included: what its manual page and completion must know.
std::vector<std::string> OptionNames();

// A seed: a whole number from 0 to 2^64-1, nothing else (a negative or larger number is
// no seed, and taking it as the largest one would repeat another run's rows).
uint64_t ParseSeed(const std::string& text);

// K/N with 1 <= K <= N.
std::pair<int64_t, int64_t> ParsePart(const std::string& text);

// The inputs of the run the options ask for: the designed defaults or the settings file
// (-s, with --set its stored column set), with the options on top. Throws UsageError for
// options that cannot go together, and rtl::EFileError for a settings file that cannot be read.
TGenerateInputs MakeInputs(const Options& o);

// Where a data set run (--dataset) writes, from the options: a folder (-o DIR, with the file
// options: delimiter, quoting, header, --jsonl, line ends, byte-order mark) or a database
// (--sqlite FILE, --postgres CONNINFO: every table of the data set). Throws UsageError for
// options that describe a single table's columns or rows, or no target.
TDataSetTarget MakeDataSetTarget(const Options& o);

}  // namespace qvrn
