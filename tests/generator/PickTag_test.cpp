// %%PICK:Value=Weight,...%%: how its parameters are read, how often each value is drawn,
// and how parameters that cannot be read stop a run (and are found by the pattern check).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generator/PatternCheck.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

// The chance of each value as the table draws it: a column is chosen with chance 1 / Count,
// then its own value with Keep / Span, else its alias.
std::vector<double> ChancesOf(const TPickTable& t) {
  const double n = static_cast<double>(t.Values.size());
  const double span = static_cast<double>(t.Span);
  std::vector<double> chances(t.Values.size(), 0.0);
  for (size_t c = 0; c < t.Values.size(); ++c) {
    chances[c] += static_cast<double>(t.Keep[c]) / span / n;
    chances[t.Alias[c]] += static_cast<double>(t.Span - t.Keep[c]) / span / n;
  }
  return chances;
}

TEST(PickTag, ReadsValuesAndWeightsIntoExactChances) {
  struct Case {
    const char16_t* params;
    std::vector<String> values;
    std::vector<double> weights;
  } cases[] = {
      {u"US=40,GB=20,DE=15", {u"US", u"GB", u"DE"}, {40, 20, 15}},
      // Without '=' an item weighs 1; blanks around a weight are no part of it, blanks in
      // a value are.
      {u"a,b=3, c = 2 ", {u"a", u"b", u" c "}, {1, 3, 2}},
      {u"only", {u"only"}, {1}},
      {u"x=2.5,y=0.25,z=7", {u"x", u"y", u"z"}, {2.5, 0.25, 7}},
      {u"never=0,always=1,-zero=-0", {u"never", u"always", u"-zero"}, {0, 1, 0}},
      // Escapes: \, \= \\ \% stand for the character; the value is text, not a pattern.
      {u"a\\,b=2,x\\=y,back\\\\slash=1,50\\%=1,[0-9]{2}=1",
       {u"a,b", u"x=y", u"back\\slash", u"50%", u"[0-9]{2}"},
       {2, 1, 1, 1, 1}},
      // An empty value may be weighted like any other.
      {u"=3,n", {u"", u"n"}, {3, 1}},
      // Digits past the ninth after the point are dropped.
      {u"a=0.0000000019,b=0.000000001", {u"a", u"b"}, {1, 1}},
  };
  for (const Case& c : cases) {
    TPickTable t;
    String problem;
    ASSERT_TRUE(ParsePick(c.params, t, problem)) << U8(c.params) << ": " << U8(problem);
    EXPECT_EQ(t.Values, c.values) << U8(c.params);
    double sum = 0;
    for (double w : c.weights) sum += w;
    const std::vector<double> chances = ChancesOf(t);
    for (size_t i = 0; i < c.weights.size() && i < chances.size(); ++i)
      EXPECT_NEAR(chances[i], c.weights[i] / sum, 1e-12) << U8(c.params) << " item " << i;
  }
}

TEST(PickTag, DrawsEachValueInProportionToItsWeight) {
  TPickTable t;
  String problem;
  ASSERT_TRUE(ParsePick(u"US=40,GB=20,none=0,DE=15,FR=2.5", t, problem)) << U8(problem);
  const std::vector<double> weights = {40, 20, 0, 15, 2.5};
  constexpr int kDraws = 200'000;
  rtl::RandSeed(20261216);
  std::map<String, int64_t> counts;
  String value;
  for (int i = 0; i < kDraws; ++i) {
    value.clear();
    AppendPick(t, value);
    ++counts[value];
  }
  EXPECT_EQ(counts.count(u"none"), 0u) << "a value of weight 0 was drawn";
  // Pearson's statistic over the four values that may be drawn: 3 degrees of freedom, for
  // which 30 is passed by chance about once in a million runs.
  double chi = 0;
  for (size_t i = 0; i < t.Values.size(); ++i) {
    if (weights[i] == 0) continue;
    const double expected = kDraws * weights[i] / 77.5;
    const double got = static_cast<double>(counts[t.Values[i]]);
    chi += (got - expected) * (got - expected) / expected;
  }
  EXPECT_LT(chi, 30.0) << "US " << counts[u"US"] << ", GB " << counts[u"GB"] << ", DE "
                       << counts[u"DE"] << ", FR " << counts[u"FR"];
  int64_t all = 0;
  for (const auto& [v, n] : counts) all += n;
  EXPECT_EQ(all, kDraws);
}

TEST(PickTag, ASingleValueIsAlwaysDrawn) {
  TPickTable t;
  String problem;
  ASSERT_TRUE(ParsePick(u"yes=0.5", t, problem));
  rtl::RandSeed(3);
  for (int i = 0; i < 1000; ++i) {
    String v;
    AppendPick(t, v);
    ASSERT_EQ(v, u"yes");
  }
}

// Every malformed form: what ParsePick says, the pattern check's finding for the column,
// and the refusal when a run is prepared (on both of the row program's paths), naming the
// column.
TEST(PickTag, ParametersThatCannotBeReadAreFoundAndRefusedNamingTheColumn) {
  struct Case {
    const char16_t* params;
    const char* problem;
  } cases[] = {
      {u"", "has no items"},
      {u"a=x", "has a weight that is no number: \"x\""},
      {u"a=1,b=", "has a weight that is no number: \"\""},
      {u"a=1e3", "has a weight that is no number: \"1e3\""},
      {u"a=1=2", "has a weight that is no number: \"1=2\""},
      {u"a=5,b=-1", "has a negative weight: \"-1\""},
      {u"a=0,b=0.0", "has only weights of zero"},
      {u"a=1,b\\", "ends in a lone backslash"},
      {u"a=18446744073709551615,b=1", "has weights too large to draw exactly"},
  };
  for (const Case& c : cases) {
    const String params(c.params);
    TPickTable t;
    String problem;
    EXPECT_FALSE(ParsePick(params, t, problem)) << U8(params);
    EXPECT_EQ(U8(problem).rfind(c.problem, 0), 0u) << U8(params) << ": " << U8(problem);

    const String tag = u"%%PICK:" + params + u"%%";
    TPatternCheckInputs in;
    in.Columns.Add(u"ok=[0-9]");
    in.Columns.Add(u"country=" + tag);
    const std::vector<TPatternWarning> found = CheckPatterns(in);
    ASSERT_EQ(found.size(), 1u) << U8(tag);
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
        ADD_FAILURE() << U8(tag) << " was not refused";
      } catch (const EBadTagParameters& e) {
        EXPECT_EQ(e.Where(), u"country");
        EXPECT_EQ(U8(e.Message()).rfind("Column \"country\": " + U8(tag) + " " + c.problem, 0), 0u)
            << U8(e.Message());
      }
    }
  }
}

// A tag the rotate lines bring as text is read when the run is prepared, naming the list;
// one that only text drawn for a row forms stops the row instead of yielding nothing.
TEST(PickTag, TagsBroughtAsTextAreRefusedToo) {
  auto rotates = std::make_shared<TRotateLists>();
  rotates->Add(u"<C>", [] {
    rtl::TStringList lines;
    lines.Add(u"fine");
    lines.Add(u"%%PICK:a=-2%%");
    return lines;
  }());
  rtl::TStringList columns;
  columns.Add(u"c=<C>");
  for (const bool asPatterns : {false, true}) {
    TRowProgramOptions options;
    options.rotateAsPatterns = asPatterns;
    try {
      TRowProgram::Compile(columns, TMacroTags(), rotates, options);
      ADD_FAILURE() << "not refused";
    } catch (const EBadTagParameters& e) {
      EXPECT_EQ(e.Where(), u"<C>");
      EXPECT_EQ(U8(e.Message()), "Rotate list <C>: %%PICK:a=-2%% has a negative weight: \"-2\"");
    }
  }

  rtl::TStringList drawn;
  drawn.Add(u"c=\\%\\%PICK:a=(x)\\%\\%");  // the weight "x" exists only once drawn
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
      EXPECT_EQ(U8(e.Message()), "%%PICK:a=x%% has a weight that is no number: \"x\"");
    }
  }
}

// Text drawn for each row may form a new pick row after row (here the pick of a value drawn
// beside it): beyond the picks kept, each is read for its row, and every row still gets its
// own value.
TEST(PickTag, PicksFormedAnewEachRowAreDrawnForTheirRow) {
  rtl::TStringList columns;
  columns.Add(u"a=[a-z]{12}");
  columns.Add(u"b=\\%\\%PICK:%%=a%%\\%\\%");
  for (const bool plan : {true, false}) {
    TRowProgramOptions options;
    options.plan = plan;
    const auto program = TRowProgram::Compile(columns, TMacroTags(), nullptr, options);
    TRowState state;
    program->Start(state, 1);
    rtl::RandSeed(5);
    for (int64_t row = 1; row <= 2000; ++row) {
      program->Generate(row, state);
      ASSERT_EQ(state.Values()[1], state.Values()[0]) << "row " << row << (plan ? " planned" : "");
    }
  }
}

}  // namespace
