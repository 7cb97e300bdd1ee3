#include "generator/RowValueGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "generator/PatternGenerator.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

rtl::TStringList Lines(std::initializer_list<const char16_t*> lines) {
  rtl::TStringList list;
  for (const char16_t* l : lines) list.Add(l);
  return list;
}

// A scratch folder for rotate files, removed after each test.
class RowValueGeneratorTest : public ::testing::Test {
 protected:
  String File(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return rtl::S(path.string());
  }

  // Generates `rows` rows and returns column `col` of each.
  std::vector<String> Column(TRowValueGenerator& q, const rtl::TStringList& cols, int col,
                             int rows) {
    std::vector<String> out;
    rtl::TStringList values;
    for (int r = 1; r <= rows; ++r) {
      q.GenerateValues(r, cols, values, false);
      out.push_back(values.Get(col));
    }
    return out;
  }

  test_support::ScratchDir dir_;
};

TEST_F(RowValueGeneratorTest, FixedFormatSettings) {
  TRowValueGenerator q;
  const rtl::TFormatSettings& fs = q.FmtStngs();
  EXPECT_EQ(fs.DateSeparator, u'-');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.ShortDateFormat, u"yyyy-mm-dd");
  EXPECT_EQ(fs.LongDateFormat, u"yyyy-mm-dd");
  EXPECT_EQ(fs.ShortTimeFormat, u"hh:nn");
  EXPECT_EQ(fs.LongTimeFormat, u"hh:nn:ss");
  EXPECT_EQ(q.AllowedPredefinedTags(), 1023);
  EXPECT_TRUE(q.EvaluatePredefinedTags());
  EXPECT_FALSE(q.RotateAsPatterns());
}

TEST_F(RowValueGeneratorTest, MacroTagsExpandAsGroups) {
  struct Case {
    std::vector<const char16_t*> macros;
    const char16_t* column;
    const char16_t* expanded;
  } cases[] = {
      {{u"%X%=[0-9]{2}"}, u"A%x%B", u"A([0-9]{2})B"},  // names ignore ASCII case
      {{u"%A%=%B%-%B%", u"%B%=[a-z]"}, u"%A%", u"(([a-z])-([a-z]))"},
      {{u"%B%=[a-z]", u"%A%=%B%-%B%"}, u"%A%", u"(([a-z])-([a-z]))"},
      {{u"%S%=x%S%"}, u"%S%", u"(x%S%)"},  // expanded once, not endlessly
      {{u"%N%=(a|b)"}, u"%N%{3}", u"((a|b)){3}"},
      {{u"noname", u"=x", u"%T%=t"}, u"%T%noname", u"(t)noname"},
      // A uses B, B uses C, defined A, C, B: stored B, A, C, so C is expanded before B
      // brings its name in, and stays literal.
      {{u"%A%=%B%", u"%C%=c", u"%B%=%C%"}, u"%A%", u"((%C%))"},
  };
  for (const Case& c : cases) {
    TRowValueGenerator q;
    rtl::TStringList macros;
    for (const char16_t* m : c.macros) macros.Add(m);
    q.SetMacroTagLines(macros);
    String s = c.column;
    q.ExpandMacroTags(s, true);
    EXPECT_EQ(U8(s), U8(c.expanded)) << U8(c.column);
  }

  TRowValueGenerator q;
  q.SetMacroTagLines(Lines({u"%A%=%B%", u"%C%=c", u"%B%=%C%"}));
  ASSERT_EQ(q.MacroTagLines().Count(), 3);
  EXPECT_EQ(q.MacroTagLines().Get(0), u"%B%=%C%");
  EXPECT_EQ(q.MacroTagLines().Get(1), u"%A%=%B%");
  EXPECT_EQ(q.MacroTagLines().Get(2), u"%C%=c");
}

TEST_F(RowValueGeneratorTest, MacroTagsGenerateEveryRow) {
  TRowValueGenerator q;
  q.SetMacroTagLines(Lines({u"%A%=%B%-%B%", u"%B%=[a-z]", u"%X%=[0-9]{2}"}));
  rtl::RandSeed(17);
  const rtl::TStringList cols = Lines({u"C=%A%", u"D=A%x%B"});
  rtl::TStringList values;
  int differ = 0;
  const std::regex digits("A[0-9]{2}B");
  for (int r = 1; r <= 200; ++r) {
    q.GenerateValues(r, cols, values, true);
    const String v = values.Get(0);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], u'-');
    differ += v[0] != v[2];
    EXPECT_TRUE(std::regex_match(U8(values.Get(1)), digits)) << U8(values.Get(1));
  }
  EXPECT_GT(differ, 150);  // the two letters are drawn independently

  // Without a pattern: each occurrence replaced by its own generated value.
  String s = u"%B%%B%%B%%B%%B%%B%";
  q.ExpandMacroTags(s, false);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_GT(std::set<char16_t>(s.begin(), s.end()).size(), 1u) << U8(s);
}

TEST_F(RowValueGeneratorTest, RotateListRepeatsItsShuffledOrder) {
  TRowValueGenerator q;
  q.LoadRotates(Lines({(u"%R%=" + File("r.txt", "x\r\ny\nz\n")).c_str()}));
  const auto v = Column(q, Lines({u"C=%R%"}), 0, 7);
  EXPECT_EQ(std::set<String>(v.begin(), v.begin() + 3), (std::set<String>{u"x", u"y", u"z"}));
  for (int i = 3; i < 7; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], v[static_cast<size_t>(i - 3)]);

  // Two occurrences in one value take two successive lines.
  TRowValueGenerator q2;
  q2.LoadRotates(Lines({(u"%R%=" + File("r2.txt", "x\ny\nz")).c_str()}));
  const auto w = Column(q2, Lines({u"C=%R%,%R%,%R%"}), 0, 2);
  EXPECT_EQ(w[0], w[1]);
  EXPECT_EQ(std::set<char16_t>(w[0].begin(), w[0].end()),
            (std::set<char16_t>{u',', u'x', u'y', u'z'}));
}

TEST_F(RowValueGeneratorTest, RotateLinesComeOutAsTheFileHoldsThemAfterEveryLoad) {
  // Lines beyond ASCII (two and four bytes of UTF-8, a surrogate pair in the value) and an
  // empty line, each once per cycle; a later load hands out only its own lines, and a load
  // that fails none.
  TRotateList list(u"%R%");
  list.LoadFromFile(File("mixed.txt", "caf\xC3\xA9\n\xF0\x9F\x98\x80x\n\nplain\n"));
  ASSERT_EQ(list.Count(), 4);
  std::vector<String> steps;
  for (uint64_t i = 0; i < 9; ++i) {
    String line;
    list.AppendLineAt(i, line);
    steps.push_back(line);
  }
  EXPECT_EQ(std::multiset<String>(steps.begin(), steps.begin() + 4),
            (std::multiset<String>{u"caf\u00e9", u"\U0001F600x", u"", u"plain"}));
  for (size_t i = 4; i < steps.size(); ++i) EXPECT_EQ(steps[i], steps[i - 4]) << i;

  list.LoadFromFile(File("one.txt", "z\r\n"));
  for (uint64_t i = 0; i < 3; ++i) {
    String line = u"<";
    list.AppendLineAt(i, line);
    EXPECT_EQ(line, u"<z");
  }
  EXPECT_THROW(list.LoadFromFile(File("none.txt", "") + u"-missing"), rtl::EFileError);
  String after;
  list.AppendLineAt(0, after);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(after, u"");
}

TEST_F(RowValueGeneratorTest, RotateShuffleIsUniform) {
  const String path = File("abc.txt", "a\nb\nc\n");
  rtl::RandSeed(2718);
  std::map<String, int> orders;
  TRotateList list(u"%R%");
  for (int i = 0; i < 6000; ++i) {
    list.LoadFromFile(path);
    String order;
    for (int j = 0; j < 3; ++j) list.AppendLineAt(static_cast<uint64_t>(j), order);
    ++orders[order];
  }
  ASSERT_EQ(orders.size(), 6u);
  for (const auto& [order, count] : orders) EXPECT_NEAR(count, 1000, 150) << U8(order);
}

TEST_F(RowValueGeneratorTest, RotateLinesLiteralOrAsPatterns) {
  const String oneLine = u"%D%=" + File("d.txt", "[0-9]\n");
  const rtl::TStringList cols = Lines({u"C=<%D%>"});
  {
    TRowValueGenerator q;
    q.LoadRotates(Lines({oneLine.c_str()}));
    for (const String& v : Column(q, cols, 0, 3)) EXPECT_EQ(v, u"<[0-9]>");
  }
  {
    TRowValueGenerator q;
    q.SetRotateAsPatterns(true);
    q.LoadRotates(Lines({oneLine.c_str()}));
    for (const String& v : Column(q, cols, 0, 20)) {
      ASSERT_EQ(v.size(), 3u) << U8(v);
      EXPECT_TRUE(v[1] >= u'0' && v[1] <= u'9') << U8(v);
    }
  }
  {
    TRowValueGenerator q;  // an empty file replaces its tag by nothing
    q.LoadRotates(Lines({(u"%E%=" + File("e.txt", "")).c_str()}));
    EXPECT_EQ(Column(q, Lines({u"C=a%E%b"}), 0, 1)[0], u"ab");
  }
}

TEST_F(RowValueGeneratorTest, TagsBroughtByRotateLinesAreEvaluated) {
  // The column's own pattern cannot yield a '%'; the tag comes with the rotate line. The
  // rotate tag is found whatever the case of its letters.
  TRowValueGenerator q;
  q.LoadRotates(Lines({(u"city=" + File("t.txt", "n%%ROW%%\n")).c_str()}));
  const std::vector<String> v = Column(q, Lines({u"C=CITY", u"D=[a-z]"}), 0, 3);
  EXPECT_EQ(v, (std::vector<String>{u"n1", u"n2", u"n3"}));
}

TEST_F(RowValueGeneratorTest, ReferencesCanCompleteLaterTags) {
  // B's reference brings "W" between "%%RO" and "%%": the row tag exists only afterwards.
  TRowValueGenerator q;
  rtl::TStringList values;
  q.GenerateValues(5, Lines({u"A=W", u"B=%%RO%%=A%%%%", u"C=x%%=A%%ROW%%"}), values, false);
  EXPECT_EQ(values.Get(1), u"5");
  EXPECT_EQ(values.Get(2), u"xWROW%%");  // no "%%" before ROW: not a tag
}

TEST_F(RowValueGeneratorTest, TagsFollowAValueThatChangesFromRowToRow) {
  TRowValueGenerator q;
  rtl::RandSeed(31);
  rtl::TStringList values;
  const rtl::TStringList cols = Lines({u"A=(%%ROW%%|%%row%%x|y|%%ROW:10%%)"});
  std::set<String> shapes;
  for (int r = 1; r <= 400; ++r) {
    q.GenerateValues(r, cols, values, false);
    const String row = rtl::IntToStr(r), v = values.Get(0);
    ASSERT_TRUE(v == row || v == row + u"x" || v == u"y" || v == rtl::IntToStr(r + 9)) << U8(v);
    shapes.insert(v == u"y" ? u"y" : v.back() == u'x' ? u"x" : v == row ? u"row" : u"range");
  }
  EXPECT_EQ(shapes.size(), 4u);
  // The allowed kinds are applied to every row, also after the tags were found once.
  const rtl::TStringList lone = Lines({u"A=%%ROW%%"});
  q.GenerateValues(1, lone, values, false);
  EXPECT_EQ(values.Get(0), u"1");
  q.SetAllowedPredefinedTags(kAllPredefinedTags & ~PredefinedTagBit(ptRow));
  q.GenerateValues(2, lone, values, false);
  EXPECT_EQ(values.Get(0), u"%%ROW%%");
}

TEST_F(RowValueGeneratorTest, UnreadableRotateFileRaises) {
  TRowValueGenerator q;
  const String missing = rtl::S((dir_ / "missing.txt").string());
  const rtl::TStringList rotates =
      Lines({(u"%A%=" + File("a.txt", "a")).c_str(), (u"%M%=" + missing).c_str()});
  try {
    q.LoadRotates(rotates);
    FAIL() << "no error for a missing rotate file";
  } catch (const rtl::EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(q.RotateCount(), 2);  // the lists up to the failing one were created
}

TEST_F(RowValueGeneratorTest, ValuesFollowColumnIndexesAndReuseTheList) {
  TRowValueGenerator q;
  const rtl::TStringList cols = Lines({u"A=x{2}", u"no equals sign", u"=y", u"B="});
  rtl::TStringList values = Lines({u"stale"});
  q.GenerateValues(1, cols, values, false);
  ASSERT_EQ(values.Count(), 4);
  EXPECT_EQ(values.Get(0), u"xx");
  EXPECT_EQ(values.Get(1), u"");  // no name: generated from the empty value
  EXPECT_EQ(values.Get(2), u"y");
  EXPECT_EQ(values.Get(3), u"");

  int changes = 0;
  values.OnChange = [&](rtl::TStringList&) { ++changes; };
  q.GenerateValues(2, cols, values, false);
  EXPECT_EQ(values.Count(), 4);
  EXPECT_EQ(values.Get(0), u"xx");
  EXPECT_EQ(changes, 4);  // overwritten in place: one Put per column, no Clear or Add

  // A column whose pattern changes between calls is compiled afresh.
  q.GenerateValues(3, Lines({u"A=z{3}", u"B", u"C", u"D"}), values, false);
  EXPECT_EQ(values.Get(0), u"zzz");

  // Changes made to the same list in place are seen too, whatever the change.
  rtl::TStringList same = Lines({u"A=p", u"B=q"});
  q.GenerateValues(4, same, values, false);
  EXPECT_EQ(values.Get(1), u"q");
  same.Put(1, u"B=r");
  q.GenerateValues(5, same, values, false);
  EXPECT_EQ(values.Get(1), u"r");
  same.Delete(0);
  same.Insert(0, u"A=s");
  q.GenerateValues(6, same, values, false);
  EXPECT_EQ(values.Get(0), u"s");
  same.SetText(u"A=t\r\nB=u");
  q.GenerateValues(7, same, values, false);
  EXPECT_EQ(values.Get(0) + values.Get(1), u"tu");
}

TEST_F(RowValueGeneratorTest, ColumnReferences) {
  TRowValueGenerator q;
  rtl::RandSeed(123);
  const rtl::TStringList same = Lines({u"A=[0-9]{3}", u"B=%%=a%%"});
  rtl::TStringList values;
  for (int r = 1; r <= 50; ++r) {
    q.GenerateValues(r, same, values, false);
    EXPECT_EQ(values.Get(1), values.Get(0));
    EXPECT_EQ(values.Get(0).size(), 3u);
  }

  // A column to the right is seen before its own tags run: B evaluates C's tag afresh.
  const rtl::TStringList right =
      Lines({u"B=%%=C%%", u"C=%%DATE:2017-01-01,2017-12-31%%", u"D=%%=Nope%%|"});
  int differ = 0;
  for (int r = 1; r <= 200; ++r) {
    q.GenerateValues(r, right, values, false);
    const String b = values.Get(0), c = values.Get(1);
    EXPECT_EQ(b.substr(0, 5), u"2017-") << U8(b);
    EXPECT_EQ(c.substr(0, 5), u"2017-") << U8(c);
    differ += b != c;
    EXPECT_EQ(values.Get(2), u"");  // either alternative: no such column
  }
  EXPECT_GT(differ, 180);

  // With predefined tags off, nothing is evaluated.
  q.SetEvaluatePredefinedTags(false);
  q.GenerateValues(1, Lines({u"A=%%ROW%%"}), values, false);
  EXPECT_EQ(values.Get(0), u"%%ROW%%");
}

TEST_F(RowValueGeneratorTest, LoneTagsGiveWhatTheFullPassGives) {
  // A value that is a single tag takes a shortcut; it must agree with the full pass of the
  // template interface, draws included, for lone tags and for texts that only look like one.
  const char16_t* texts[] = {
      u"%%ROW%%",
      u"%%row%%",
      u"%%ROW:1000,10%%",
      u"%%ROW:100,-1%%",
      u"%%ROW:x%%",
      u"%%ROW:%%",
      u"%%ROW:5,5%%%%",
      u"%%ROW%%%%",
      u"%%ROW:%%ROW%%",
      u"x%%ROW%%",
      u"%%ROW%%x",
      u"%%DATE:2000-01-01,2020-12-31%%",
      u"%%date:2017-01-01,30%%",
      u"%%DATE:junk%%",
      u"%%DATE:2017-01-01,-1%%",
      u"%%DATE:2017-01-01%%%%ROW%%",
      u"%%TIME:08:30%%",
      u"%%=A%%",
      u"%%=t%%",
      u"%%=C%%",
      u"%%=Nope%%",
      u"%%=%%",
      u"%%=A%%%%=C%%",
  };
  for (const char16_t* text : texts) {
    TRowValueGenerator lone, full;
    const rtl::TStringList cols =
        Lines({u"A=a%%ROW%%", (u"T=" + String(text)).c_str(), u"C=c%%ROW:7%%"});
    rtl::TStringList values;
    for (int row = 1; row <= 3; ++row) {
      rtl::RandSeed(row * 7);
      lone.GenerateValues(row, cols, values, false);
      // What the tagged column saw: A finished, itself and C as generated.
      const rtl::TStringList seen = Lines({values.Get(0).c_str(), text, u"c%%ROW:7%%"});
      rtl::RandSeed(row * 7);
      String expected;
      full.GenerateValue(text, false, expected, row, &cols, &seen, false);
      EXPECT_EQ(U8(values.Get(1)), U8(expected)) << U8(text) << " row " << row;
    }
  }
}

TEST_F(RowValueGeneratorTest, LoneTagShortcutFollowsChangesOfItsSetting) {
  TRowValueGenerator q;
  rtl::TStringList values;
  // The referenced column is found again whenever the column list changes.
  rtl::TStringList cols = Lines({u"A=x", u"B=y", u"T=%%=B%%"});
  q.GenerateValues(1, cols, values, false);
  EXPECT_EQ(values.Get(2), u"y");
  cols.Put(0, u"B=z");
  cols.Put(1, u"A=w");
  q.GenerateValues(2, cols, values, false);
  EXPECT_EQ(values.Get(2), u"z");
  q.GenerateValues(3, Lines({u"T=%%=B%%", u"B=v"}), values, false);
  EXPECT_EQ(values.Get(0), u"v");
  q.GenerateValues(4, Lines({u"C=x", u"T=%%=B%%"}), values, false);
  EXPECT_EQ(values.Get(1), u"");

  // The allowed kinds apply to the tag and to the tags its reference brings.
  const rtl::TStringList right = Lines({u"T=%%=A%%", u"A=%%ROW:5%%"});
  q.GenerateValues(1, right, values, false);
  EXPECT_EQ(values.Get(0) + u"|" + values.Get(1), u"5|5");
  q.SetAllowedPredefinedTags(kAllPredefinedTags & ~PredefinedTagBit(ptRowRange));
  q.GenerateValues(2, right, values, false);
  EXPECT_EQ(values.Get(0) + u"|" + values.Get(1), u"%%ROW:5%%|%%ROW:5%%");
  q.SetAllowedPredefinedTags(kAllPredefinedTags & ~PredefinedTagBit(ptColumn));
  q.GenerateValues(3, right, values, false);
  EXPECT_EQ(values.Get(0) + u"|" + values.Get(1), u"%%=A%%|7");
  q.SetAllowedPredefinedTags(kAllPredefinedTags);

  // New macro tags change the value, and with it the tag.
  const rtl::TStringList macro = Lines({u"T=%M%"});
  q.SetMacroTagLines(Lines({u"%M%=%%ROW%%"}));
  q.GenerateValues(2, macro, values, true);
  EXPECT_EQ(values.Get(0), u"2");
  q.SetMacroTagLines(Lines({u"%M%=%%ROW:100%%"}));
  q.GenerateValues(2, macro, values, true);
  EXPECT_EQ(values.Get(0), u"101");

  // Rotate lines that are lone tags of different kinds, in turn.
  q.LoadRotates(Lines({(u"%R%=" + File("r.txt", "%%ROW:50%%\n%%ROW%%\n")).c_str()}));
  const rtl::TStringList rotated = Lines({u"T=%R%"});
  std::vector<bool> offset;
  for (int r = 1; r <= 4; ++r) {
    q.GenerateValues(r, rotated, values, false);
    const String v = values.Get(0);
    ASSERT_TRUE(v == rtl::IntToStr(r) || v == rtl::IntToStr(r + 49)) << U8(v);
    offset.push_back(v != rtl::IntToStr(r));
  }
  EXPECT_NE(offset[0], offset[1]);
  EXPECT_EQ(offset[0], offset[2]);
  EXPECT_EQ(offset[1], offset[3]);
}

TEST_F(RowValueGeneratorTest, RotateNamesAreLookedForAgainAfterLoadRotates) {
  // A value found free of rotate names is not searched again while it repeats, until the
  // rotate lists change.
  TRowValueGenerator q;
  const rtl::TStringList cols = Lines({u"C=%A%-%%ROW%%"});
  q.LoadRotates(Lines({(u"%B%=" + File("b.txt", "b\n")).c_str()}));
  rtl::TStringList values;
  q.GenerateValues(1, cols, values, false);
  q.GenerateValues(2, cols, values, false);
  EXPECT_EQ(values.Get(0), u"%A%-2");
  q.LoadRotates(Lines({(u"%a%=" + File("a.txt", "a\n")).c_str()}));
  q.GenerateValues(3, cols, values, false);
  EXPECT_EQ(values.Get(0), u"a-3");
}

TEST_F(RowValueGeneratorTest, DateRangesGiveTheDrawnDayExactly) {
  // Each row draws one day offset; the value is the start moved by that many days and
  // formatted, across leap days, the ends of the calendar and negative day numbers.
  const char16_t* ranges[] = {u"1899-12-30,1900-03-05", u"1999-12-25,2000-03-05",
                              u"9999-12-01,9999-12-31", u"1899-12-01,1900-01-10",
                              u"2017-01-01,30",         u"2016-02-29"};
  for (const char16_t* range : ranges) {
    TRowValueGenerator q;
    const String params(range);
    const size_t comma = params.find(u',');
    rtl::TDateTime start = 0;
    ASSERT_TRUE(rtl::TryStrToDate(params.substr(0, comma), start, q.FmtStngs())) << U8(params);
    int64_t span = 0;
    if (comma != String::npos) {
      rtl::TDateTime end = 0;
      const String rest = params.substr(comma + 1);
      span = rtl::TryStrToDate(rest, end, q.FmtStngs()) ? rtl::DaysBetween(start, end)
                                                        : rtl::StrToInt(rest);
    }
    const rtl::TStringList cols = Lines({(u"D=%%DATE:" + params + u"%%").c_str()});
    rtl::TStringList values;
    std::vector<String> got, expected;
    rtl::RandSeed(77);
    for (int r = 1; r <= 200; ++r) {
      q.GenerateValues(r, cols, values, false);
      got.push_back(values.Get(0));
    }
    rtl::RandSeed(77);
    for (int r = 1; r <= 200; ++r) {
      const int64_t k = span > 0 ? rtl::RandomInt64(span + 1) : 0;
      expected.push_back(rtl::FormatDateTime(u"yyyy-mm-dd", rtl::IncHour(start, 24 * k),
                                             rtl::DefaultFormatSettings()));
    }
    EXPECT_EQ(got, expected) << U8(params);
  }
}

TEST_F(RowValueGeneratorTest, ColumnReferencesStopAtTheValueCap) {
  TRowValueGenerator q;
  const rtl::TStringList cols = Lines({u"A=a{4000000}", u"B=(%%=A%%){1000}x"});
  rtl::TStringList values;
  q.GenerateValues(1, cols, values, false);
  EXPECT_EQ(values.Get(0).size(), 4000000u);
  EXPECT_EQ(values.Get(1).size(), kMaxGeneratedValueLength);
  EXPECT_EQ(values.Get(1).find_first_not_of(u'a'), String::npos);
}

struct TagCase {
  const char16_t* text;
  int64_t row;
  const char16_t* expected;
};

TEST_F(RowValueGeneratorTest, PredefinedTagsExact) {
  const TagCase cases[] = {
      {u"%%ROW%%", 1, u"1"},
      {u"%%row%%", 3, u"3"},
      {u"%%ROW:1000,10%%", 1, u"1000"},
      {u"%%ROW:1000,10%%", 3, u"1020"},
      {u"%%ROW:5%%", 2, u"6"},
      {u"%%ROW:100,-1%%", 3, u"98"},
      {u"%%ROW:x%%", 1, u"0"},
      {u"%%ROW:x%%", 3, u"2"},
      {u"%%ROW:1,x%%", 3, u"1"},
      {u"%%ROW:%%%%ROW:5,5%%", 3, u"215"},
      {u"%%ROW:9223372036854775808%%", 2, u"1"},  // past 64 bits: unreadable counts as 0
      {u"a%%ROW%%b%%ROW%%c", 7, u"a7b7c"},
      {u"%%%ROW%%", 2, u"%2"},      // the tag starts at the second of three %
      {u"%%RO%%=X%%W%%", 4, u"4"},  // the empty reference joins the text around it into a tag
      {u"%%DaTe:2017-01-01%%x%%dAtEtImE:2017-03-04%%", 1, u"2017-01-01x2017-03-04 00:00:00"},
      {u"100%%", 1, u"100%%"},
      {u"%%", 1, u"%%"},
      {u"%%ROWS%%", 1, u"%%ROWS%%"},
      {u"%%ROW:5", 1, u"%%ROW:5"},
      {u"%%ROW:5 %%ROW%%", 2, u"%%ROW:5 2"},  // %%ROW%% goes first; then ROW: is unclosed
      {u"%%=NoSuchColumn%%", 1, u""},
      {u"%%DATE:2017-01-01%%", 1, u"2017-01-01"},
      {u"%%DATE:2017-01-01,0%%", 1, u"2017-01-01"},
      {u"%%DATE:2017-01-01,x%%", 1, u""},
      {u"%%DATE:junk,2017-01-31%%", 1, u""},
      {u"%%DATE:2017-01-01,-1%%", 1, u""},
      {u"%%TIME:08:30%%", 1, u"08:30:00"},
      {u"%%TIME:08:30:15,0%%", 1, u"08:30:15"},
      {u"%%DATETIME:2017-03-04 05:06:07%%", 1, u"2017-03-04 05:06:07"},
      {u"%%DATETIME:2017-03-04%%", 1, u"2017-03-04 00:00:00"},
      {u"%%FORMATDT:yyyy,2017-01-01,2017-12-31 23:59:59%%", 1, u"2017"},
      {u"%%FORMATDT:dd/mm/yyyy hh:nn,2017-02-03 04:05%%", 1, u"03/02/2017 04:05"},
      {u"%%FORMATDT:yyyy/mm/dd,2017-02-03%%-%%FORMATDT:yyyy-mm-dd,2017-02-03%%", 1,
       u"2017/02/03-2017-02-03"},
      {u"%%FORMATDT:yyyy,bad%%", 1, u""},
  };
  TRowValueGenerator q;
  for (const TagCase& c : cases) {
    String out;
    q.GenerateValue(c.text, false, out, c.row, nullptr, nullptr, false);
    EXPECT_EQ(U8(out), U8(c.expected)) << U8(c.text) << " row " << c.row;
  }

  // A kind left out of the allowed set is not evaluated.
  q.SetAllowedPredefinedTags(kAllPredefinedTags & ~PredefinedTagBit(ptRow));
  String out;
  q.GenerateValue(u"%%ROW%%/%%ROW:5%%", false, out, 2, nullptr, nullptr, false);
  EXPECT_EQ(out, u"%%ROW%%/6");
}

TEST_F(RowValueGeneratorTest, PrefixesFollowFromTheTemplates) {
  const char16_t* prefixes[] = {u"%%=",         u"%%ROW%%",    u"%%ROW:",  u"%%DATE%%",
                                u"%%DATE:",     u"%%TIME%%",   u"%%TIME:", u"%%DATETIME%%",
                                u"%%DATETIME:", u"%%FORMATDT:"};
  for (int k = 0; k < kPredefinedTagCount; ++k) {
    const auto kind = static_cast<TPredefinedTagKind>(k);
    EXPECT_EQ(String(PredefinedTagPrefix(kind)), prefixes[k]);
    EXPECT_EQ(PredefinedTagHasParams(kind), String(prefixes[k]).back() != u'%');
  }
}

TEST_F(RowValueGeneratorTest, CurrentDateAndTime) {
  TRowValueGenerator q;
  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  const std::regex slashes("[0-9]{2}/[0-9]{2}/[0-9]{4}");
  String out;
  const String before = rtl::FormatDateTime(u"yyyy-mm-dd", rtl::Now());
  q.GenerateValue(u"%%DATE%%", false, out, 1, nullptr, nullptr, false);
  const String after = rtl::FormatDateTime(u"yyyy-mm-dd", rtl::Now());
  EXPECT_TRUE(out == before || out == after) << U8(out);
  q.GenerateValue(u"%%FORMATDT:dd/mm/yyyy%%", false, out, 1, nullptr, nullptr, false);
  EXPECT_TRUE(std::regex_match(U8(out), slashes)) << U8(out);
  EXPECT_EQ(out.substr(6), before.substr(0, 4)) << U8(out);
  q.GenerateValue(u"%%DATETIME%%", false, out, 1, nullptr, nullptr, false);
  EXPECT_EQ(out.size(), 19u);
  EXPECT_TRUE(std::regex_match(U8(out.substr(0, 10)), date)) << U8(out);
}

// Draws `n` values of a tag and returns the smallest and largest (texts that sort as
// their moments) after checking each against `valid`.
std::pair<String, String> Spread(TRowValueGenerator& q, const String& tag, int n,
                                 const std::regex& valid) {
  String lo, hi, out;
  for (int i = 0; i < n; ++i) {
    q.GenerateValue(tag, false, out, 1, nullptr, nullptr, false);
    EXPECT_TRUE(std::regex_match(U8(out), valid)) << U8(tag) << " -> " << U8(out);
    if (lo.empty() || out < lo) lo = out;
    if (hi.empty() || out > hi) hi = out;
  }
  return {lo, hi};
}

TEST_F(RowValueGeneratorTest, RandomRangesIncludeBothEnds) {
  TRowValueGenerator q;
  rtl::RandSeed(4242);
  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
  const std::regex dateTime("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  struct Case {
    const char16_t* tag;
    const std::regex& valid;
    const char16_t* lo;
    const char16_t* hi;
    int n;
  } cases[] = {
      {u"%%DATE:2017-01-01,2017-01-31%%", date, u"2017-01-01", u"2017-01-31", 3000},
      {u"%%DATE:2017-01-01,30%%", date, u"2017-01-01", u"2017-01-31", 3000},
      {u"%%DATE:2017-12-31,2017-01-01%%", date, u"2017-12-31", u"2018-12-30", 20000},
      {u"%%TIME:08:00:00,08:00:59%%", time, u"08:00:00", u"08:00:59", 3000},
      {u"%%TIME:10:00:00,40%%", time, u"10:00:00", u"10:00:40", 3000},
      {u"%%DATETIME:2017-01-01 23:59:50,2017-01-02 00:00:09%%", dateTime, u"2017-01-01 23:59:50",
       u"2017-01-02 00:00:09", 3000},
      {u"%%FORMATDT:yyyy,1990-01-01,2009-12-31 23:59:59%%", std::regex("[0-9]{4}"), u"1990",
       u"2009", 3000},
  };
  for (const Case& c : cases) {
    const auto [lo, hi] = Spread(q, c.tag, c.n, c.valid);
    EXPECT_EQ(U8(lo), U8(c.lo)) << U8(c.tag);
    EXPECT_EQ(U8(hi), U8(c.hi)) << U8(c.tag);
  }

  // Midnight included; a range ending before its start runs forward through midnight.
  const auto [dayLo, dayHi] = Spread(q, u"%%TIME:00:00:00,23:59:59%%", 2000, time);
  EXPECT_LT(dayLo, u"00:30:00");
  EXPECT_GT(dayHi, u"23:30:00");
  String out;
  int afterMidnight = 0;
  for (int i = 0; i < 2000; ++i) {
    q.GenerateValue(u"%%TIME:22:00:00,02:00:00%%", false, out, 1, nullptr, nullptr, false);
    EXPECT_FALSE(out > u"18:00:00" && out < u"22:00:00") << U8(out);
    afterMidnight += out < u"22:00:00";
  }
  EXPECT_NEAR(afterMidnight, 1800, 100);  // 18 of the 20 hours lie after midnight

  const auto [oldest, newest] =
      Spread(q, u"%%DATETIME:1900-01-01 00:00:00,2017-12-31 23:59:59%%", 2000, dateTime);
  EXPECT_LT(oldest, u"1905");
  EXPECT_GT(newest, u"2012");
}

TEST_F(RowValueGeneratorTest, FormatSeparatorStaysInTheRow) {
  // A format with `/` switches the row's copy of the settings, never the generator's own:
  // dates are still read with `-` afterwards, in the same row and in the next.
  TRowValueGenerator q;
  const rtl::TStringList cols =
      Lines({u"A=%%FORMATDT:dd/mm/yyyy,2017-05-06%%", u"B=%%DATE:2017-05-06%%"});
  rtl::TStringList values;
  for (int r = 1; r <= 2; ++r) {
    q.GenerateValues(r, cols, values, false);
    EXPECT_EQ(values.Get(0), u"06/05/2017");
    EXPECT_EQ(values.Get(1), u"2017-05-06");
  }
  EXPECT_EQ(q.FmtStngs().DateSeparator, u'-');
}

TEST_F(RowValueGeneratorTest, GroupTagsKeepTheirValueUntilStartGroup) {
  TRowValueGenerator q;
  q.SetMacroTagLines(Lines({u"%G%=[0-9]{9}"}));
  rtl::RandSeed(8);
  String first, second;
  q.GenerateValue(u"%!G!%-%!g!%", false, first, 1, nullptr, nullptr, true);
  ASSERT_EQ(first.size(), 19u);
  EXPECT_EQ(first.substr(0, 9), first.substr(10));
  q.GenerateValue(u"%!G!%", false, second, 1, nullptr, nullptr, true);
  EXPECT_EQ(second, first.substr(0, 9));
  q.StartGroup();
  q.GenerateValue(u"%!G!%", false, second, 1, nullptr, nullptr, true);
  EXPECT_NE(second, first.substr(0, 9));
  EXPECT_EQ(second.size(), 9u);
  // The template itself is not a pattern.
  q.GenerateValue(u"[0-9]{2} %%ROW%%", false, second, 4, nullptr, nullptr, true);
  EXPECT_EQ(second, u"[0-9]{2} 4");
}

}  // namespace
