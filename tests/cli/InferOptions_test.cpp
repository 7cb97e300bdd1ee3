// The options of an inference and a comparison: what they take together, what they refuse
// (before anything is read), and which file an inference writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandOptions.h"

namespace {

using qvrn::ParseCommandLine;
using qvrn::UsageError;
using Args = std::vector<std::string>;

// Returns the message of the UsageError that ParseCommandLine throws, or the empty string when the
// arguments parse. So an empty expected message in a table means the arguments are accepted, and
// EXPECT_NE against "" means some usage error was raised. Any other exception escapes and fails
// the test.
std::string UsageErrorOf(const Args& AArgs) {
  try {
    ParseCommandLine(AArgs);
  } catch (const UsageError& e) {
    return e.message;
  }
  return {};
}

// The first four rows are combinations that must parse. Every other row pairs a combination with
// the exact words of its refusal, so a change to a message shows up here as well as a change to
// the rule.
TEST(InferOptions, Refusals) {
  struct Case {
    Args args;
    const char* message;  // empty: read without a usage error
  } cases[] = {
      {{"--infer", "a.csv"}, ""},
      {{"--infer", "shop.db", "--table", "orders", "--min-count", "25", "-o", "x.toml"}, ""},
      {{"--infer-postgres", "dbname=x", "--schema", "sales", "--infer-format", "settings"}, ""},
      {{"--profile-compare", "a.csv", "b.csv", "--profile=json"}, ""},
      {{"--infer", "a.csv", "--infer-postgres", "dbname=x"},
       "--infer and --infer-postgres name two sources; use one of them"},
      {{"--table", "t"}, "--table goes with --infer or --infer-postgres"},
      {{"--min-count", "5", "-n", "3"}, "--min-count goes with --infer or --infer-postgres"},
      {{"--infer", "a.db", "--schema", "s"},
       "--schema names a PostgreSQL schema: it goes with --infer-postgres"},
      {{"--infer", "a.csv", "-c", "x=1"},
       "--column cannot go with --infer: it reads data and writes a description of it"},
      {{"--infer", "a.csv", "--sqlite", "b.db"},
       "--sqlite cannot go with --infer: it reads data and writes a description of it"},
      {{"--infer-postgres", "dbname=x", "--profile"},
       "--profile cannot go with --infer-postgres: it reads data and writes a description of it"},
      {{"--profile-compare", "a.csv", "b.csv", "--dataset", "s.toml"},
       "--dataset cannot go with --profile-compare: it reads data and writes a comparison"},
      {{"--infer", "a.csv", "--profile-compare", "a.csv", "b.csv"},
       "--infer and --profile-compare ask for two things; use one of them"},
  };
  // Each case is checked in turn. A mismatch prints the arguments joined by spaces so the failing
  // row can be found.
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(UsageErrorOf(c.args), c.message) << joined;
  }
  // Values the parser itself refuses.
  EXPECT_NE(UsageErrorOf({"--infer", "a.csv", "--infer-format", "yaml"}), "");
  // A minimum count of 0 must be refused, not read as "no minimum".
  EXPECT_NE(UsageErrorOf({"--infer", "a.csv", "--min-count", "0"}), "");
  // A comparison needs two files; the accepted row above gives a.csv and b.csv.
  EXPECT_NE(UsageErrorOf({"--profile-compare", "a.csv"}), "");
}

// InferWritesSettings is judged on the parsed options alone. With no -o the default is a data set.
// An -o named qvrn.ini turns it to settings, a .toml name does not, and an explicit --infer-format
// wins over the file name either way.
TEST(InferOptions, WhatAnInferenceWrites) {
  struct Case {
    Args args;
    bool settings;
  } cases[] = {
      {{"--infer", "a.csv"}, false},
      {{"--infer", "a.csv", "-o", "set.toml"}, false},
      {{"--infer", "a.csv", "-o", "qvrn.ini"}, true},
      {{"--infer", "a.csv", "-o", "qvrn.ini", "--infer-format", "dataset"}, false},
      {{"--infer", "a.csv", "--infer-format", "settings"}, true},
  };
  // The last argument differs from case to case, so it identifies the failing row.
  for (const Case& c : cases)
    EXPECT_EQ(qvrn::InferWritesSettings(ParseCommandLine(c.args).options), c.settings)
        << c.args.back();
}

}  // namespace
