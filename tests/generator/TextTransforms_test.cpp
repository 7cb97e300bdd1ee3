// The text transforms after a reference or a list name (%%=name:ascii:lower%%,
// %%LIST:cities:upper%%): what each makes of a value, how the suffix is told apart from a
// name that holds ':', and that both paths of the row program give the same values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generator/BuiltinLists.h"
#include "generator/PatternCheck.h"
#include "generator/PredefinedTags.h"
#include "generator/RowProgram.h"
#include "generator/TextTransforms.h"
#include "generator/ValueTagSteps.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;
using rtl::StringView;

std::string U8(StringView s) { return rtl::StringToUtf8(String(s)); }

TTextTransforms Steps(std::initializer_list<TTextTransform> steps) {
  TTextTransforms t;
  for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) t.Prepend(*it);
  return t;
}

constexpr auto kLower = TTextTransform::Lower;
constexpr auto kUpper = TTextTransform::Upper;
constexpr auto kAscii = TTextTransform::Ascii;

TEST(TextTransforms, MapEachValueAsDocumented) {
  struct Case {
    const char16_t* text;
    TTextTransforms steps;
    const char16_t* expected;
  } cases[] = {
      {u"Zürich", Steps({kUpper}), u"ZÜRICH"},
      {u"ÉLODIE Ñúñez", Steps({kLower}), u"élodie ñúñez"},
      {u"Bria Purdy", Steps({kLower}), u"bria purdy"},
      // One character at a time: ß has no one-character capital, İ lowers to i.
      {u"Straße", Steps({kUpper}), u"STRAßE"},
      {u"İstanbul", Steps({kLower}), u"istanbul"},
      {u"ΟΔΥΣΣΕΥΣ", Steps({kLower}), u"οδυσσευσ"},
      {u"Москва ёж", Steps({kUpper}), u"МОСКВА ЁЖ"},
      {u"ǅemal", Steps({kUpper}), u"ǄEMAL"},
      {u"ǅemal", Steps({kLower}), u"ǆemal"},
      {u"Ａｂｃ", Steps({kLower}), u"ａｂｃ"},
      {u"x\U0001F600y", Steps({kUpper}), u"X\U0001F600Y"},
      // ASCII: Latin letters spelled in ASCII, everything else dropped.
      {u"Straße", Steps({kAscii}), u"Strasse"},
      {u"Øystein Ærø", Steps({kAscii}), u"Oystein AEro"},
      {u"Łódź Đakovo Þór", Steps({kAscii}), u"Lodz Dakovo THor"},
      {u"Œuvre ﬁn Ĳssel", Steps({kAscii}), u"OEuvre fin IJssel"},
      {u"e\u0301te\u0301", Steps({kAscii}), u"ete"},  // combining accents dropped
      {u"東京 Tokyo Москва", Steps({kAscii}), u" Tokyo "},
      {u"a\U0001F600b", Steps({kAscii}), u"ab"},
      {u"ßßx", Steps({kAscii}), u"ssssx"},
      {u"ÀÉÎõü", Steps({kAscii, kLower}), u"aeiou"},
      // The order written is the order applied: ß folds to ss before it is upper-cased.
      {u"Weiß", Steps({kAscii, kUpper}), u"WEISS"},
      {u"Weiß", Steps({kUpper, kAscii}), u"WEIss"},
      {u"", Steps({kAscii, kUpper}), u""},
  };
  for (const Case& c : cases) {
    String text = u"keep:";
    const size_t from = text.size();
    text += c.text;
    ApplyTextTransforms(c.steps, text, from);
    EXPECT_EQ(U8(text), "keep:" + U8(c.expected)) << U8(c.text);
  }
}

// Lower and upper case agree with each other over the whole plane: a character that maps
// to another maps back (where Unicode's mappings are each other's), and ASCII maps as ASCII.
TEST(TextTransforms, CaseMappingsOfLatinGreekAndCyrillicGoBothWays) {
  int pairs = 0;
  for (char32_t c = 0x41; c < 0x530; ++c) {
    const auto u = static_cast<char16_t>(c);
    const char16_t lower = LowerUnit(u);
    if (lower == u) continue;
    // Every capital of these blocks that lowers comes back from its small letter, but for
    // the few with two capitals (İ, ϴ, ϒ-like forms) that share one small letter.
    if (UpperUnit(lower) == u) ++pairs;
    EXPECT_NE(UpperUnit(lower), lower) << std::hex << static_cast<int>(c);
  }
  EXPECT_GT(pairs, 400);
  EXPECT_EQ(LowerUnit(u'Q'), u'q');
  EXPECT_EQ(UpperUnit(u'q'), u'Q');
  EXPECT_EQ(UpperUnit(u'1'), u'1');
  EXPECT_EQ(UpperUnit(u'\u00e9'), u'\u00c9');
  EXPECT_EQ(LowerUnit(u'\u0416'), u'\u0436');  // Ж ж
  EXPECT_EQ(UpperUnit(u'\u03c2'), u'\u03a3');  // ς Σ
}

// A name that is a column's (or a list's) as written keeps meaning it; only otherwise are
// transform names taken off its end.
TEST(TextTransforms, SuffixesAreTakenOnlyWhenTheWholeNameIsNoColumns) {
  const std::vector<String> names = {u"first_name", u"x:y", u"x:lower", u"a:ascii:b"};
  struct Case {
    const char16_t* params;
    int column;
    TTextTransforms steps;
  } cases[] = {
      {u"first_name", 0, {}},
      {u"first_name:lower", 0, Steps({kLower})},
      {u"FIRST_NAME:UPPER", 0, Steps({kUpper})},
      {u"first_name:ascii:lower", 0, Steps({kAscii, kLower})},
      {u"x:y", 1, {}},
      {u"x:y:upper", 1, Steps({kUpper})},
      {u"x:lower", 2, {}},  // the column of that name, not x lowered
      {u"x:lower:upper", 2, Steps({kUpper})},
      {u"a:ascii:b", 3, {}},
      {u"a:ascii:b:lower", 3, Steps({kLower})},
      {u"first_name:bogus", -1, {}},
      {u"nope:lower", -1, {}},
      {u"first_name:lower:", -1, {}},
      {u"", -1, {}},
  };
  for (const Case& c : cases) {
    TTextTransforms got;
    EXPECT_EQ(FindColumnReference(names, c.params, got), c.column) << U8(c.params);
    EXPECT_EQ(got, c.steps) << U8(c.params);
  }
}

class TransformedValues : public ::testing::Test {
 protected:
  void SetUp() override { SetBuiltinListFolder(rtl::S(QUORVANE_LISTS_DIR)); }

  // The rows of the columns on both of the row program's paths; they must agree.
  std::vector<std::vector<String>> Rows(const std::vector<String>& AColumns, int ARows = 300) {
    rtl::TStringList columns;
    for (const String& c : AColumns) columns.Add(c);
    std::vector<std::vector<String>> byPath[2];
    for (const bool plan : {true, false}) {
      TRowProgramOptions options;
      options.plan = plan;
      const auto program = TRowProgram::Compile(columns, TMacroTags(), nullptr, options);
      TRowState state;
      program->Start(state, 1);
      rtl::RandSeed(11);
      for (int64_t row = 1; row <= ARows; ++row) {
        program->Generate(row, state);
        byPath[plan].emplace_back(state.Values().begin(), state.Values().end());
      }
    }
    EXPECT_EQ(byPath[0], byPath[1]) << "the planned steps and the general pass differ";
    return byPath[1];
  }
  test_support::ScratchDir dir;
};

TEST_F(TransformedValues, AReferenceIsTheReferredValueTransformed) {
  const auto rows = Rows({
      u"first_name=%%LIST:first_names%%",
      u"last_name=(Ødegård|Müller|O'Brien|Straße)",
      u"email=%%=first_name:ascii:lower%%\\.%%=last_name:ascii:lower%%[0-9]{3}@example\\.com",
      u"shout=%%=last_name:upper%%",
      u"later=%%=right:lower%%",  // a column to its right, as drawn
      u"right=[A-Z]{4}",
  });
  for (const auto& r : rows) {
    String first = r[0], last = r[1], right = r[5];
    ApplyTextTransforms(Steps({kAscii, kLower}), first);
    ApplyTextTransforms(Steps({kAscii, kLower}), last);
    ApplyTextTransforms(Steps({kLower}), right);
    ASSERT_EQ(U8(r[2].substr(0, r[2].size() - 15)), U8(first + u"." + last));
    EXPECT_EQ(U8(r[2].substr(r[2].size() - 12)), "@example.com");
    String upper = r[1];
    ApplyTextTransforms(Steps({kUpper}), upper);
    EXPECT_EQ(U8(r[3]), U8(upper));
    EXPECT_EQ(U8(r[4]), U8(right));
  }
}

// A column whose name holds ':' is referred to as before, and its value transformed by a
// suffix after the whole name; a NULL referred to stays empty; a list pick transformed draws
// the same line as the list untransformed.
TEST_F(TransformedValues, NamesWithColonsNullsAndListPicks) {
  const auto rows = Rows({
      u"a:b=Ärger",
      u"x=%%=a:b%% %%=a:b:upper%% %%=A:B:ascii:lower%%",
      u"n=%%NULL:100%%",
      u"y=<%%=n:upper%%>",
      u"plain=%%LIST:cities%%",
  });
  for (const auto& r : rows) {
    EXPECT_EQ(U8(r[1]), "Ärger ÄRGER arger");
    EXPECT_EQ(U8(r[3]), "<>");
  }
  const auto picks = Rows({u"c=%%LIST:cities%%"});
  const auto upper = Rows({u"c=%%LIST:cities:upper%%"});
  const auto ascii = Rows({u"c=%%LIST:cities:ascii:lower%%"});
  for (size_t i = 0; i < picks.size(); ++i) {
    String expectedUpper = picks[i][0], expectedAscii = picks[i][0];
    ApplyTextTransforms(Steps({kUpper}), expectedUpper);
    ApplyTextTransforms(Steps({kAscii, kLower}), expectedAscii);
    ASSERT_EQ(U8(upper[i][0]), U8(expectedUpper)) << "row " << i + 1;
    ASSERT_EQ(U8(ascii[i][0]), U8(expectedAscii)) << "row " << i + 1;
  }
}

// A list file named with ':' in it is read as named; a file of that name without the suffix
// is transformed. The pattern check knows both as lists and names no missing file.
TEST_F(TransformedValues, ListFilesWhoseNamesHoldColons) {
  const auto path = dir / "names";
  test_support::WriteBytes(path, "Émile\n");
  test_support::WriteBytes(dir / "names:lower", "Kept\n");
  const String name = test_support::PathString(path);
  const auto rows = Rows({u"a=%%LIST:" + name + u":upper%%", u"b=%%LIST:" + name + u":lower%%",
                          u"c=%%LIST:" + name + u":lower:upper%%"},
                         3);
  for (const auto& r : rows) {
    EXPECT_EQ(U8(r[0]), "ÉMILE");
    EXPECT_EQ(U8(r[1]), "Kept");
    EXPECT_EQ(U8(r[2]), "KEPT");
  }
  TPatternCheckInputs in;
  in.Columns.Add(u"a=%%LIST:" + name + u":ascii:upper%%");
  in.Columns.Add(u"b=%%=a:lower%%");
  EXPECT_TRUE(CheckPatterns(in).empty());
  in.Columns.Add(u"c=%%=a:shout%%");
  const auto found = CheckPatterns(in);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Kind, TPatternFinding::pfNoSuchColumn);
}

// A misspelt name is suggested with the transforms written after it.
TEST_F(TransformedValues, TheCheckSuggestsNamesWithTheirTransforms) {
  struct Case {
    const char16_t* column;
    TPatternFinding kind;
    const char* fix;
  } cases[] = {
      {u"b=%%=first_nam:ascii:lower%%", TPatternFinding::pfNoSuchColumn,
       "did you mean %%=first_name:ascii:lower%%?"},
      {u"b=%%=irst_name%%", TPatternFinding::pfNoSuchColumn, "did you mean %%=first_name%%?"},
      {u"b=%%LIST:firstnames:upper%%", TPatternFinding::pfUnknownList,
       "did you mean %%LIST:first_names:upper%%?"},
  };
  for (const Case& c : cases) {
    TPatternCheckInputs in;
    in.Columns.Add(u"first_name=%%LIST:first_names%%");
    in.Columns.Add(c.column);
    const auto found = CheckPatterns(in);
    ASSERT_EQ(found.size(), 1u) << U8(c.column);
    EXPECT_EQ(found[0].Kind, c.kind) << U8(c.column);
    EXPECT_EQ(U8(found[0].Fix).rfind(c.fix, 0), 0u) << U8(found[0].Text());
  }
}

}  // namespace
