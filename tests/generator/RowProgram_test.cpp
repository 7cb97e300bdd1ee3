#include "generator/RowProgram.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "generator/RowValueGenerator.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;
using test_support::PathString;
using test_support::ScratchDir;
using test_support::WriteBytes;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

rtl::TStringList Lines(std::initializer_list<const char16_t*> lines) {
  rtl::TStringList list;
  for (const char16_t* l : lines) list.Add(l);
  return list;
}

struct RowProgramTest : ::testing::Test {
  // A rotate list of the given lines, named <A> (or another name).
  void AddRotate(const char16_t* name, const std::string& lines) {
    const auto path = scratch.path() / (U8(name).substr(1, 1) + ".txt");
    WriteBytes(path, lines);
    rotates.Add(String(name) + u"=" + PathString(path));
    q.LoadRotates(rotates);
  }
  std::vector<String> Row(const TRowProgram& p, TRowState& s, int64_t row) {
    p.Generate(row, s);
    return std::vector<String>(s.Values().begin(), s.Values().end());
  }
  ScratchDir scratch;
  rtl::TStringList rotates;
  TQuorvane q;
};

TEST_F(RowProgramTest, PlansWhereTheTextIsKnownAndFallsBackWhereDrawsCanFormATag) {
  AddRotate(u"<A>", "x\ny\n");
  struct Case {
    const char16_t* what;
    std::vector<const char16_t*> columns;
    int column;
    const char16_t* plan;
  } cases[] = {
      {u"no tags", {u"c=[0-9]{6}"}, 0, u"A: whole | B: none"},
      {u"a lone row tag", {u"c=%%ROW%%"}, 0, u"A: lit(%%ROW%%) | B: tag(%%ROW%%)"},
      {u"references, a row number and text",
       {u"f=<A>", u"l=[a-z]{3}", u"e=%%=f%%\\.%%=L%%%%ROW%%@example\\.com"},
       2,
       u"A: lit(%%=f%%.%%=L%%%%ROW%%@example.com) | B: copy(0) lit(.) copy(1) tag(%%ROW%%) "
       u"lit(@example.com)"},
      {u"a rotate name in the text", {u"c=n<A>[0-9]"}, 0, u"A: lit(n) rot(0) gen | B: none"},
      {u"drawn pieces around a tag",
       {u"c=[a-z]{2}%%DATE:2017-01-01,30%%[0-9]?"},
       0,
       u"A: gen lit(%%DATE:2017-01-01,30%%) gen | B: piece(0) tag(%%DATE:) piece(1)"},
      {u"a reference to a plain column on the right",
       {u"c=%%=d%%!", u"d=[0-9]{2}"},
       0,
       u"A: lit(%%=d%%!) | B: copy-drawn(1) lit(!)"},
      {u"a class that can draw the '%' of a tag",
       {u"c=%[%]ROW%%"},
       0,
       u"A: lit(%) gen lit(ROW%%) | B: general"},
      {u"an optional piece that can join a tag",
       {u"c=%%RO(x)?W%%"},
       0,
       u"A: lit(%%RO) gen lit(W%%) | B: general"},
      {u"a drawn tag parameter",
       {u"c=%%DATE:2017-01-[12]1%%"},
       0,
       u"A: lit(%%DATE:2017-01-) gen lit(1%%) | B: general"},
      {u"a rotate name inside an alternative", {u"c=(<A>|z)"}, 0, u"A: general | B: general"},
      {u"its own text", {u"c=x%%=c%%"}, 0, u"A: lit(x%%=c%%) | B: general"},
      {u"a right column whose tags it evaluates anew",
       {u"c=%%=d%%", u"d=%%ROW%%"},
       0,
       u"A: lit(%%=d%%) | B: general"},
      {u"an unknown column", {u"c=a%%=zz%%b"}, 0, u"A: lit(a%%=zz%%b) | B: lit(ab)"},
      {u"an unreadable date", {u"c=a%%DATE:junk%%b"}, 0, u"A: lit(a%%DATE:junk%%b) | B: lit(ab)"},
      {u"an unclosed tag", {u"c=%%ROW:5"}, 0, u"A: whole | B: none"},
  };
  for (const Case& c : cases) {
    rtl::TStringList columns;
    for (const char16_t* line : c.columns) columns.Add(line);
    const auto program = q.Compile(columns);
    EXPECT_EQ(U8(program->Describe(c.column)), U8(c.plan)) << U8(c.what);
  }
}

// The planned steps and the general text pass give the same values from the same draws:
// each row is made twice from one seed, once by the program and once by drawing the
// patterns alone and evaluating the tags with the text pass.
TEST_F(RowProgramTest, PlannedStepsGiveWhatTheTextPassGives) {
  AddRotate(u"<A>", "x\ny\nz\n");
  const std::vector<std::vector<const char16_t*>> sets = {
      {u"id=%%ROW%%", u"n=[A-Z][a-z]{2,6}", u"e=%%=n%%\\.%%=id%%@x\\.org"},
      {u"d=%%DATE:2017-12-31,2017-01-01%%", u"t=%%TIME:22:00:00,02:00:00%%"},
      {u"s=%%DATETIME:1900-01-01 00:00:00,2017-12-31 23:59:59%%", u"r=%%ROW:1000,-7%%"},
      {u"f=%%FORMATDT:yyyy/mm/dd hh:nn,2001-02-03 04:05:06,86400%%", u"g=<A>-%%=f%%"},
      {u"w=%%=v%%|", u"v=[0-9]{3}<A>", u"x=%%ROW:x%%%%ROW:5,5%%"},
      {u"a=%%DATE:2017-01-01,100000000%%", u"b=%%date:0001-01-01%%"},
  };
  for (const auto& set : sets) {
    rtl::TStringList columns;
    for (const char16_t* line : set) columns.Add(line);
    const auto program = q.Compile(columns);
    TRowProgramOptions rawOptions;
    rawOptions.predefined = false;
    const auto raw = TRowProgram::Compile(columns, q.MacroTags(), q.Rotates(), rawOptions);
    TRowState planned, drawn;
    program->Start(planned, 1);
    raw->Start(drawn, 1);
    for (int64_t row = 1; row <= 300; ++row) {
      rtl::RandSeed(static_cast<uint64_t>(row));
      const std::vector<String> got = Row(*program, planned, row);
      rtl::RandSeed(static_cast<uint64_t>(row));
      std::vector<String> values = Row(*raw, drawn, row);
      String scratch;
      for (size_t c = 0; c < values.size(); ++c) {
        std::vector<rtl::StringView> seen(values.begin(), values.end());
        TTagRow tagRow;
        tagRow.row = row;
        const rtl::TFormatSettings settings = TagReadingSettings();
        tagRow.settings = &settings;
        tagRow.names = &program->ColumnNames();
        tagRow.values = &seen;
        EvaluateTags(values[c], tagRow, scratch);
      }
      ASSERT_EQ(got.size(), values.size());
      for (size_t c = 0; c < got.size(); ++c)
        ASSERT_EQ(U8(got[c]), U8(values[c]))
            << U8(columns.Get(static_cast<int>(c))) << " row " << row;
    }
  }
}

TEST_F(RowProgramTest, RotatePositionsAtAnyRowMatchTheRowsBefore) {
  AddRotate(u"<A>", "1\n2\n3\n4\n5\n6\n7\n");
  AddRotate(u"<B>", "p\nq\nr\n");
  const auto program = q.Compile(Lines({u"a=<A><A>", u"b=<B>:<A>", u"c=[0-9]"}));
  ASSERT_TRUE(program->RotateUsesFixed());
  TRowState sequential;
  program->Start(sequential, 1);
  for (int64_t row = 1; row <= 40; ++row) {
    const std::vector<String> expected = Row(*program, sequential, row);
    TRowState jumped;
    program->Start(jumped, row);
    const std::vector<String> got = Row(*program, jumped, row);
    EXPECT_EQ(U8(got[0]), U8(expected[0])) << row;
    EXPECT_EQ(U8(got[1]), U8(expected[1])) << row;
  }
}

TEST_F(RowProgramTest, RotateUsesAreFixedUnlessDrawsDecideThem) {
  AddRotate(u"<A>", "x\n");
  AddRotate(u"<C>", "<\nx\n");
  AddRotate(u"<B>", "y\n");
  struct Case {
    const char16_t* column;
    bool fixed;
  } cases[] = {
      {u"c=<A><A>%%ROW%%", true}, {u"c=(<A>|x)", false},  // inside an alternative
      {u"c=(<A>){1,3}", false},                           // inside a repeat
      {u"c=<C>B>", false},  // a line of <C> is the start of the later name <B>
      {u"c=<A>B>", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(q.Compile(Lines({c.column}))->RotateUsesFixed(), c.fixed) << U8(c.column);
  }
}

TEST_F(RowProgramTest, TagsInALongValueTakeLinearTime) {
  // 320,000 tags in one value: a pass that spliced each tag in place took half a minute.
  const auto program = q.Compile(Lines({u"a=(%%ROW%%){320000}"}));
  TRowState s;
  program->Start(s, 1);
  program->Generate(7, s);
  EXPECT_EQ(s.Values()[0], String(320000, u'7'));
}

TEST_F(RowProgramTest, MacroExpansionPastTheValueCapIsRefusedNamingTheTag) {
  rtl::TStringList macros;
  macros.Add(u"<T0>=ab");
  for (int i = 1; i <= 24; ++i)
    macros.Add(u"<T" + rtl::IntToStr(i) + u">=<T" + rtl::IntToStr(i - 1) + u"><T" +
               rtl::IntToStr(i - 1) + u">");
  q.SetMacroses(macros);
  try {
    q.Compile(Lines({u"a=x<T24>"}), true);
    FAIL() << "no refusal";
  } catch (const EMacroExpansionTooLong& e) {
    EXPECT_EQ(U8(e.Tag()).substr(0, 2), "<T");
    EXPECT_NE(U8(e.Message()).find(U8(e.Tag())), std::string::npos);
  }
  // Below the cap the same tags expand fully.
  EXPECT_EQ(q.Compile(Lines({u"a=<T3>"}), true)->ColumnPattern(0).size(), 46u);
}

TEST_F(RowProgramTest, ValueTagsWhereverThePatternPutsThem) {
  // Planned where the text is known; evaluated by the text pass inside a group or a repeat.
  // Their parameters stay as written: the dots of 0.00 are no pattern dots.
  const auto program = q.Compile(Lines({u"a=%%NUM:0.00,9.99%%;%%UUID%%", u"b=(%%NUM:1,3%%){3}",
                                        u"c=(%%UUID%%|-)", u"d=<%%=a%%>%%NUM:x,1%%"}));
  EXPECT_NE(U8(program->Describe(1)).find("B: general"), std::string::npos);
  TRowState s;
  program->Start(s, 1);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int64_t row = 1; row <= 200; ++row) {
    const std::vector<String> v = Row(*program, s, row);
    const std::string a = U8(v[0]);
    ASSERT_TRUE(std::regex_match(a.substr(0, 4), std::regex("[0-9]\\.[0-9]{2}"))) << a;
    ASSERT_TRUE(std::regex_match(a.substr(5), uuid)) << a;
    ASSERT_TRUE(std::regex_match(U8(v[1]), std::regex("[1-3]{3}"))) << U8(v[1]);
    ASSERT_TRUE(U8(v[2]) == "-" || std::regex_match(U8(v[2]), uuid)) << U8(v[2]);
    EXPECT_EQ(U8(v[3]), "<" + a + ">");  // an unreadable range yields nothing
  }
}

TEST_F(RowProgramTest, NullTagsMakeTheValueNullAndReferencesEmpty) {
  const auto program =
      q.Compile(Lines({u"a=x%%NULL:30%%", u"b=<%%=a%%>", u"c=%%NULL:100%%y", u"d=%%NULL:0%%z"}));
  TRowState s;
  program->Start(s, 1);
  rtl::RandSeed(4);
  int nulls = 0;
  for (int64_t row = 1; row <= 3000; ++row) {
    program->Generate(row, s);
    const bool null = s.Nulls()[0] != 0;
    nulls += null;
    EXPECT_EQ(U8(String(s.Values()[0])), null ? "" : "x");
    EXPECT_EQ(U8(String(s.Values()[1])), null ? "<>" : "<x>");
    EXPECT_EQ(s.Nulls()[1], 0);
    EXPECT_EQ(s.Nulls()[2], 1);
    EXPECT_TRUE(s.Values()[2].empty());
    EXPECT_EQ(s.Nulls()[3], 0);
    EXPECT_EQ(U8(String(s.Values()[3])), "z");
  }
  EXPECT_NEAR(nulls, 900, 110);  // 30 % of 3000, over four standard deviations
}

TEST_F(RowProgramTest, ListPicksEachLineEquallyOftenSoARepeatedLineWeighsMore) {
  const auto path = scratch.path() / "weights.txt";
  WriteBytes(path, "a\na\nb\nc\n");
  const auto program = q.Compile(Lines({(u"v=%%LIST:" + PathString(path) + u"%%").c_str()}));
  TRowState s;
  program->Start(s, 1);
  rtl::RandSeed(11);
  std::map<std::string, int> seen;
  const int n = 8000;
  for (int64_t row = 1; row <= n; ++row) {
    program->Generate(row, s);
    ++seen[U8(String(s.Values()[0]))];
  }
  ASSERT_EQ(seen.size(), 3u);
  const double expected[] = {n / 2.0, n / 4.0, n / 4.0};
  const int observed[] = {seen["a"], seen["b"], seen["c"]};
  double chi = 0;
  for (int i = 0; i < 3; ++i)
    chi += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
  EXPECT_LT(chi, 18.4);  // 2 degrees of freedom: p = 0.0001
}

TEST_F(RowProgramTest, RowNumbersAre64Bit) {
  const auto program = q.Compile(Lines({u"a=%%ROW%%", u"b=%%ROW:-5,3%%"}));
  TRowState s;
  program->Start(s, 5000000000);
  program->Generate(5000000000, s);
  EXPECT_EQ(s.Values()[0], u"5000000000");
  EXPECT_EQ(s.Values()[1], u"14999999992");
}

}  // namespace
