// qvrn's options: their definition on the command line, the options as given, and their
// conversion into the inputs of a run (on top of the designed defaults or a settings file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/GenerateInputs.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace qvrn {

// The usage error: message on standard error, exit code 2.
struct UsageError {
  std::string message;
};

// Options as given; unset optionals keep what the defaults or the settings file say.
struct Options {
  std::string settingsFile;
  std::vector<std::string> columns, macros, rotates;
  std::optional<std::string> rows, delimiter, quote, alias, sqlTable, sqlQuotes, eol;
  std::optional<bool> header, quoted, useAlias, rotateRegExp, predefined, bom;
  std::optional<bool> jsonl, sqlCreate, sqlTransaction;
  std::optional<int64_t> sqlBatch;
  std::optional<std::string> sqlite, postgres, set;
  std::optional<std::string> output;
  std::optional<std::string> seed;
  std::optional<int> threads;
  std::optional<std::string> part;
  bool progress = false, quiet = false;
  bool check = false, lists = false, helpPatterns = false;
  // --profile[=text|json]: the profile of the rows instead of the rows.
  bool profile = false;
  std::string profileFormat;
};

// Defines every option on AApp, each writing into AOptions; returns --profile, whose count
// tells whether it was given.
CLI::Option* DefineOptions(CLI::App& app, Options& o);

// A seed: a whole number from 0 to 2^64-1, nothing else (a negative or larger number is
// no seed, and taking it as the largest one would repeat another run's rows).
uint64_t ParseSeed(const std::string& text);

// K/N with 1 <= K <= N.
std::pair<int64_t, int64_t> ParsePart(const std::string& text);

TGenerateInputs MakeInputs(const Options& o);

}  // namespace qvrn
