// List files with a weight on each line (value, TAB, weight): which files are read as
// weighted, how often each value is drawn, that every other file draws exactly as before,
// and how weights that cannot be drawn stop a run naming the column (and are found by the
// pattern check).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generator/BuiltinLists.h"
#include "generator/PatternCheck.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

// The chance of each line as the weights draw it (every line alike without weights).
std::vector<double> ChancesOf(const TListValues& list) {
  const size_t n = static_cast<size_t>(list.Count());
  const TPickTable& t = list.Weights;
  if (t.Keep.empty()) return std::vector<double>(n, 1.0 / static_cast<double>(n));
  const double span = static_cast<double>(t.Span);
  std::vector<double> chances(n, 0.0);
  for (size_t c = 0; c < n; ++c) {
    chances[c] += static_cast<double>(t.Keep[c]) / span / static_cast<double>(n);
    chances[t.Alias[c]] += static_cast<double>(t.Span - t.Keep[c]) / span / static_cast<double>(n);
  }
  return chances;
}

// The text as pattern text: the pattern's syntax escaped.
String AsPatternText(const String& s) {
  String out;
  for (const char16_t c : s) {
    if (String(u"\\()[]{}|.?").find(c) != String::npos) out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> ValuesOf(const TListValues& list) {
  std::vector<std::string> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(U8(list.Lines.Get(i)));
  return values;
}

class ListWeights : public ::testing::Test {
 protected:
  void SetUp() override { SetBuiltinListFolder(rtl::S(QUORVANE_LISTS_DIR)); }
  String File(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    test_support::WriteBytes(path, bytes);
    return test_support::PathString(path);
  }
  test_support::ScratchDir dir;
};

// A file is weighted when its first line ends in a TAB and a number; then every line's text
// after its last TAB is its weight. Any other file keeps each line whole, TABs and all.
TEST_F(ListWeights, FilesWhoseFirstLineEndsInATabAndANumberAreWeighted) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> values;
    std::vector<double> weights;  // empty: every line alike
  } cases[] = {
      {"weights", "US\t40\nGB\t20\nDE\t15\n", {"US", "GB", "DE"}, {40, 20, 15}},
      {"decimals, blanks around a weight, a zero",
       "a\t 2.5 \r\nb\t0.25\r\nnever\t0\r\n",
       {"a", "b", "never"},
       {2.5, 0.25, 0}},
      {"a value may hold TABs: the last one goes before the weight",
       "a\tb\t3\nc\t\t1\n",
       {"a\tb", "c\t"},
       {3, 1}},
      {"a line without a TAB weighs 1, an empty one too", "x\t3\ny\n\n", {"x", "y", ""}, {3, 1, 1}},
      {"an empty value may be weighted", "\t2\nz\t1", {"", "z"}, {2, 1}},
      {"minus zero is zero", "x\t-0\ny\t1", {"x", "y"}, {0, 1}},
      {"Windows-1252", "Caf\xE9\t3\nx\t1\n", {"Café", "x"}, {3, 1}},
      {"UTF-16 LE",
       test_support::Utf16FileBytes(u"\u00e9t\u00e9\t1\r\nhiver\t3\r\n", false),
       {"été", "hiver"},
       {1, 3}},
      {"no TAB at all", "alpha\nBeta\n", {"alpha", "Beta"}, {}},
      {"first line's text after its TAB is no number", "a\tb\nc\t5\n", {"a\tb", "c\t5"}, {}},
      {"first line ends in a TAB", "x\t\ny\t2\n", {"x\t", "y\t2"}, {}},
      {"a TAB only on a later line", "x\ny\t2\n", {"x", "y\t2"}, {}},
      {"an exponent is no number", "x\t1e3\ny\t2\n", {"x\t1e3", "y\t2"}, {}},
      {"empty file", "", {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = ResolveListTag(File("list" + std::to_string(n++) + ".txt", c.bytes));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->Problem.empty()) << U8(list->Problem);
    EXPECT_EQ(ValuesOf(*list), c.values);
    EXPECT_EQ(list->Weights.Keep.empty(), c.weights.empty());
    if (c.weights.empty() || c.values.empty()) continue;
    double sum = 0;
    for (double w : c.weights) sum += w;
    const std::vector<double> chances = ChancesOf(*list);
    ASSERT_EQ(chances.size(), c.weights.size());
    for (size_t i = 0; i < chances.size(); ++i)
      EXPECT_NEAR(chances[i], c.weights[i] / sum, 1e-12) << "line " << i + 1;
  }
}

// 200 000 rows of a column drawing from a weighted file: each value as often as its weight
// says (chi-square with 4 degrees of freedom; 30 is far beyond chance), the weight 0 never.
TEST_F(ListWeights, ARunDrawsEachValueInProportionToItsWeight) {
  const String path = File("countries.tsv", "US\t40\nGB\t20\nnone\t0\nDE\t15\nFR\t2.5\nNL\t1\n");
  const std::vector<std::pair<std::string, double>> weights = {
      {"US", 40}, {"GB", 20}, {"DE", 15}, {"FR", 2.5}, {"NL", 1}};
  rtl::TStringList columns;
  columns.Add(u"country=%%LIST:" + path + u"%%");
  for (const bool plan : {true, false}) {
    SCOPED_TRACE(plan ? "planned" : "general pass");
    TRowProgramOptions options;
    options.plan = plan;
    const auto program = TRowProgram::Compile(columns, TMacroTags(), nullptr, options);
    TRowState state;
    program->Start(state, 1);
    rtl::RandSeed(20261216);
    constexpr int kRows = 200'000;
    std::map<std::string, int64_t> counts;
    for (int64_t row = 1; row <= kRows; ++row) {
      program->Generate(row, state);
      ++counts[U8(String(state.Values()[0]))];
    }
    EXPECT_EQ(counts.count("none"), 0u);
    double sum = 0;
    for (const auto& w : weights) sum += w.second;
    double chi = 0;
    for (const auto& [value, weight] : weights) {
      const double expected = kRows * weight / sum;
      const double got = static_cast<double>(counts[value]);
      chi += (got - expected) * (got - expected) / expected;
    }
    EXPECT_LT(chi, 30.0) << "US " << counts["US"] << ", GB " << counts["GB"] << ", DE "
                         << counts["DE"] << ", FR " << counts["FR"] << ", NL " << counts["NL"];
    EXPECT_EQ(counts.size(), weights.size());
  }
}

// A file that is not weighted draws each line alike from the same draws as before weights
// existed (one RandomInt over the lines per value), so a seeded run writes the same values.
TEST_F(ListWeights, FilesThatAreNotWeightedDrawAsBefore) {
  const std::string files[] = {"alpha\nBeta\ngamma\n\nZ\xC3\xBCrich\n", "a\tb\nc\td e\nf\n",
                               "x\t\ny\t2z\n"};
  int n = 0;
  for (const std::string& bytes : files) {
    const String path = File("plain" + std::to_string(n++) + ".txt", bytes);
    rtl::TUtf8Lines lines;
    lines.LoadFromFile(path);
    rtl::TStringList columns;
    columns.Add(u"v=%%LIST:" + path + u"%%");
    const auto program = TRowProgram::Compile(columns, TMacroTags(), nullptr, {});
    TRowState state;
    program->Start(state, 1);
    rtl::RandSeed(7);
    std::vector<String> drawn;
    for (int64_t row = 1; row <= 500; ++row) {
      program->Generate(row, state);
      drawn.emplace_back(state.Values()[0]);
    }
    rtl::RandSeed(7);
    for (size_t i = 0; i < drawn.size(); ++i)
      ASSERT_EQ(U8(drawn[i]), U8(lines.Get(rtl::RandomInt(lines.Count())))) << "file " << n;
  }
}

// Every weight that cannot be drawn: what the list says, the pattern check's finding for
// the column, and the refusal when a run is prepared (on both of the row program's paths),
// naming the column.
TEST_F(ListWeights, WeightsThatCannotBeDrawnAreFoundAndRefusedNamingTheColumn) {
  struct Case {
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"US\t40\nGB\t-2\n", "line 2 has a negative weight: \"-2\""},
      {"US\t-1\nGB\t2\n", "line 1 has a negative weight: \"-1\""},
      {"US\t40\nGB\tmany\n", "line 2 has a weight that is no number: \"many\""},
      {"US\t40\nGB\t\n", "line 2 has a weight that is no number: \"\""},
      {"US\t40\nGB\t2,5\n", "line 2 has a weight that is no number: \"2,5\""},
      {"US\t0\nGB\t0.0\n", "has only weights of zero"},
      {"US\t18446744073709551615\nGB\t1\n", "has weights too large to draw exactly"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const String path = File("bad" + std::to_string(n++) + ".tsv", c.bytes);
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(U8(ResolveListTag(path)->Problem).rfind(c.problem, 0), 0u)
        << U8(ResolveListTag(path)->Problem);

    const String tag = u"%%LIST:" + path + u"%%";
    TPatternCheckInputs in;
    in.Columns.Add(u"ok=[0-9]");
    in.Columns.Add(u"country=" + tag);
    const std::vector<TPatternWarning> found = CheckPatterns(in);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Kind, TPatternFinding::pfBadTagParameters);
    EXPECT_EQ(found[0].Where, u"column country");
    EXPECT_NE(U8(found[0].What).find(U8(tag) + " " + c.problem), std::string::npos)
        << U8(found[0].Text());

    rtl::TStringList columns;
    columns.Add(u"ok=[0-9]");
    columns.Add(u"country=x" + tag);
    for (const bool plan : {true, false}) {
      TRowProgramOptions options;
      options.plan = plan;
      try {
        TRowProgram::Compile(columns, TMacroTags(), std::make_shared<TRotateLists>(), options);
        ADD_FAILURE() << "not refused";
      } catch (const EBadTagParameters& e) {
        EXPECT_EQ(e.Where(), u"country");
        EXPECT_EQ(U8(e.Message()).rfind("Column \"country\": " + U8(tag) + " " + c.problem, 0), 0u)
            << U8(e.Message());
      }
    }
  }
}

// The check reads a file again once it changed (it keeps what it read per file as it
// stands), and a file that is not weighted is never read whole for it.
TEST_F(ListWeights, TheCheckSeesAFileAsItIsNow) {
  const String path = File("w.tsv", "US\t40\nGB\t-2\n");
  const auto warnings = [&] {
    TPatternCheckInputs in;
    in.Columns.Add(u"country=%%LIST:" + path + u":upper%%");
    return CheckPatterns(in).size();
  };
  EXPECT_EQ(warnings(), 1u);
  EXPECT_EQ(warnings(), 1u);
  File("w.tsv", "US\t40\nGB\t2\n");
  EXPECT_EQ(warnings(), 0u);
  File("w.tsv", "US\t40\nGB\t-2.5\n");
  EXPECT_EQ(warnings(), 1u);
  // A long first line without weights, then a negative weight far into the file: the start
  // says the file is not weighted, as the run reads it.
  File("w.tsv", std::string(70000, 'x') + "\nGB\t-2\n");
  EXPECT_EQ(warnings(), 0u);
  File("w.tsv", std::string(70000, 'x') + "\t1\nGB\t-2\n");
  EXPECT_EQ(warnings(), 1u);
}

// A list a rotate line brings as text is read when the run is prepared, naming the rotate
// list; one that only text drawn for a row forms stops that row instead of drawing nothing.
TEST_F(ListWeights, ListsBroughtAsTextAreRefusedToo) {
  const String path = File("bad.tsv", "a\t1\nb\t-3\n");
  auto rotates = std::make_shared<TRotateLists>();
  rotates->Add(u"<C>", [&] {
    rtl::TStringList lines;
    lines.Add(u"fine");
    lines.Add(u"%%LIST:" + path + u"%%");
    return lines;
  }());
  rtl::TStringList columns;
  columns.Add(u"c=<C>");
  const std::string problem = "%%LIST:" + U8(path) + "%% line 2 has a negative weight: \"-3\"";
  for (const bool asPatterns : {false, true}) {
    TRowProgramOptions options;
    options.rotateAsPatterns = asPatterns;
    try {
      TRowProgram::Compile(columns, TMacroTags(), rotates, options);
      ADD_FAILURE() << "not refused";
    } catch (const EBadTagParameters& e) {
      EXPECT_EQ(e.Where(), u"<C>");
      EXPECT_EQ(U8(e.Message()), "Rotate list <C>: " + problem);
    }
  }

  rtl::TStringList drawn;
  drawn.Add(u"c=\\%\\%LIST:(" + AsPatternText(path) +
            u")\\%\\%");  // the name exists only once drawn
  for (const bool plan : {true, false}) {
    TRowProgramOptions options;
    options.plan = plan;
    const auto program = TRowProgram::Compile(drawn, TMacroTags(), nullptr, options);
    TRowState state;
    program->Start(state, 1);
    try {
      program->Generate(1, state);
      ADD_FAILURE() << "a row was made";
    } catch (const EBadTagParameters& e) {
      EXPECT_EQ(U8(e.Message()), problem);
    }
  }
}

}  // namespace
