// The types inferred from column patterns, and what the generator really makes of each.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "generator/ColumnType.h"
#include "generator/RowProgram.h"
#include "generator/RowValueGenerator.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

const TColumnType kText{};
const TColumnType kInteger{TColumnKind::Integer};
const TColumnType kDate{TColumnKind::Date};
const TColumnType kTimestamp{TColumnKind::Timestamp};
const TColumnType kUuid{TColumnKind::Uuid};
TColumnType Numeric(int AScale) { return TColumnType{TColumnKind::Numeric, AScale}; }

struct PatternCase {
  const char16_t* pattern;
  TColumnType type;
};

// Every value of a type, as a database reads it.
std::regex ValueShape(const TColumnType& AType) {
  switch (AType.kind) {
    case TColumnKind::Integer: return std::regex("-?(0|[1-9][0-9]*)");
    case TColumnKind::Numeric:
      return std::regex("-?(0|[1-9][0-9]*)\\.[0-9]{" + std::to_string(AType.scale) + "}");
    case TColumnKind::Date: return std::regex("[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])");
    case TColumnKind::Timestamp:
      return std::regex(
          "[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01]) "
          "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]");
    case TColumnKind::Uuid:
      return std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    default: return std::regex("(.|\n)*");
  }
}

const PatternCase kTypedPatterns[] = {
    {u"%%ROW%%", kInteger},
    {u"%%row%%", kInteger},
    {u"%%ROW:10,-5%%", kInteger},
    {u"%%Row:-3%%", kInteger},
    {u"%%ROW:-9223372036854775807,1000%%", kInteger},
    {u"%%NUM:1,5%%", kInteger},
    {u"%%num: -5 , 5 %%", kInteger},
    {u"%%NUM:9223372036854775806,9223372036854775807%%", kInteger},
    {u"%%NUM:0.00,99.99%%", Numeric(2)},
    {u"%%NUM:.5,5.%%", Numeric(1)},
    {u"%%NUM:-1,1.000%%", Numeric(3)},
    {u"%%NUM:-0.000000000000000001,0%%", Numeric(18)},
    {u"%%DATE%%", kDate},
    {u"%%DATE:2020-01-01,2020-12-31%%", kDate},
    {u"%%date:2020-01-01,10%%", kDate},
    {u"%%DATE:9999-12-01,9999-12-31%%", kDate},
    {u"%%DATE:2020-02-29%%", kDate},
    {u"%%DATE:2021-01-01,2020-01-01%%", kDate},  // counted forward from the start
    {u"%%DATETIME%%", kTimestamp},
    {u"%%DATETIME:2020-01-01 00:00:00,2020-12-31 23:59:59%%", kTimestamp},
    {u"%%DateTime:2020-01-01 12:00,3600%%", kTimestamp},
    {u"%%UUID%%", kUuid},
    {u"%%uuid%%", kUuid},
    // A shape spreads the values over the same range: the type stays the bounds'.
    {u"%%NUM:0.00,999.99,normal:250,80%%", Numeric(2)},
    {u"%%NUM:1,1000000,zipf:1.1%%", kInteger},
    {u"%%num:1,500, Exponential:40 %%", kInteger},
    {u"%%NUM:1,1000,lognormal:50,1.5%%", kInteger},
    {u"%%NUM:-5.5,5.5,ordered%%", Numeric(1)},
    {u"%%DATE:2020-01-01,2024-12-31,normal:2022-06-30,200%%", kDate},
    {u"%%DATE:2020-01-01,365,ordered%%", kDate},
    {u"%%DATE:2020-01-01,2020-12-31,zipf:2%%", kDate},
    {u"%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,ordered%%", kTimestamp},
    {u"%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,exponential:6h%%", kTimestamp},
    {u"%%DATETIME:2024-01-01 00:00:00,86400,lognormal:3600,1%%", kTimestamp},
    // Groups around the tag (a macro tag's pattern is put in one) draw it as it is.
    {u"(%%ROW%%)", kInteger},
    {u"((%%NUM:0.0,1.0%%))", Numeric(1)},
    {u"(%%DATETIME%%)", kTimestamp},
};

TEST(InferColumnType, OneWholeTagGivesItsType) {
  for (const PatternCase& c : kTypedPatterns)
    EXPECT_EQ(ColumnTypeName(InferColumnType(c.pattern)), ColumnTypeName(c.type)) << U8(c.pattern);
}

TEST(InferColumnType, AnythingElseStaysText) {
  const char16_t* cases[] = {
      // Something around the tag, or more than one tag.
      u"x%%ROW%%", u"%%ROW%%x", u" %%ROW%%", u"%%ROW%% ", u"%%NUM:1,5%%%%NUM:1,5%%",
      u"%%UUID%%%%UUID%%", u"%%ROW%%%%ROW%%", u"%%NUM:1,5%%.5",
      // Pattern syntax around or after a predefined tag: the text drawn is another.
      u"%%ROW%%{2}", u"(%%ROW%%){2}", u"(%%ROW%%", u"%%ROW%%)", u"(%%ROW%%))",
      u"(%%ROW%%)|(%%ROW%%)", u"(%%ROW%%|)", u"(x)%%ROW%%", u"%%ROW%%|%%ROW%%", u"%%ROW%%?",
      u"\\%%ROW%%", u"%%DATE:2020-01-01,2020-12-31%%?", u"[0-9]+", u"[0-9]{6}", u"", u"%%ROW",
      // Pattern syntax inside the parameters: the tag is read from the drawn text ('.' is
      // any character, so no moment reads; an alternation splits the tag).
      u"%%DATETIME:2020-01-01 00:00:00.500,10%%", u"%%ROW:1,1|2%%",
      // Tags of other kinds.
      u"%%NULL:10%%", u"%%NULL:0%%", u"%%TIME%%", u"%%TIME:08:00,17:00%%",
      u"%%FORMATDT:yyyy-mm-dd,2020-01-01,2020-12-31%%", u"%%LIST:cities%%", u"%%PICK:1=1,2=1%%",
      u"%%=other%%",
      // Parameters that do not read: the tag yields the empty text, or other text.
      u"%%NUM:a,5%%", u"%%NUM:1%%", u"%%NUM:1,5,7%%", u"%%ROW:x,1%%", u"%%ROW:1,%%",
      u"%%NUM:0.5,5.5,zipf:1%%", u"%%NUM:1,5,normal:3,0%%",
      u"%%DATE:2020-01-01,2020-12-31,normal:x,1%%", u"%%DATETIME:2020-01-01 00:00:00,10,zipf%%",
      u"%%ROW:1.5,1%%", u"%%DATE:2020-13-01,2021-01-01%%", u"%%DATE:2020-01-01,-5%%",
      u"%%DATE:yesterday%%", u"%%DATETIME:2020-01-01 25:00:00,10%%",
      // Values that leave 64 bits or the calendar: the tag yields the empty text then.
      u"%%ROW:9223372036854775807,1%%", u"%%ROW:1,9223372036854775807%%",
      u"%%ROW:-9223372036854775807,-10000000%%", u"%%DATE:9999-12-01,100%%",
      u"%%DATETIME:9999-12-31 23:59:00,3600%%"};
  for (const char16_t* pattern : cases)
    EXPECT_EQ(ColumnTypeName(InferColumnType(pattern)), u"text") << U8(pattern);
}

TEST(InferColumnType, ATagLeftUnevaluatedIsText) {
  const TPredefinedTagSet noRow = kAllPredefinedTags & ~PredefinedTagBit(ptRow);
  EXPECT_EQ(InferColumnType(u"%%ROW%%", noRow), kText);
  EXPECT_EQ(InferColumnType(u"%%ROW:1,1%%", noRow), kInteger);
  EXPECT_EQ(InferColumnType(u"%%DATE%%", PredefinedTagBit(ptDateTime)), kText);
}

// Each typed pattern's values, as the row program makes them, are values of the type: rows
// from the start, and far on, where a row range comes near the end of 64 bits.
TEST(InferColumnType, EveryValueTheGeneratorMakesIsOfTheInferredType) {
  rtl::RandSeed(7);
  TRowValueGenerator q;
  for (const PatternCase& c : kTypedPatterns) {
    rtl::TStringList columns;
    columns.Add(String(u"c=") + c.pattern);
    const auto program = q.Compile(columns, true);
    ASSERT_EQ(program->ColumnType(0), c.type) << U8(c.pattern);
    const std::regex shape = ValueShape(c.type);
    for (int64_t first : {int64_t{1}, kInferredRowsLimit - 100}) {
      TRowState state;
      program->Start(state, first);
      for (int64_t row = first; row < first + 100; ++row) {
        program->Generate(row, state);
        const std::string value = U8(String(state.Values()[0]));
        ASSERT_TRUE(std::regex_match(value, shape))
            << U8(c.pattern) << " row " << row << ": " << value;
        ASSERT_FALSE(state.Nulls()[0]);
      }
    }
  }
}

TEST(RowProgramTypes, ComeFromTheExpandedPatternAndTheRunsTagsAndLists) {
  test_support::ScratchDir scratch;
  test_support::WriteBytes(scratch.path() / "ids.txt", "7\n8\n");
  rtl::TStringList rotates;
  rotates.Add(u"UUID=" + test_support::PathString(scratch.path() / "ids.txt"));
  rtl::TStringList macros;
  macros.Add(u"<N>=%%ROW%%");
  macros.Add(u"<M>=%%NUM:1,9%%");
  rtl::TStringList columns;
  for (const char16_t* line : {u"a=%%ROW%%", u"b=<N>", u"c=((<M>))", u"d=%%NUM:0,0.5%%",
                               u"e=%%DATE%%", u"f=[a-z]{3}", u"g=%%UUID%%", u"h=%%NULL:50%%"})
    columns.Add(line);

  TRowValueGenerator q;
  q.SetMacroTagLines(macros);
  auto program = q.Compile(columns, true);
  const std::vector<TColumnType> expected = {kInteger, kInteger, kInteger, Numeric(1),
                                             kDate,    kText,    kUuid,    kText};
  EXPECT_EQ(program->ColumnTypes(), expected);
  // Unexpanded, a macro tag's name is text.
  EXPECT_EQ(q.Compile(columns, false)->ColumnType(1), kText);

  // A rotate list's name in the pattern: its lines stand there instead of the tag.
  q.LoadRotates(rotates);
  program = q.Compile(columns, true);
  EXPECT_EQ(program->ColumnType(6), kText);
  EXPECT_EQ(program->ColumnType(0), kInteger);

  // Tags left as they are: every value is the tag's text.
  q.LoadRotates({});
  q.SetEvaluatePredefinedTags(false);
  program = q.Compile(columns, true);
  EXPECT_EQ(program->ColumnTypes(), std::vector<TColumnType>(8, kText));
}

}  // namespace
