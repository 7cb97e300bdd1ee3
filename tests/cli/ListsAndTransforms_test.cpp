// qvrn with weighted list files and transformed references: the same bytes on one thread and
// on three, weights that cannot be drawn a warning of --check and a refused run that names
// the column and writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/QvrnProcess.h"
#include "support/TestFiles.h"

namespace {

using test_support::ReadBytes;

using Result = test_support::QvrnResult;

// Each test gets a fresh ScratchDir. Run executes qvrn with that folder as its working directory,
// so relative list and output names resolve inside it.
class QvrnLists : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args) {
    return test_support::RunQvrnIn(dir.path(), args);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The file is written in binary mode, so "\n" stays one byte. The temporary stream closes at
    // the end of the statement, so the file is complete before the next Run reads it.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  test_support::ScratchDir dir;
};

TEST_F(QvrnLists, WeightedListsAndTransformsRepeatOnAnyThreadCount) {
  // The weights add up to 40 + 20 + 15 + 0 = 75, so US should take 40/75 ≈ 0.533 of the rows and
  // DE 15/75 = 0.2. "never" has weight 0 and must not be drawn at all.
  Write("countries.tsv", "US\t40\nGB\t20\nDE\t15\nnever\t0\n");
  // The names hold É, Ø and ß, so the :ascii fold is exercised on letters that change length, such
  // as ß to "ss".
  Write("names.txt", "Émile\nBria\nØystein\nStraße\n");
  const std::vector<std::string> columns = {
      "-n",
      "30000",
      "--seed",
      "5",
      "--no-quote",
      "--eol",
      "unix",
      "-d",
      ";",
      "-c",
      "country=%%LIST:countries.tsv%%",
      "-c",
      "first=%%LIST:names.txt%%",
      "-c",
      "last=%%LIST:names.txt:upper%%",
      "-c",
      "email=%%=first:ascii:lower%%\\.%%=last:ascii:lower%%[0-9]{3}@example\\.com"};
  std::string first;
  // The run on one thread is stored as the reference. The run on three threads must give the same
  // bytes.
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), {"--threads", threads});
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // A successful run always writes at least the header, so an empty first marks that no
    // reference has been stored yet.
    if (first.empty()) {
      first = r.out;
      ASSERT_GT(first.size(), 1000000u);  // several blocks of rows
    } else {
      // EXPECT_TRUE on == is used instead of EXPECT_EQ, so a mismatch does not print megabytes of
      // output.
      EXPECT_TRUE(r.out == first) << "threads " << threads;
    }
  }
  // Each row: the country drawn by weight, the e-mail the names folded to lower-case ASCII.
  std::istringstream lines(first);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "country;first;last;email");
  const std::map<std::string, std::string> folded = {
      {"Émile", "emile"}, {"Bria", "bria"}, {"Øystein", "oystein"}, {"Straße", "strasse"},
      {"ÉMILE", "emile"}, {"BRIA", "bria"}, {"ØYSTEIN", "oystein"}, {"STRAßE", "strasse"}};
  std::map<std::string, int> countries;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ';');) v.push_back(f);
    ASSERT_EQ(v.size(), 4u) << line;
    ++countries[v[0]];
    // :upper gives the capital forms (ÉMILE, STRAßE), which is why the fold map holds both cases.
    // A value outside the map ends the test at once.
    ASSERT_TRUE(folded.count(v[1]) && folded.count(v[2])) << line;
    const std::string local = folded.at(v[1]) + "." + folded.at(v[2]);
    // The e-mail starts with first.last folded. The three digits in between are not checked, and
    // the last 12 characters must be "@example.com".
    EXPECT_EQ(v[3].substr(0, local.size()), local) << line;
    EXPECT_EQ(v[3].substr(v[3].size() - 12), "@example.com") << line;
    ++rows;
  }
  EXPECT_EQ(rows, 30000);
  EXPECT_EQ(countries.count("never"), 0u);
  // With 30000 draws, a tolerance of 0.02 on the share is far wider than the sampling spread.
  EXPECT_NEAR(countries["US"] / 30000.0, 40.0 / 75, 0.02);
  EXPECT_NEAR(countries["DE"] / 30000.0, 15.0 / 75, 0.02);
}

TEST_F(QvrnLists, WeightsThatCannotBeDrawnAreFoundAndRefuseTheRun) {
  Write("bad.tsv", "US\t40\nGB\t-2\n");
  const std::vector<std::string> bad = {"-c", "id=%%ROW%%", "-c", "country=%%LIST:bad.tsv%%"};
  std::vector<std::string> check = bad;
  check.push_back("--check");
  const Result found = Run(check);
  // --check reports the problem on standard output and exits 1. The run below refuses with exit 2
  // and an error on standard error that starts with a capital "Column".
  EXPECT_EQ(found.code, 1);
  EXPECT_EQ(found.out,
            "column country: %%LIST:bad.tsv%% line 2 has a negative weight: \"-2\", so the run "
            "is refused; end each line in a TAB and a weight of 0 or more, not all 0, such as "
            "US<TAB>40\n");

  Write("keep.csv", "old content");
  std::vector<std::string> run = bad;
  run.insert(run.end(), {"-o", "keep.csv"});
  const Result refused = Run(run);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("Column \"country\": %%LIST:bad.tsv%% line 2 has a negative weight"),
            std::string::npos)
      << refused.err;
  // The old content survives, which shows the refusal comes before the output file is opened or
  // replaced.
  EXPECT_EQ(ReadBytes(dir / "keep.csv"), "old content");
}

}  // namespace
