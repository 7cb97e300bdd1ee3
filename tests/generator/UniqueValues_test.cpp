#include "generator/UniqueValues.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "generator/RowProgram.h"
#include "generator/RowValueGenerator.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string U8(rtl::StringView s) { return rtl::StringToUtf8(s); }

std::shared_ptr<const TRowProgram> Compile(const String& AColumn, uint64_t ASeed = 1) {
  rtl::TStringList columns;
  columns.Add(AColumn);
  TRowValueGenerator q;
  return q.Compile(columns, true, nullptr, ASeed);
}

// The values of rows 1..ARows of the program's first column (NULLs as "<null>").
std::vector<std::string> Values(const TRowProgram& p, int64_t ARows) {
  TRowState s;
  p.Start(s, 1);
  std::vector<std::string> out;
  for (int64_t row = 1; row <= ARows; ++row) {
    p.Generate(row, s);
    out.push_back(s.Nulls()[0] ? "<null>" : U8(s.Values()[0]));
  }
  return out;
}

// The message a compile refuses the column with, or "" when it compiles.
std::string Refusal(const String& AColumn) {
  try {
    Compile(AColumn);
  } catch (const EBadTagParameters& e) {
    return U8(e.Message());
  }
  return "";
}

// For each pattern, a run of exactly as many rows as it has values: every value different
// and every one a value of the pattern (matched by the same pattern as a regular expression).
TEST(UniqueValues, ARunOfAsManyRowsAsValuesGivesEachValueOnce) {
  struct Case {
    const char16_t* pattern;
    const char* regex;
    uint64_t count;
  } cases[] = {
      {u"[A-Z]{2}", "[A-Z]{2}", 676},
      {u"[a-c]{1,3}x", "[a-c]{1,3}x", 3 + 9 + 27},
      {u"id-[0-9]{2}(a|b)?", "id-[0-9]{2}(a|b)?", 100 * 3},
      // "co" is a prefix of "com", but what follows never starts with "m".
      {u"(com|org|co)\\.[xy]", "(com|org|co)\\.[xy]", 3 * 2},
      {u"x?y{1,2}", "x?y{1,2}", 2 * 2},
      {u"cat|dog|bird", "cat|dog|bird", 3},
      {u"([ab][0-9]){2}", "([ab][0-9]){2}", 20 * 20},
      // A dot draws one character for all its repeats.
      {u"#.{2}", "#([ -~])\\1", 95},
      {u"[a-z]{0,2}-[q]{1,3}", "[a-z]{0,2}-q{1,3}", (1 + 26 + 676) * 3},
      {u"(<A>|B){2}[0-9]", "(<A>|B){2}[0-9]", 4 * 10},
      {u"fixed", "fixed", 1},
  };
  for (const Case& c : cases) {
    const auto program = Compile(u"c=" + String(c.pattern) + u"%%UNIQUE%%", 42);
    const TUniqueValues* unique = program->UniqueValues(0);
    ASSERT_NE(unique, nullptr) << U8(c.pattern);
    EXPECT_EQ(static_cast<uint64_t>(unique->Count()), c.count) << U8(c.pattern);
    const std::regex re(c.regex);
    std::set<std::string> seen;
    for (const std::string& v : Values(*program, static_cast<int64_t>(c.count))) {
      EXPECT_TRUE(std::regex_match(v, re)) << U8(c.pattern) << ": " << v;
      EXPECT_TRUE(seen.insert(v).second) << U8(c.pattern) << ": " << v << " twice";
    }
    String column;
    EXPECT_EQ(program->UniqueRowsProblem(static_cast<int64_t>(c.count), column), u"")
        << U8(c.pattern);
  }
}

// Patterns with more values than any run has rows: a sample of rows all different, each a
// value of the pattern, and spread over the whole set rather than counting up from the start.
TEST(UniqueValues, LargeSetsGiveDifferentValuesSpreadOverTheWholeSet) {
  struct Case {
    const char16_t* pattern;
    const char* regex;
  } cases[] = {
      {u"[a-z]{5,8}[0-9]{3}@example\\.com", "[a-z]{5,8}[0-9]{3}@example\\.com"},
      // 16^32 = 2^128 values: more than a count holds; the last digit is drawn from the row.
      {u"[0-9a-f]{32}", "[0-9a-f]{32}"},
      {u"[A-Z]{3}-[0-9]{4}", "[A-Z]{3}-[0-9]{4}"},
  };
  for (const Case& c : cases) {
    const auto program = Compile(u"c=%%UNIQUE%%" + String(c.pattern), 9);
    const std::regex re(c.regex);
    std::set<std::string> seen;
    std::set<char> firsts;
    for (const std::string& v : Values(*program, 30000)) {
      ASSERT_TRUE(std::regex_match(v, re)) << U8(c.pattern) << ": " << v;
      ASSERT_TRUE(seen.insert(v).second) << U8(c.pattern) << ": " << v << " twice";
      firsts.insert(v[0]);
    }
    // Every first character of the pattern turns up within the first rows.
    EXPECT_GE(firsts.size(), 16u) << U8(c.pattern);
  }
}

TEST(UniqueValues, TheOrderDependsOnTheSeedAndTheColumnAndOnNothingElse) {
  const String pattern = u"c=[0-9]{4}%%UNIQUE%%";
  const auto a = Values(*Compile(pattern, 1), 50);
  EXPECT_EQ(Values(*Compile(pattern, 1), 50), a);
  EXPECT_NE(Values(*Compile(pattern, 2), 50), a);
  EXPECT_NE(Values(*Compile(u"d=[0-9]{4}%%UNIQUE%%", 1), 50), a);
  // Rows in any order and from any state give the same values: the value is the row's.
  const auto p = Compile(pattern, 1);
  TRowState s;
  p->Start(s, 1);
  for (int64_t row : {37, 3, 50, 1}) {
    p->Generate(row, s);
    EXPECT_EQ(U8(s.Values()[0]), a[static_cast<size_t>(row - 1)]) << row;
  }
  // Not counted up in order: most neighbours are not in increasing order by chance alone.
  int increasing = 0;
  for (size_t i = 1; i < a.size(); ++i) increasing += a[i - 1] < a[i];
  EXPECT_LT(increasing, 40);
}

TEST(UniqueValues, PiecesThatCannotBeProvenDifferentAreRefusedByName) {
  struct Case {
    const char16_t* column;
    const char* piece;  // the part of the message that names the piece and the fault
  } cases[] = {
      {u"c=a?a%%UNIQUE%%", "the piece a? and what follows it can make the same text"},
      {u"c=(ab|ab)%%UNIQUE%%", "the piece (ab|ab) has the alternative \"ab\" twice"},
      {u"c=[a-z]{1,3}[a-z]%%UNIQUE%%", "the piece [a-z]{1,3} and what follows"},
      {u"c=(ab|a)b%%UNIQUE%%", "the piece (ab|a) and what follows"},
      {u"c=(a|)?%%UNIQUE%%", "can make the empty text in two ways"},
      {u"c=(a[0-9]|b)%%UNIQUE%%", "the piece (a[0-9]|b) has alternatives that are not all plain"},
      {u"c=(ab){1,3}%%UNIQUE%%", "the piece (ab){1,3} repeats a group a varying number"},
      {u"c=[a-z]{1,40}%%UNIQUE%%", "the piece [a-z]{1,40} has too many values to count"},
      {u"c=x%%ROW%%%%UNIQUE%%",
       "holds no tag but %%UNIQUE%% and %%NULL:Percent%%, and no %% (%%ROW%%)"},
      {u"c=%%UUID%%%%UNIQUE%%", "(%%UUID%%)"},
      {u"c=%%=d%%[0-9]%%UNIQUE%%", "(%%=d%%)"},
      {u"c=[0-9]%%NULL:x%%%%UNIQUE%%", "takes one %%NULL:Percent%% with a percent"},
      {u"c=a{3,2000000000}%%UNIQUE%%", "the piece a{3,2000000000} makes values longer"},
      {u"c=(ab){2000000000}%%UNIQUE%%", "(ab){2000000000} makes the pattern too long to read"},
      {u"c=(((ab){300}){300}){300}%%UNIQUE%%", "makes the pattern too long to read"},
      {u"c=(x[0-9]){5000}%%UNIQUE%%", "makes the pattern too long to read"},
  };
  for (const Case& c : cases) {
    const std::string message = Refusal(c.column);
    EXPECT_EQ(message.rfind("Column \"c\": ", 0), 0u) << U8(c.column) << ": " << message;
    EXPECT_NE(message.find(c.piece), std::string::npos) << U8(c.column) << ": " << message;
  }
  // The same forms without the tag are ordinary columns.
  for (const Case& c : cases) {
    String plain = c.column;
    TakeUniqueTags(plain);
    if (plain.find(u"%%NULL:x") != String::npos) continue;
    EXPECT_EQ(Refusal(plain), "") << U8(plain);
  }
}

TEST(UniqueValues, RowsBeyondTheCountAreRefusedWithBothNumbers) {
  struct Case {
    const char16_t* column;
    int64_t rows;
    const char16_t* problem;  // empty: the rows fit
  } cases[] = {
      {u"code=[A-Z]{2}%%UNIQUE%%", 676, u""},
      {u"code=[A-Z]{2}%%UNIQUE%%", 1000,
       u"Column \"code\": the pattern has 676 different values, fewer than the 1000 rows asked "
       u"for."},
      {u"one=abc%%UNIQUE%%", 1, u""},
      {u"one=abc%%UNIQUE%%", 2,
       u"Column \"one\": the pattern has 1 different values, fewer than the 2 rows asked for."},
      {u"empty=%%UNIQUE%%", 2,
       u"Column \"empty\": the pattern has 1 different values, fewer than the 2 rows asked for."},
      {u"none=[]{0}%%UNIQUE%%", 0, u""},
      {u"wide=[a-z]{1,27}%%UNIQUE%%", 2,
       u"Column \"wide\": the piece [a-z]{1,27} has too many values to spread the rows over "
       u"without repeats (1 rows at most, 2 asked for)."},
      {u"plain=[A-Z]{2}", 1000000, u""},
  };
  for (const Case& c : cases) {
    String column;
    EXPECT_EQ(Compile(c.column)->UniqueRowsProblem(c.rows, column), c.problem) << U8(c.column);
    if (*c.problem) {
      EXPECT_EQ(column, String(c.column).substr(0, String(c.column).find(u'='))) << U8(c.column);
    }
  }
}

TEST(UniqueValues, NullsTakeTheirShareAndTheOtherValuesStayDifferent) {
  const auto program = Compile(u"c=[0-9]{3}%%NULL:50%%%%unique%%", 3);
  int nulls = 0;
  std::set<std::string> seen;
  for (const std::string& v : Values(*program, 1000)) {
    if (v == "<null>") {
      ++nulls;
      continue;
    }
    EXPECT_TRUE(std::regex_match(v, std::regex("[0-9]{3}"))) << v;
    EXPECT_TRUE(seen.insert(v).second) << v << " twice";
  }
  EXPECT_GT(nulls, 400);
  EXPECT_LT(nulls, 600);
  EXPECT_EQ(program->Describe(0), u"A: unique | B: null");
}

TEST(UniqueValues, ColumnsNamedUniqueActAsIfTheirPatternsHeldTheTag) {
  rtl::TStringList columns;
  columns.Add(u"email=[a-c]{2}");
  columns.Add(u"other=[a-c]{2}");
  const std::vector<String> unique{u"email"};
  TRowValueGenerator q;
  const auto program = q.Compile(columns, true, nullptr, 5, &unique);
  ASSERT_NE(program->UniqueValues(0), nullptr);
  EXPECT_EQ(program->UniqueValues(1), nullptr);
  std::set<std::string> seen;
  for (const std::string& v : Values(*program, 9)) EXPECT_TRUE(seen.insert(v).second) << v;
  String column;
  EXPECT_NE(program->UniqueRowsProblem(10, column), u"");
  EXPECT_EQ(column, u"email");
}

TEST(UniqueValues, TheTagComesOutOfThePatternWhateverItsCase) {
  struct Case {
    const char16_t* pattern;
    const char16_t* left;
    bool found;
  } cases[] = {
      {u"%%UNIQUE%%[a-z]", u"[a-z]", true},
      {u"x%%unique%%y%%Unique%%", u"xy", true},
      {u"%%UNIQUE:x%%", u"%%UNIQUE:x%%", false},
      // A tag that the removal forms anew is taken too.
      {u"%%UNIQU%%UNIQUE%%E%%", u"", true},
  };
  for (const Case& c : cases) {
    String pattern = c.pattern;
    EXPECT_EQ(TakeUniqueTags(pattern), c.found) << U8(c.pattern);
    EXPECT_EQ(pattern, c.left) << U8(c.pattern);
  }
}

}  // namespace
