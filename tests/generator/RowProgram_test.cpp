/*
 * Tests the row program, which turns column lines into per-row values. Each test compiles columns
 * through the fixture's TRowValueGenerator, which carries the macro tags and rotate lists loaded
 * so far, then calls Start with a first row before calling Generate for each row and reading the
 * state's values and NULL flags. Several tests compile the same columns twice, planned and with
 * planning off or predefined tags off, and seed the random source identically before each
 * Generate, so both paths must give equal text from equal draws. Rotate lists must be written and
 * loaded before the columns that use them are compiled.
 */
#include "generator/RowProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "generator/RowValueGenerator.h"
#include "generator/ValueTagSteps.h"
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

// Each test gets its own scratch directory, rotate-line list and generator. Rotate lists added in
// one test accumulate in that test's generator.
struct RowProgramTest : ::testing::Test {
  // A rotate list of the given lines, named <A> (or another name).
  void AddRotate(const char16_t* name, const std::string& lines) {
    // Only the single character after the opening bracket names the file: "<A>" is written to
    // A.txt in the scratch directory.
    const auto path = scratch.path() / (U8(name).substr(1, 1) + ".txt");
    WriteBytes(path, lines);
    rotates.Add(String(name) + u"=" + PathString(path));
    // The whole accumulated list is loaded again, so lists added earlier stay known.
    q.LoadRotates(rotates);
  }
  // The values are copied into strings of their own, so a later Generate on the same state leaves
  // the returned row as it was.
  std::vector<String> Row(const TRowProgram& p, TRowState& s, int64_t row) {
    p.Generate(row, s);
    return std::vector<String>(s.Values().begin(), s.Values().end());
  }
  ScratchDir scratch;
  rtl::TStringList rotates;
  TRowValueGenerator q;
};

// Describe gives two plans for one column. A is the pattern's own steps: whole for an untouched
// pattern, lit, gen, rot. B is the steps for its tags: none, copy of a column to the left,
// copy-drawn of a plain column to the right, tag, piece. General means the column falls back to
// the text pass, which happens wherever drawn characters, alternatives, its own text or a right
// column's tags could change what a tag reads. Unknown columns and unreadable dates plan to
// nothing.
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
  // Each case is compiled alone, and the index picks the column whose plan is checked.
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
  // The rotate list is written once; every set below may use <A>.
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
    // With predefined tags off, the raw program draws the patterns but leaves every tag as text,
    // for EvaluateTags to handle below.
    const auto raw = TRowProgram::Compile(columns, q.MacroTags(), q.Rotates(), rawOptions);
    TRowState planned, drawn;
    program->Start(planned, 1);
    raw->Start(drawn, 1);
    for (int64_t row = 1; row <= 300; ++row) {
      // The same seed before each Generate makes both programs consume the same draws for this
      // row.
      rtl::RandSeed(static_cast<uint64_t>(row));
      const std::vector<String> got = Row(*program, planned, row);
      rtl::RandSeed(static_cast<uint64_t>(row));
      std::vector<String> values = Row(*raw, drawn, row);
      String scratch;
      // Columns are evaluated left to right, and the views are rebuilt before each one. Column c
      // therefore sees the columns before it already evaluated and the ones after it as drawn,
      // which the planned copy and copy-drawn steps must reproduce.
      for (size_t c = 0; c < values.size(); ++c) {
        std::vector<rtl::StringView> seen(values.begin(), values.end());
        TTagRow tagRow;
        tagRow.row = row;
        // The tag row holds only a pointer to these settings, so they must outlive the
        // EvaluateTags call.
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

// Fixed rotate uses let a state started at any row compute its rotate positions directly. A state
// started fresh at row r must give what the sequential state gave at r. <A> has 7 lines and is
// used three times a row, <B> has 3 lines.
TEST_F(RowProgramTest, RotatePositionsAtAnyRowMatchTheRowsBefore) {
  AddRotate(u"<A>", "1\n2\n3\n4\n5\n6\n7\n");
  AddRotate(u"<B>", "p\nq\nr\n");
  const auto program = q.Compile(Lines({u"a=<A><A>", u"b=<B>:<A>", u"c=[0-9]"}));
  // Jumping is only meaningful for a program whose rotate uses are fixed.
  ASSERT_TRUE(program->RotateUsesFixed());
  TRowState sequential;
  program->Start(sequential, 1);
  for (int64_t row = 1; row <= 40; ++row) {
    const std::vector<String> expected = Row(*program, sequential, row);
    TRowState jumped;
    program->Start(jumped, row);
    const std::vector<String> got = Row(*program, jumped, row);
    // Only the two rotate columns are compared; column c is a fresh random digit.
    EXPECT_EQ(U8(got[0]), U8(expected[0])) << row;
    EXPECT_EQ(U8(got[1]), U8(expected[1])) << row;
  }
}

// A use is fixed only when the order of rotate reads cannot depend on draws. Alternatives and
// repeats can skip or repeat a read. A line of <C> that is "<" turns the following "B>" into the
// name <B>.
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

// Each macro doubles the one before it, so <T24> expands to 2^24 copies of <T0>, far past the
// value cap. The refusal must name some <T...> tag and carry it in the message.
TEST_F(RowProgramTest, MacroExpansionPastTheValueCapIsRefusedNamingTheTag) {
  rtl::TStringList macros;
  macros.Add(u"<T0>=ab");
  for (int i = 1; i <= 24; ++i)
    macros.Add(u"<T" + rtl::IntToStr(i) + u">=<T" + rtl::IntToStr(i - 1) + u"><T" +
               rtl::IntToStr(i - 1) + u">");
  q.SetMacroTagLines(macros);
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
  // A version-4 UUID: the version digit is 4, and the variant digit is one of 8, 9, a and b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int64_t row = 1; row <= 200; ++row) {
    const std::vector<String> v = Row(*program, s, row);
    const std::string a = U8(v[0]);
    // NUM:0.00,9.99 gives one digit, a point and two digits; the character at index 4 is the ';'
    // before the UUID.
    ASSERT_TRUE(std::regex_match(a.substr(0, 4), std::regex("[0-9]\\.[0-9]{2}"))) << a;
    ASSERT_TRUE(std::regex_match(a.substr(5), uuid)) << a;
    ASSERT_TRUE(std::regex_match(U8(v[1]), std::regex("[1-3]{3}"))) << U8(v[1]);
    ASSERT_TRUE(U8(v[2]) == "-" || std::regex_match(U8(v[2]), uuid)) << U8(v[2]);
    EXPECT_EQ(U8(v[3]), "<" + a + ">");  // an unreadable range yields nothing
  }
}

// NULL:30 makes its column NULL in about 30 % of rows, with an empty value that a reference reads
// as empty. NULL:100 always makes the column NULL, and NULL:0 never does. The NULL flag of a
// referring column stays 0.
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
  // The standard deviation is sqrt(3000 × 0.3 × 0.7), about 25, so the tolerance of 110 is over
  // four of them.
  EXPECT_NEAR(nulls, 900, 110);  // 30 % of 3000, over four standard deviations
}

TEST_F(RowProgramTest, ListPicksEachLineEquallyOftenSoARepeatedLineWeighsMore) {
  const auto path = scratch.path() / "weights.txt";
  // Four lines with a repeated, so a is expected in 1/2 of the rows and b and c in 1/4 each.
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
  // The state starts at the row it generates, five billion, which lies beyond 32 bits.
  program->Start(s, 5000000000);
  program->Generate(5000000000, s);
  EXPECT_EQ(s.Values()[0], u"5000000000");
  // ROW:-5,3 starts at -5 and steps 3 per row: -5 + 3 × (5,000,000,000 − 1) = 14,999,999,992.
  EXPECT_EQ(s.Values()[1], u"14999999992");
}

TEST_F(RowProgramTest, RowNumbersAreRightAcrossCarriesJumpsAndRepeats) {
  // Rows in the order a state may meet them: one after another over every carry, a jump
  // forwards and back (another block, another part), the same row again, a shorter number
  // after a longer one. Both %%ROW%% of a row and the plain reference agree.
  const auto program = q.Compile(Lines({u"a=%%ROW%%", u"b=x%%ROW%%-%%=a%%y"}));
  TRowState s;
  program->Start(s, 1);
  const std::vector<int64_t> rows = {1,
                                     2,
                                     9,
                                     10,
                                     11,
                                     99,
                                     100,
                                     101,
                                     999,
                                     1000,
                                     7,
                                     8,
                                     8,
                                     1000000,
                                     999999,
                                     1000000,
                                     1000001,
                                     9999999999,
                                     10000000000,
                                     3,
                                     9223372036854775806,
                                     9223372036854775807};
  // The same state meets every row in turn, so any value kept from the row before must be redone
  // correctly when the next row is smaller, equal or far away.
  for (const int64_t row : rows) {
    program->Generate(row, s);
    const String text = rtl::IntToStr(row);
    ASSERT_EQ(U8(String(s.Values()[0])), U8(text)) << "row " << row;
    ASSERT_EQ(U8(String(s.Values()[1])), U8(u"x" + text + u"-" + text + u"y")) << "row " << row;
  }
}

// Every column compiled twice, planned and through the general passes only, gives the same
// values and NULLs from the same draws; each value must match its expected form.
struct ValueCase {
  const char16_t* what;
  std::vector<String> columns;
  std::vector<std::string> forms;  // per column: the value as a regular expression, or "NULL"
};

// Compiles the columns planned and unplanned, seeds both Generate calls with row × 7919, and
// requires equal values and NULL flags. Only as many columns as there are forms are checked. A
// form of "NULL" requires the flag, and any other form is a regular expression the whole value
// must match.
void ExpectPlannedAndGeneralAgree(TRowValueGenerator& q, const ValueCase& c, int rows = 60) {
  SCOPED_TRACE(U8(c.what));
  rtl::TStringList columns;
  for (const String& line : c.columns) columns.Add(line);
  TRowProgramOptions planned;
  // Both programs read rotate lines the way the generator does, so only planning differs between
  // them.
  planned.rotateAsPatterns = q.RotateAsPatterns();
  TRowProgramOptions general = planned;
  general.plan = false;
  const auto a = TRowProgram::Compile(columns, q.MacroTags(), q.Rotates(), planned);
  const auto b = TRowProgram::Compile(columns, q.MacroTags(), q.Rotates(), general);
  TRowState sa, sb;
  a->Start(sa, 1);
  b->Start(sb, 1);
  for (int64_t row = 1; row <= rows; ++row) {
    rtl::RandSeed(static_cast<uint64_t>(row) * 7919);
    a->Generate(row, sa);
    rtl::RandSeed(static_cast<uint64_t>(row) * 7919);
    b->Generate(row, sb);
    for (size_t i = 0; i < c.forms.size(); ++i) {
      const std::string va = U8(String(sa.Values()[i])), vb = U8(String(sb.Values()[i]));
      ASSERT_EQ(va, vb) << "column " << i << " row " << row;
      ASSERT_EQ(sa.Nulls()[i], sb.Nulls()[i]) << "column " << i << " row " << row;
      if (c.forms[i] == "NULL") {
        ASSERT_EQ(sa.Nulls()[i], 1) << "column " << i << ": " << va;
        continue;
      }
      ASSERT_EQ(sa.Nulls()[i], 0) << "column " << i;
      ASSERT_TRUE(std::regex_match(va, std::regex(c.forms[i])))
          << "column " << i << " row " << row << ": " << va;
    }
  }
}

const char* const kUuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

std::string Form(const std::string& a, const char* b = "", const std::string& c = "") {
  return a + b + c;
}

// The path with every character the pattern language reads escaped.
String PatternText(const std::filesystem::path& path) {
  String out;
  for (char16_t ch : PathString(path)) {
    if (String(u"\\()[]{}|.?").find(ch) != String::npos) out.push_back(u'\\');
    out.push_back(ch);
  }
  return out;
}

// Escaped percent signs are literal in the pattern, so the tag appears only in the drawn text and
// must still be evaluated. A class or optional group that draws the last '%' leaves the tag
// unknown until the row is drawn.
TEST_F(RowProgramTest, ValueTagsInDrawnTextAreEvaluatedOnEveryPath) {
  WriteBytes(scratch / "l1.txt", "red\ngreen\n");
  const String l1 = PatternText(scratch / "l1.txt");
  const std::string uuid = kUuid, uuidPct = Form(kUuid, "%");
  const std::string num = "[1-9]", numPct = "[1-9]%?";
  const ValueCase cases[] = {
      {u"a predefined tag drawn as text", {u"a=\\%\\%ROW\\%\\%x"}, {"[0-9]+x"}},
      {u"an escaped tag", {u"a=\\%\\%UUID\\%\\%"}, {kUuid}},
      {u"an escaped tag before a class", {u"a=\\%\\%UUID\\%\\%[%]"}, {uuidPct}},
      {u"a tag with a drawn letter", {u"a=%%UUI[D]%%"}, {kUuid}},
      {u"a tag with a drawn letter before a class", {u"a=%%UUI[D]%%[%]"}, {uuidPct}},
      {u"an escaped range", {u"a=\\%\\%NUM:1,9\\%\\%"}, {num}},
      {u"an escaped range before an optional '%'", {u"a=\\%\\%NUM:1,9\\%\\%(%|)"}, {numPct}},
      {u"an escaped NULL", {u"a=\\%\\%NULL:100\\%\\%x"}, {"NULL"}},
      {u"an escaped NULL before a class", {u"a=\\%\\%NULL:100\\%\\%x[%]"}, {"NULL"}},
      {u"a reference to a column whose text is a tag",
       {u"a=\\%\\%UUID\\%\\%", u"b=%%=a%%"},
       {kUuid, kUuid}},
      {u"an escaped list name", {u"a=\\%\\%LIST:" + l1 + u"\\%\\%"}, {"red|green"}},
      {u"an escaped list name before a class",
       {u"a=\\%\\%LIST:" + l1 + u"\\%\\%[%]"},
       {"(red|green)%"}},
      {u"a marked tag before a tag drawn as text (drawn in the general pass's order)",
       {u"a=%%UUID%%;\\%\\%NUM:1,9\\%\\%"},
       {Form(kUuid, ";[1-9]")}},
      {u"two ranges out of the kinds' order",
       {u"a=%%TIME:00:00:00,23:59:59%%;%%DATE:2017-01-01,2017-12-31%%"},
       {"[0-9]{2}:[0-9]{2}:[0-9]{2};2017-[0-9]{2}-[0-9]{2}"}},
  };
  // Every case must agree planned and general and match its form over 60 rows.
  for (const ValueCase& c : cases) ExpectPlannedAndGeneralAgree(q, c);
  // The reference copies the value it refers to.
  rtl::TStringList columns;
  columns.Add(u"a=\\%\\%UUID\\%\\%");
  columns.Add(u"b=%%=a%%");
  TRowState s;
  const auto program = q.Compile(columns);
  program->Start(s, 1);
  program->Generate(1, s);
  EXPECT_EQ(U8(String(s.Values()[0])), U8(String(s.Values()[1])));
}

TEST_F(RowProgramTest, AListNamedByDrawnTextIsReadOrRefusedNeverEmpty) {
  const String missing = PatternText(scratch / "nosuch.txt");
  // Where the program knows the name, before any row.
  EXPECT_THROW(q.Compile(Lines({(u"a=\\%\\%LIST:" + missing + u"\\%\\%").c_str()})),
               rtl::EFileError);
  // Where only the drawn text forms it, when it is first met.
  const auto program = q.Compile(Lines({(u"a=\\%\\%LIST:" + missing + u"\\%\\%[%]").c_str()}));
  TRowState s;
  program->Start(s, 1);
  try {
    program->Generate(1, s);
    FAIL() << "no refusal: " << U8(String(s.Values()[0]));
  } catch (const rtl::EFileError& e) {
    EXPECT_NE(U8(e.Message()).find("nosuch.txt"), std::string::npos) << U8(e.Message());
  }
}

// A repeat, optional mark or class after a value tag applies to its last '%', as it does for a
// predefined tag. %%UUID%%{3} draws "%%UUID%" followed by "%%%", that is a UUID followed by "%%".
// {0} drops the closing '%', and [%%UUID%%] is a class drawing one of '%', 'U', 'I' and 'D'. A
// group keeps the tag whole.
TEST_F(RowProgramTest, ARepeatOrClassAroundAValueTagActsAsAroundAPredefinedTag) {
  const std::string uuidPct = Form(kUuid, "%%");
  const ValueCase cases[] = {
      {u"the reference: a predefined tag", {u"a=%%ROW%%{3}"}, {"[0-9]+%%"}},
      {u"an optional last '%'", {u"a=%%NUM:1,5%%?"}, {"[1-5]|%%NUM:1,5%"}},
      {u"a repeated last '%'", {u"a=%%UUID%%{3}"}, {uuidPct}},
      {u"no '%' at all", {u"a=%%UUID%%{0}"}, {"%%UUID%"}},
      {u"an unclosed repeat", {u"a=%%UUID%%{3"}, {"%%UUID%"}},
      {u"parameters stay as written", {u"a=%%NUM:0.5,1.5%%{2}"}, {"[01]\\.[0-9]%"}},
      {u"a class", {u"a=[%%UUID%%]"}, {"[%UID]"}},
      {u"a class the tag runs out of", {u"a=[ab%%UUID]%%"}, {"[ab%UID]%%"}},
      {u"a repeated group keeps the tag whole", {u"a=(%%UUID%%){2}"}, {Form(kUuid, "", kUuid)}},
      {u"a tag in an alternative", {u"a=(%%UUID%%|x)"}, {Form("(", kUuid, "|x)")}},
  };
  // 200 rows give the optional and alternative cases time to take both branches.
  for (const ValueCase& c : cases) ExpectPlannedAndGeneralAgree(q, c, 200);
}

// Marks are characters that stand for value tags while a value is built: kValueTagMark itself, and
// the range from kValueTagMarkBase up to 0xF900. No value may keep any of them, whatever
// quantifier, class or alternative surrounds the tag.
TEST_F(RowProgramTest, NoMarkEverReachesAValue) {
  const char16_t* patterns[] = {
      u"%%NUM:1,5%%?",
      u"%%UUID%%{3}",
      u"[%%UUID%%]",
      u"x%%NULL:50%%{2,3}",
      u"%%LIST:cities%%?",
      u"[%%NUM:1,2%%-z]",
      u"(%%UUID%%?|%%NUM:1,3%%{2})",
      u"%%UUID%%{3",
  };
  for (const char16_t* pattern : patterns) {
    const auto program = q.Compile(Lines({(String(u"a=") + pattern).c_str()}));
    TRowState s;
    program->Start(s, 1);
    rtl::RandSeed(3);
    for (int64_t row = 1; row <= 300; ++row) {
      program->Generate(row, s);
      for (char16_t ch : s.Values()[0])
        ASSERT_FALSE(ch == kValueTagMark || (ch >= kValueTagMarkBase && ch < 0xF900))
            << U8(pattern) << ": " << U8(String(s.Values()[0]));
    }
  }
  // The value cap cuts a mark in two: the half left over is dropped.
  const auto capped = q.Compile(Lines({u"a=a{4194303}(%%UUID%%|%%UUID%%)"}));
  TRowState s;
  capped->Start(s, 1);
  capped->Generate(1, s);
  EXPECT_EQ(s.Values()[0].size(), kMaxGeneratedValueLength - 1);
  EXPECT_EQ(s.Values()[0].back(), u'a');
}

TEST_F(RowProgramTest, TagsInRotateLinesReadAsPatternsKeepTheirParametersAsWritten) {
  WriteBytes(scratch / "sku.txt", "SKU-1\nSKU-2\n");
  const String sku = PathString(scratch / "sku.txt");
  const String escaped = PatternText(scratch / "sku.txt");
  // P.txt has three lines: a LIST tag with the plain path, which may hold dots and other pattern
  // characters, one with the escaped path, and a digit before a decimal range.
  WriteBytes(scratch / "P.txt",
             U8(u"%%LIST:" + sku + u"%%\n%%LIST:" + escaped + u"%%\n[0-9]%%NUM:0.5,1.5%%\n"));
  rotates.Add(u"<P>=" + PathString(scratch / "P.txt"));
  q.LoadRotates(rotates);
  // Rotate lines are now read as patterns. The tags' parameters must still be taken as written, so
  // 0.5,1.5 keeps its points and both paths name the same file.
  q.SetRotateAsPatterns(true);
  const ValueCase c{u"list names with dots, escaped or not, and decimals",
                    {u"a=<P>"},
                    {"SKU-[12]|[0-9][01]\\.[0-9]"}};
  ExpectPlannedAndGeneralAgree(q, c, 300);
  // Every line comes round.
  const auto program = q.Compile(Lines({u"a=<P>"}));
  TRowState s;
  program->Start(s, 1);
  int decimals = 0, skus = 0;
  for (int64_t row = 1; row <= 30; ++row) {
    program->Generate(row, s);
    (U8(String(s.Values()[0])).rfind("SKU", 0) == 0 ? skus : decimals) += 1;
  }
  EXPECT_EQ(skus, 20);
  EXPECT_EQ(decimals, 10);
}

}  // namespace
