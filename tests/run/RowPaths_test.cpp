// The row program's planned steps against its general text pass, one thread against
// several, a part against the whole: the same bytes every way, over cases drawn from fixed
// seeds (the row_paths fuzz target runs the same comparison on the fuzzer's cases).
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "support/RowPathsOracle.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;
using test_support::CompareRowPaths;
using test_support::TRowPathsCase;

// Pieces a pattern is made of: text, drawn parts, tags of every kind (planned, or formed
// only by what is drawn), column references, rotate and macro names.
constexpr const char16_t* kPieces[] = {u"abc",
                                       u"x",
                                       u"-",
                                       u"%",
                                       u"%%",
                                       u"\\%",
                                       u".",
                                       u" ",
                                       u"<",
                                       u">",
                                       u"=",
                                       u",",
                                       u"[0-9]",
                                       u"[a-c]{2}",
                                       u"[%R]",
                                       u"[%]",
                                       u"[A-Z]{1,3}",
                                       u"(a|bc)",
                                       u"(x)?",
                                       u"(%|)",
                                       u"[0-9]{0,2}",
                                       u"%%ROW%%",
                                       u"%%ROW:5,3%%",
                                       u"%%ROW:-2,1000%%",
                                       u"%%row%%",
                                       u"%%DATE:2017-01-01,30%%",
                                       u"%%TIME:10:00:00,11:00:00%%",
                                       u"%%DATETIME:2000-01-01 00:00:00,2000-01-02 00:00:00%%",
                                       u"%%=c0%%",
                                       u"%%=c1%%",
                                       u"%%=C2%%",
                                       u"%%=c3%%",
                                       u"%%NUM:1,9%%",
                                       u"%%NUM:-5,5%%",
                                       u"%%NULL:20%%",
                                       u"%%LIST:l1.txt%%",
                                       u"%%LIST:first_names%%",
                                       u"%%UUID%%",
                                       u"%%PICK:a=2,b\\,c=1,z=0%%",
                                       u"%%PICK:q%%",
                                       u"\\%\\%PICK:x=1,y=3\\%\\%",
                                       u"\\%\\%ROW\\%\\%",
                                       u"\\%\\%UUID\\%\\%",
                                       u"\\%\\%NUM:1,9\\%\\%",
                                       u"%%RO(W)?%%",
                                       u"%%UUI[D]%%",
                                       u"<A>",
                                       u"<B>",
                                       u"$M",
                                       u"$N"};
constexpr const char16_t* kQuantifiers[] = {u"?", u"{2}", u"{0,2}"};
constexpr const char16_t* kLines[] = {u"x",
                                      u"",
                                      u"y%%ROW%%",
                                      u"<B>",
                                      u"%%NUM:1,3%%",
                                      u"q(r|s)",
                                      u"[0-9]",
                                      u"%%=c0%%",
                                      u"B>",
                                      u"<",
                                      u"%%UUID%%",
                                      u"%%LIST:l1.txt%%",
                                      u"%%PICK:r=1,s=2.5%%"};

TRowPathsCase RandomCase(uint64_t seed, int64_t rows) {
  std::mt19937_64 g(seed);
  auto below = [&](size_t n) { return static_cast<size_t>(g() % n); };
  TRowPathsCase c;
  c.seed = seed;
  c.rows = rows;
  c.threads = 2 + static_cast<int>(below(3));
  c.rotateAsPatterns = below(3) == 0;
  c.predefined = below(8) != 0;
  c.sql = below(4) == 0;
  const size_t columns = 1 + below(4);
  for (size_t k = 0; k < columns; ++k) {
    String pattern;
    for (size_t n = 1 + below(5); n > 0; --n) {
      pattern += kPieces[below(std::size(kPieces))];
      if (below(6) == 0) pattern += kQuantifiers[below(std::size(kQuantifiers))];
    }
    c.columns.push_back(u"c" + rtl::IntToStr(static_cast<int>(k)) + u"=" + pattern);
  }
  for (const char16_t* name : {u"<A>", u"<B>"}) {
    test_support::TNamedLines list{name, {}};
    for (size_t n = 1 + below(4); n > 0; --n)
      list.lines.push_back(kLines[below(std::size(kLines))]);
    c.rotates.push_back(list);
  }
  c.macros = {u"$M=[a-z]{2}", u"$N=(%%NUM:1,3%%|<A>)"};
  c.listFiles = {{u"l1.txt", {u"p", u"q.r", u"%%ROW%%"}}};
  return c;
}

std::string Shown(const TRowPathsCase& c) {
  std::string out;
  for (const String& col : c.columns) out += "  " + rtl::StringToUtf8(col) + "\n";
  for (const auto& r : c.rotates) {
    out += "  rotate " + rtl::StringToUtf8(r.name) + ":";
    for (const String& l : r.lines) out += " [" + rtl::StringToUtf8(l) + "]";
    out += "\n";
  }
  out += std::string("  ") + (c.rotateAsPatterns ? "lines as patterns" : "lines as text") +
         (c.predefined ? "" : ", tags off") + (c.sql ? ", SQL" : "") + ", " +
         std::to_string(c.rows) + " rows, " + std::to_string(c.threads) + " threads\n";
  return out;
}

struct RowPaths : ::testing::Test {
  void Check(const TRowPathsCase& c) {
    const std::string difference = CompareRowPaths(c, scratch.path());
    EXPECT_EQ(difference, "") << "seed " << c.seed << "\n" << Shown(c);
    if (!difference.empty()) ++failures;
  }
  test_support::ScratchDir scratch;
  int failures = 0;
};

TEST_F(RowPaths, ShortRunsAgreeEveryWay) {
  for (uint64_t seed = 1; seed <= 400 && failures < 5; ++seed) Check(RandomCase(seed, 30));
}

// Rows for three blocks, so that the several-thread runs share the work.
TEST_F(RowPaths, RunsOfSeveralBlocksAgreeOnEveryThreadCount) {
  for (uint64_t seed = 1001; seed <= 1008 && failures < 5; ++seed)
    Check(RandomCase(seed, 2 * kBlockRows + 50));
}

// Tags that draw at random, of kinds the general pass evaluates in another order than
// they stand in the value: the planned steps must draw as the text pass does.
TEST_F(RowPaths, RandomTagsOfSeveralKindsInOneValue) {
  for (const char16_t* column :
       {u"a=%%TIME:10:00:00,11:00:00%%%%DATE:2017-01-01,30%%",
        u"a=%%NUM:1,9%%%%DATE:2017-01-01,30%%",
        u"a=%%UUID%%%%NUM:1,9%%x%%DATETIME:2000-01-01 00:00:00,2000-01-02 00:00:00%%"}) {
    TRowPathsCase c;
    c.columns = {column};
    Check(c);
  }
}

// The switch the comparison rests on: every column through the general pass.
TEST(RowPathsSwitch, GeneralPassOnlyTakesEveryColumnThroughTheTextPass) {
  rtl::TStringList columns;
  columns.Add(u"c=%%ROW%%");
  columns.Add(u"d=n<A>[0-9]");
  auto rotates = std::make_shared<TRotateLists>();
  rtl::TStringList lines;
  lines.Add(u"x");
  rotates->Add(u"<A>", lines);
  const TMacroTags macros;
  TRowProgramOptions options;
  const auto planned = TRowProgram::Compile(columns, macros, rotates, options);
  EXPECT_EQ(rtl::StringToUtf8(planned->Describe(0)), "A: lit(%%ROW%%) | B: tag(%%ROW%%)");
  EXPECT_EQ(rtl::StringToUtf8(planned->Describe(1)), "A: lit(n) rot(0) gen | B: none");
  options.plan = false;
  const auto general = TRowProgram::Compile(columns, macros, rotates, options);
  EXPECT_EQ(rtl::StringToUtf8(general->Describe(0)), "A: general | B: general");
  EXPECT_EQ(rtl::StringToUtf8(general->Describe(1)), "A: general | B: general");
  options.rotateAsPatterns = true;  // names are found in the pattern, not in what it draws
  const auto patternLines = TRowProgram::Compile(columns, macros, rotates, options);
  EXPECT_EQ(rtl::StringToUtf8(patternLines->Describe(0)), "A: whole | B: general");
  EXPECT_EQ(rtl::StringToUtf8(patternLines->Describe(1)), "A: pattern with lines | B: general");
}

// Rotate lines read as patterns, spliced into two columns on several threads.
TEST_F(RowPaths, RotateLinesAsPatternsOnSeveralThreads) {
  TRowPathsCase c;
  c.rotates = {{u"<P>", {u"[0-9]{3}", u"[A-Z]{2}", u"x(a|b)"}}};
  c.rotateAsPatterns = true;
  c.columns = {u"a=<P>", u"b=<P>x"};
  c.rows = 3 * kBlockRows;
  c.threads = 4;
  c.seed = 9;
  Check(c);
}

// A list that only drawn text names is read by the first thread that meets it; the others
// find it read.
TEST_F(RowPaths, AListNamedByDrawnTextOnSeveralThreads) {
  TRowPathsCase c;
  c.listFiles = {{u"l1.txt", {u"p", u"q.r", u"s"}}};
  c.columns = {u"a=\\%\\%LIST:l1\\.txt\\%\\%[%]", u"b=\\%\\%LIST:l[1]\\.txt\\%\\%"};
  c.rows = 3 * kBlockRows;
  c.threads = 4;
  Check(c);
}

// Weighted picks written in a column, brought by rotate lines (as text and as patterns) and
// formed by drawn text, with draws of other tags around them, over several blocks: the
// general pass, one thread against three and a part of the run give the same bytes.
TEST_F(RowPaths, WeightedPicksAgreeOnEveryPathAndThreadCount) {
  for (const bool asPatterns : {false, true}) {
    TRowPathsCase c;
    c.rotates = {{u"<P>", {u"%%PICK:r=1,s=2.5,t=0%%", u"u", u"%%PICK:v\\=w=3,x%%[0-9]"}}};
    c.rotateAsPatterns = asPatterns;
    c.columns = {u"a=%%PICK:US=40,GB=20,DE=15%%-%%NUM:1,9%%", u"b=<P>%%UUID%%",
                 u"c=\\%\\%PICK:p=1,q=(2|3)\\%\\%%%PICK:e\\,f%%", u"d=%%=a%%/%%PICK:1,2=0.5%%",
                 u"e=\\%\\%PICK:x=1,y=3\\%\\%"};
    c.rows = 3 * kBlockRows;
    c.threads = 3;
    c.seed = 5;
    Check(c);
  }
}

// Rows that differ are reported with their number and both texts; marks are told from
// other characters of the same UTF-8 lead bytes.
TEST_F(RowPaths, ADifferenceIsReportedWithItsRow) {
  test_support::row_paths_detail::TRunResult whole, got;
  whole.rows = {"a\n", "b\n", "c\n"};
  got.rows = {"b\n", "x\n"};
  EXPECT_EQ(test_support::row_paths_detail::Differs("a part", whole, 1, 2, got),
            "a part: row 3 is \"x\\x0a\", on one thread through the planned steps \"c\\x0a\"");
  got.rows = {"b\n"};
  EXPECT_EQ(test_support::row_paths_detail::Differs("a part", whole, 1, 2, got),
            "a part: 1 rows instead of 2");
  EXPECT_TRUE(test_support::row_paths_detail::HoldsMarkUnits("a\xEF\xB7\x90"));
  EXPECT_TRUE(test_support::row_paths_detail::HoldsMarkUnits("\xEE\x80\x80z"));
  EXPECT_FALSE(test_support::row_paths_detail::HoldsMarkUnits("caf\xC3\xA9 \xEF\xBF\xBD"));
}

}  // namespace
