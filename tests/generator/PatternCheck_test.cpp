/*
 * Exercises the pattern check. CheckPattern judges one pattern text, and CheckPatterns judges a
 * whole set of inputs: column lines, macro tag lines, rotate lines, the SQL flag and delimiter,
 * and whether predefined tags are evaluated. CheckPatterns also names the column or tag each
 * warning belongs to. Each TPatternWarning carries a Kind, a Where and a What, and Text() joins
 * them as the expected strings show: the place, ": ", then the message, so a warning from
 * CheckPattern alone begins with ": ". Several tests run the generator beside the check, so each
 * warning is shown to describe what generation really does, and the help tables are checked
 * against every tag template.
 */
#include "generator/PatternCheck.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "generator/BuiltinLists.h"
#include "generator/CompiledPattern.h"
#include "generator/PatternGenerator.h"
#include "generator/PatternHelp.h"
#include "generator/PredefinedTags.h"
#include "generator/RowValueGenerator.h"
#include "generator/UniqueValues.h"
#include "generator/ValueTags.h"
#include "rtl/Random.h"
#include "support/TestFiles.h"

namespace {

using F = TPatternFinding;
using rtl::String;

// Converts to UTF-8 so values can be compared with narrow literals and streamed into gtest's
// failure messages.
std::string U8(const String& s) { return rtl::StringToUtf8(s); }

// Keeps the check's order and every repeat, so comparing with an expected vector tests which
// findings came, how many, and in what order.
std::vector<F> Kinds(const std::vector<TPatternWarning>& warnings) {
  std::vector<F> kinds;
  for (const TPatternWarning& w : warnings) kinds.push_back(w.Kind);
  return kinds;
}

// One warning per line, each ending in "\n"; no warnings give "", which the tests use to mean the
// check stayed silent.
std::string Texts(const std::vector<TPatternWarning>& warnings) {
  std::string s;
  for (const TPatternWarning& w : warnings) s += U8(w.Text()) + "\n";
  return s;
}

// Each case lists the kinds in the order the check reports them: "\\w+" gives the backslash letter
// before the plus.
TEST(PatternCheck, FindsEachRegexHabitThatMeansSomethingElseHere) {
  struct Case {
    const char16_t* pattern;
    std::vector<F> expected;
  } cases[] = {
      {u"\\d{3}", {F::pfBackslashLetter}},
      {u"[A-Z]\\w", {F::pfBackslashLetter}},
      {u"(x|\\s)", {F::pfBackslashLetter}},
      {u"[a-z]+@x", {F::pfPlusStar}},
      {u"ab*", {F::pfPlusStar}},
      {u"(ab)+", {F::pfPlusStar}},
      {u"a{2}+", {F::pfPlusStar}},
      {u"\\w+", {F::pfBackslashLetter, F::pfPlusStar}},
      {u"(x|[0-9]+)", {F::pfPlusStar}},
      {u"[^0-9]", {F::pfCaretInClass}},
      {u"[\\d]", {F::pfBackslashInClass}},
      {u"[\\w.-]{3}", {F::pfBackslashInClass}},
      {u"[a-z]{5}@example.com", {F::pfDotBetween}},
      {u"(a|b)@(x|y).(com|org)", {F::pfDotBetween}},
      {u"v1.2", {F::pfDotBetween}},
      {u"[0-9]{2,}", {F::pfOpenQuantifier}},
      {u"[0-9]{1, 3}", {F::pfBadQuantifier}},
      {u"[0-9]{5,2}", {F::pfBadQuantifier}},
      {u"a{x}", {F::pfBadQuantifier}},
      {u"ab(cd", {F::pfUnclosed}},
      {u"ab[cd", {F::pfUnclosed}},
      {u"ab{3", {F::pfUnclosed}},
      {u"((a)", {F::pfUnclosed}},
      {u"%%DATA:2020-01-01%%", {F::pfUnknownTag}},
      {u"%%ROWS%%", {F::pfUnknownTag}},
      {u"%%NUM%%", {F::pfUnknownTag}},
      {u"%%uuid:4%%", {F::pfUnknownTag}},
      {u"%%DATE:2020-01-01", {F::pfUnknownTag}},
      {u"%%NUM:a,b%%", {F::pfBadTagParameters}},
      {u"%%NUM:5%%", {F::pfBadTagParameters}},
      {u"%%NULL:150%%x", {F::pfBadTagParameters}},
      {u"%%LIST:%%", {F::pfBadTagParameters}},
      {u"%%PICK:a=-1%%", {F::pfBadTagParameters}},
      // A range's shape that cannot be read stops the run: warned about.
      {u"%%NUM:1,100,normal:50%%", {F::pfBadTagParameters}},
      {u"%%NUM:1,100,normal:50,0%%", {F::pfBadTagParameters}},
      {u"%%NUM:0.5,10,zipf:1.5%%", {F::pfBadTagParameters}},
      {u"%%NUM:1,9,sorted%%", {F::pfBadTagParameters}},
      {u"%%DATE:2020-01-01,2020-12-31,normal:2020-13-01,10%%", {F::pfBadTagParameters}},
      {u"%%DATE:2020-01-01,x,ordered%%", {F::pfBadTagParameters}},
      {u"%%DATETIME:2024-01-01 00:00:00,3600,exponential:1w%%", {F::pfBadTagParameters}},
      {u"%%DATETIME:2024-01-01 00:00:00,3600,normal:2030-01-01 00:00:00,1%%",
       {F::pfBadTagParameters}},
      // ... and a readable one is none of the check's business.
      {u"%%NUM:0.00,999.99,normal:250,80%%", {}},
      {u"%%NUM:1,1000000,zipf:1.1%%", {}},
      {u"%%DATE:2020-01-01,2024-12-31,normal:2022-06-30,200%%", {}},
      {u"%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,exponential:6h%%", {}},
      {u"%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,ordered%%", {}},
      // A pick's values are text, not patterns: nothing in them is warned about.
      {u"%%PICK:a.b=1,\\d=2.5,x{2,}%%", {}},
      // The text of the other tags passes through the pattern reader.
      {u"%%FORMATDT:dd.mm.yyyy%%", {F::pfDotBetween}},
      // One warning per finding in a pattern, however often it occurs.
      {u"\\d\\d\\d-\\d", {F::pfBackslashLetter}},
  };
  // CheckPattern runs a second time only to put the full warning texts into the failure message.
  for (const Case& c : cases)
    EXPECT_EQ(Kinds(CheckPattern(c.pattern)), c.expected) << U8(c.pattern) << "\n"
                                                          << Texts(CheckPattern(c.pattern));
}

// An opening bracket without its closing one, word for word.
TEST(PatternCheck, SaysWhatAnUnclosedGroupClassOrCountLeavesOut) {
  // text is the whole output of Texts, with the leading ": " of an unnamed place and the closing
  // newline.
  struct Case {
    const char16_t* pattern;
    const char* text;
  } cases[] = {
      {u"ab(cd",
       ": \"(\" has no \")\": the group and everything after it yield nothing; close it, or "
       "write \\( for a literal (\n"},
      {u"ab[cd",
       ": \"[\" has no \"]\": the class and everything after it yield nothing; close it, or "
       "write \\[ for a literal [\n"},
      {u"ab{1,3",
       ": \"{\" has no \"}\": the atom before it and everything after it yield nothing; close "
       "it, or write \\{ for a literal {\n"},
  };
  // Compared word for word, so any change to these messages must change the expectations here too.
  for (const Case& c : cases) EXPECT_EQ(Texts(CheckPattern(c.pattern)), c.text) << U8(c.pattern);
}

// Patterns that look like regex habits but are read as meant here: a + or {3} at the very start, a
// trailing lone backslash, and % signs that form no tag. Each one must give exactly the empty
// text.
TEST(PatternCheck, CorrectPatternsGiveNoWarning) {
  const char16_t* clean[] = {
      // The defaults and the README's examples.
      u"[0-9]{6}",
      u"[A-Z]{5,10}",
      u"abc",
      u"\\n\\r\\t",
      u".",
      u"[A-Z0-9_]",
      u"(ab|cd|ef)",
      u"x?",
      u"x{3}",
      u"x{2,5}",
      u"%%ROW%%",
      u"[A-Z][a-z]{3,7}",
      u"(Anna|Boris|Chen|Dalia|Emil|Farah|Goran|Hana) [A-Z][a-z]{4,9}",
      u"[a-z]{4,8}@(example|test)\\.(com|org)",
      u"%%DATE:2020-01-01,2024-12-31%%",
      u"[a-z]{5,10}@(example|test|mail)\\.(com|org|net)",
      u"[1-9][0-9]{0,4}\\.[0-9]{2}",
      // Phones, dates and the like written the way this language reads them.
      u"\\+1 \\([0-9]{3}\\) [0-9]{3}-[0-9]{4}",
      u"+49 [0-9]{3} [0-9]{6}",
      u"(\\+44|0)7[0-9]{9}",
      u"(+49|+33) [0-9]{9}",
      u"20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|1[0-9]|2[0-8])",
      u"[0-9]{2}/[0-9]{2}/[0-9]{4}",
      u"[0-9]{3}\\.[0-9]{3}\\.[0-9]{4}",
      u"[+]",
      u"\\+",
      u"a\\*",
      u"C\\+\\+",
      u"[-a-z]",
      u"[a-z-]",
      u"{3}",
      u"?x",
      u"x|+y",
      u"a\\",
      u"\\\\",
      u"[\\\\]",
      u"100%",
      u"50%%",
      u"%%%",
      u"a{,2}",
      u".{8}",
      u"Mr\\. [A-Z][a-z]{3,8}",
      u"a.",
      u".a",
      // Every tag with good parameters; the value tags' parameters are no pattern text.
      u"%%=Email%%",
      u"%%ROW:1000,10%%",
      u"%%TIME:08:00:00,17:30:00%%",
      u"%%DATETIME%%",
      u"%%FORMATDT:dd\\.mm\\.yyyy,2024-01-01,2024-12-31%%",
      u"%%NUM:0.00,99.99%%",
      u"%%NUM:-5,5%%",
      u"%%NULL:12.5%%[0-9]{3}",
      u"%%LIST:first_names%% %%LIST:last_names%%",
      u"%%LIST:/data/skus.v2.txt%%",
      u"%%UUID%%",
      u"%%uuid%%-%%row%%",
  };
  for (const char16_t* p : clean) EXPECT_EQ(Texts(CheckPattern(p)), "") << U8(p);
}

// With the second argument false the tags are plain text: an unknown tag name is not reported, and
// the "." in "0.00" then sits between characters and draws the dot warning instead.
TEST(PatternCheck, TagsAreTextWhenPredefinedTagsAreOff) {
  EXPECT_TRUE(CheckPattern(u"%%DATA:x%%", false).empty());
  // The tag's text is then read as a pattern like any other.
  EXPECT_EQ(Kinds(CheckPattern(u"%%NUM:0.00,9%%", false)), std::vector<F>{F::pfDotBetween});
}

// Two of the five column lines yield nothing: "noname" has no "=", and "=x\\d" has an empty name;
// neither appears in the expected text although the second holds \d.
TEST(PatternCheck, WarningsNameTheColumnOrTagAndTheFix) {
  TPatternCheckInputs in;
  in.Columns.SetText(
      u"Phone=\\d{3}\r\nEmail=[a-z]+@example.com\r\nnoname\r\n=x\\d\r\nDay=%%DATA:1%%");
  // The macro tag %D%'s own pattern, [^0], is judged like a column's and reported under the macro
  // tag's name.
  in.MacroTagLines.SetText(u"%D%=[^0]");
  // Expected order: columns in line order, then macro tags; within the Email column the + finding
  // precedes the dot finding.
  EXPECT_EQ(Texts(CheckPatterns(in)),
            "column Phone: \\d is a literal d here; use [0-9]\n"
            "column Email: + after \"[a-z]\" is an ordinary character here; repeat with a count, "
            "such as [a-z]{1,10}\n"
            "column Email: the . in \"example.com\" is one random character; write \\. for a dot\n"
            "column Day: %%DATA:1%% is no predefined tag and stays as text; did you mean "
            "%%DATE:Start,End%%? (qvrn --help-patterns lists every tag)\n"
            "macro tag %D%: [^0] includes ^: a class has no negation here; list the characters "
            "wanted instead, such as [A-Za-z]\n");
}

TEST(PatternCheck, ACharacterOfTwoUnitsIsOneAtomAsToTheGenerator) {
  // U+1F600 is a surrogate pair: the generator repeats the pair, and the warnings quote it
  // whole, never half a character.
  const String smile = u"\U0001F600";
  // The UTF-8 form of the smile, used to build the expected messages, which quote the whole
  // character.
  const std::string s = U8(smile);
  const struct {
    String pattern;
    std::string text;
  } cases[] = {
      {u"x" + smile + u"+", ": + after \"" + s +
                                "\" is an ordinary character here; repeat with a count, such as " +
                                s + "{1,10}\n"},
      {u"\\" + smile + u"*",
       ": * after \"\\" + s + "\" is an ordinary character here; repeat with a count, such as \\" +
           s + "{0,10}\n"},
      {smile + u"{2}?",
       ": ? after \"" + s +
           "{2}\" is a literal ? here (there are no lazy repeats); leave it out, or write \\? for "
           "a literal ?\n"},
  };
  // The + and * suggestions repeat the whole pair, and the ? case quotes the pair together with
  // its count.
  for (const auto& c : cases) EXPECT_EQ(Texts(CheckPattern(c.pattern)), c.text) << U8(c.pattern);

  // The suggested repeat makes whole characters.
  rtl::RandSeed(5);
  // {1,10} repeats the two-unit character 1 to 10 times, so every value is 2 to 20 UTF-16 units
  // and even in length. Checking each pair at even offsets shows no half character is ever drawn.
  for (int i = 0; i < 50; ++i) {
    const String v = GeneratePatternValue(smile + u"{1,10}");
    ASSERT_TRUE(v.size() >= 2 && v.size() <= 20 && v.size() % 2 == 0) << v.size();
    for (size_t k = 0; k < v.size(); k += 2) ASSERT_EQ(v.substr(k, 2), smile);
  }
}

// Each case gives columns, macro tag lines and rotate lines as CRLF text and lists the finding
// kinds in order; with rotateAsPatterns set, "<C.T>" draws no syntax warning.
TEST(PatternCheck, TagNamesFoundWhereTheyWereNotMeant) {
  struct Case {
    const char* what;
    const char16_t* columns;
    const char16_t* macros;
    const char16_t* rotates;
    bool rotateAsPatterns;
    std::vector<F> expected;
  } cases[] = {
      {"a one-letter name inside a word",
       u"Fruit=Banana",
       u"A=[0-9]",
       u"",
       false,
       {F::pfNameInText}},
      {"a name inside a class", u"z=[A-Z]{3}", u"Z=[0-9]", u"", false, {F::pfNameInText}},
      {"a name inside a predefined tag", u"r=%%ROW%%", u"ROW=[0-9]", u"", false, {F::pfNameInText}},
      {"a rotate name inside a word", u"c=SCITY", u"", u"CITY=c.txt", false, {F::pfNameInText}},
      {"a name inside another name",
       u"x=%N%X% %N%",
       u"%N%=a\r\n%N%X%=b",
       u"",
       false,
       {F::pfNameInName}},
      {"a rotate name with pattern syntax",
       u"c=<C.T>",
       u"",
       u"<C.T>=c.txt",
       false,
       {F::pfRotateNameSyntax}},
      {"the same name read as a pattern", u"c=<C.T>", u"", u"<C.T>=c.txt", true, {}},
      {"delimited names used as meant",
       u"x=%A%-%a%{2} <CITY>",
       u"%A%=[0-9]",
       u"<CITY>=c.txt",
       false,
       {}},
      {"a plain name standing alone", u"x=NAME NAME", u"NAME=[A-Z]", u"", false, {}},
      {"a macro named like a tag is no unknown tag",
       u"x=%%MYTAG%%",
       u"%%MYTAG%%=[a-z]",
       u"",
       false,
       {}},
      {"a macro tag's own pattern is checked",
       u"x=%D%",
       u"%D%=\\d",
       u"",
       false,
       {F::pfBackslashLetter}},
      {"a macro's pattern stands for one group",
       u"x=%N%+",
       u"%N%=(a|b)",
       u"",
       false,
       {F::pfPlusStar}},
      {"a name followed by a quantifier", u"x=%N%{3}", u"%N%=(a|b)", u"", false, {}},
      {"a tag given twice is judged once",
       u"x=%N% %N%X%",
       u"%N%=a\r\n%N%=b\r\n%N%X%=c",
       u"<C.T>=c.txt\r\n<C.T>=d.txt",
       false,
       {F::pfNameInName, F::pfRotateNameSyntax}},
  };
  for (const Case& c : cases) {
    TPatternCheckInputs in;
    in.Columns.SetText(c.columns);
    in.MacroTagLines.SetText(c.macros);
    in.Rotates.SetText(c.rotates);
    in.RotateAsPatterns = c.rotateAsPatterns;
    // In the last case %N% and <C.T> are each defined twice, yet each finding is expected only
    // once.
    const auto warnings = CheckPatterns(in);
    EXPECT_EQ(Kinds(warnings), c.expected) << c.what << "\n" << Texts(warnings);
  }
  // The one-letter macro name A matches the "a" inside "Banana" because names are found ignoring
  // case; the message suggests a delimited name such as %A%.
  TPatternCheckInputs in;
  in.Columns.SetText(u"Fruit=Banana");
  in.MacroTagLines.SetText(u"A=[0-9]");
  EXPECT_EQ(Texts(CheckPatterns(in)),
            "column Fruit: macro tag A also replaces the \"a\" in \"Banana\"; tag names are found "
            "anywhere, ignoring case: give the tag a name that occurs nowhere else, such as %A%\n");
}

// Only SQL output is judged: there ";", "\t" and the empty delimiter warn, while "," and ", " do
// not; without SQL even ";" is silent.
TEST(PatternCheck, SqlOutputNeedsACommaBetweenValues) {
  struct Case {
    bool sql;
    const char16_t* delimiter;
    bool warns;
  } cases[] = {
      {true, u";", true},  {true, u"\t", true},  {true, u"", true},
      {true, u",", false}, {true, u", ", false}, {false, u";", false},
  };
  for (const Case& c : cases) {
    TPatternCheckInputs in;
    in.Sql = c.sql;
    in.Delimiter = c.delimiter;
    EXPECT_EQ(CheckPatterns(in).size(), c.warns ? 1u : 0u) << U8(c.delimiter);
  }
  // A TAB delimiter is shown as "^t" in the message.
  TPatternCheckInputs in;
  in.Sql = true;
  in.Delimiter = u"\t";
  EXPECT_EQ(Texts(CheckPatterns(in)),
            "delimiter: SQL statements join their values with \"^t\", which is not valid SQL; use "
            "the delimiter , for SQL output\n");
}

// Wraps inner in depth groups: Nested(2, u"a") is "((a))".
String Nested(size_t depth, const String& inner) {
  return String(depth, u'(') + inner + String(depth, u')');
}

// True when any warning has the kind; used where other findings may come alongside and only one
// kind matters.
bool Has(const std::vector<TPatternWarning>& warnings, F kind) {
  for (const TPatternWarning& w : warnings)
    if (w.Kind == kind) return true;
  return false;
}

TEST(PatternCheck, ReadsGroupsAsDeepAsTheGeneratorAndNoDeeper) {
  // The generator reads kMaxGroupDepth levels and takes a deeper group as unclosed; the
  // check says the same.
  EXPECT_EQ(U8(GeneratePatternValue(Nested(kMaxGroupDepth, u"a"))), "a");
  EXPECT_EQ(U8(GeneratePatternValue(Nested(kMaxGroupDepth + 1, u"a"))), "");
  EXPECT_EQ(Texts(CheckPattern(Nested(kMaxGroupDepth, u"a"))), "");
  // The message names 1000 levels for kMaxGroupDepth + 1 groups, so the limit it states is
  // kMaxGroupDepth itself.
  EXPECT_EQ(Texts(CheckPattern(Nested(kMaxGroupDepth + 1, u"a"))),
            ": groups nested deeper than 1000 levels count as unclosed: the group and the rest "
            "of the group around it yield nothing; nest fewer groups\n");

  // Hostile depths on every way a text reaches the check: a column, a date format, a macro
  // tag's pattern; nested groups, unclosed ones, and many groups side by side.
  const String deep = Nested(20000, u"a");
  // unclosed tells whether pfUnclosed must be among the findings; a date format and a macro tag's
  // pattern reach the check by other paths than a column's own text.
  struct Case {
    const char* what;
    String column;
    String macro;
    bool unclosed;
  } cases[] = {
      {"a column", u"x=" + deep, u"", true},
      {"a date format", u"x=%%FORMATDT:" + deep + u",2024-01-01,2024-12-31%%", u"", true},
      {"a macro tag's pattern", u"x=%M%", u"%M%=" + deep, true},
      {"unclosed groups", u"x=" + String(200000, u'('), u"", true},
      {"groups closed too often", u"x=a" + String(200000, u')'), u"", false},
  };
  for (const Case& c : cases) {
    TPatternCheckInputs in;
    in.Columns.Add(c.column);
    if (!c.macro.empty()) in.MacroTagLines.Add(c.macro);
    const auto warnings = CheckPatterns(in);
    EXPECT_EQ(Has(warnings, F::pfUnclosed), c.unclosed) << c.what << "\n" << Texts(warnings);
  }
  // 100000 groups side by side make 500000 units at depth one: breadth alone must draw no warning.
  String wide;
  for (int i = 0; i < 100000; ++i) wide += u"(a|b)";
  EXPECT_EQ(Texts(CheckPattern(wide)), "");
}

// The check reads nesting without recursion: on a thread with a small stack (the window's
// and the fuzzers' frames are larger than a release build's) the deepest pattern the
// generator reads and far deeper ones are checked all the same.
TEST(PatternCheck, NestingCostsNoCallDepth) {
  // The results are stored here and compared only after the join, so every gtest assertion runs on
  // the main thread.
  struct Job {
    std::vector<TPatternWarning> shallow, deep, macro;
  } job;
  // A lambda without captures converts to the plain function pointer pthread_create takes; the job
  // arrives through its void* argument.
  const auto run = [](void* arg) -> void* {
    Job& j = *static_cast<Job*>(arg);
    j.shallow = CheckPattern(Nested(kMaxGroupDepth, u"a"));
    j.deep = CheckPattern(Nested(20000, u"a"));
    TPatternCheckInputs in;
    in.Columns.Add(u"x=%M%");
    in.MacroTagLines.Add(u"%M%=" + Nested(5000, u"a|b"));
    j.macro = CheckPatterns(in);
    return nullptr;
  };
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 128 * 1024 bytes: all three checks run on this thread, so any call depth that grew with
  // nesting would have to fit in it.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(Texts(job.shallow), "");
  // Far beyond the limit, the deep pattern still gives a single finding, the unclosed group.
  EXPECT_EQ(Kinds(job.deep), std::vector<F>{F::pfUnclosed});
  // The macro's 5000 levels of "a|b" exceed the 1000-level limit, so its pattern is reported as
  // unclosed too, with no other finding.
  EXPECT_EQ(Kinds(job.macro), std::vector<F>{F::pfUnclosed});
}

// Each habit or tag that does something else here, with the warning word for word, and
// the neighbours that must stay silent. Columns a and @h exist in every case.
TEST(PatternCheck, SaysWhatForeignSyntaxAndMisusedTagsDoHere) {
  // warning is the text after "column c: "; the empty string means the check must stay silent.
  struct Case {
    const char16_t* pattern;
    const char* warning;  // "" for none
  } cases[] = {
      {u"(?:ab|cd)",
       "\"(?:\" opens no special group here: \"?:\" are literal characters; leave out the ?:, "
       "or write \\? for a literal ?"},
      {u"x(?=y)",
       "\"(?=\" opens no special group here: \"?=\" are literal characters; leave out the ?=, "
       "or write \\? for a literal ?"},
      {u"^abc",
       "^ is a literal ^ here (there are no anchors); leave it out (a pattern always makes the "
       "whole value), or write \\^ for a literal ^"},
      {u"(a|b$)",
       "$ is a literal $ here (there are no anchors); leave it out (a pattern always makes the "
       "whole value), or write \\$ for a literal $"},
      {u"[[:alpha:]]{3}",
       "\"[[:alpha:]]\" names no class here: it yields one of \"[:alph\" and then a literal ]; "
       "use [A-Za-z]"},
      {u"[[:digit:]]",
       "\"[[:digit:]]\" names no class here: it yields one of \"[:digt\" and then "
       "a literal ]; use [0-9]"},
      {u"a{1,3}?",
       "? after \"a{1,3}\" is a literal ? here (there are no lazy repeats); leave it out, or "
       "write \\? for a literal ?"},
      {u"(ab)??",
       "? after \"(ab)?\" is a literal ? here (there are no lazy repeats); leave it out, or "
       "write \\? for a literal ?"},
      {u"([a-z]{3})-\\1",
       "\\1 is a literal 1 here (there are no back-references); write the text again, or "
       "%%=Name%% for the value of another column"},
      {u"%%=nosuch%%",
       "%%=nosuch%% names no column and yields the empty text; name a column of this run (with "
       "its alias symbol, if it has one)"},
      {u"%%=h%%", "%%=h%% names no column and yields the empty text; did you mean %%=@h%%?"},
      {u"%%LIST:firstnames%%",
       "%%LIST:firstnames%% names no built-in list, and no file \"firstnames\" exists; did you "
       "mean %%LIST:first_names%%? (qvrn --lists shows the built-in lists)"},
      {u"%%LIST:Cites%%",
       "%%LIST:Cites%% names no built-in list, and no file \"Cites\" exists; did you mean "
       "%%LIST:cities%%? (qvrn --lists shows the built-in lists)"},
      {u"%%NUM:1,5%%?",
       "? after %%NUM:1,5%% applies to its last % alone, not to the tag; put the tag in a "
       "group: (%%NUM:1,5%%)?"},
      {u"%%UUID%%{3}",
       "{3} after %%UUID%% applies to its last % alone, not to the tag; put the tag in a group: "
       "(%%UUID%%){3}"},
      {u"%%ROW%%{3}",
       "{3} after %%ROW%% applies to its last % alone, not to the tag; put the tag in a group: "
       "(%%ROW%%){3}"},
      {u"[%%UUID%%]",
       "[%%UUID%%] is a class: it yields one of its characters, never the value of "
       "\"%%UUID%%\"; write the tag outside the class"},
      {u"[%%ROW%%]",
       "[%%ROW%%] is a class: it yields one of its characters, never the value of \"%%ROW%%\"; "
       "write the tag outside the class"},
      {u"%%DATE:2024-12-31,2024-01-01%%",
       "%%DATE:2024-12-31,2024-01-01%% ends before it starts: the distance is counted forward "
       "from the start, giving dates from 2024-12-31 to 2025-12-31; write the earlier date "
       "first: %%DATE:2024-01-01,2024-12-31%%"},
      {u"%%DATE:2024-02-30,2024-03-01%%",
       "%%DATE:2024-02-30,2024-03-01%% starts at \"2024-02-30\", which is no date, and yields "
       "nothing; give each date as yyyy-mm-dd, such as %%DATE:2024-01-01,2024-12-31%%"},
      {u"%%DATE:2024-01-01,2024-02-30%%",
       "%%DATE:2024-01-01,2024-02-30%% ends at \"2024-02-30\", which is neither a date nor a "
       "count of days, and yields nothing; give each date as yyyy-mm-dd, or the count of days "
       "after the start"},
      {u"%%TIME:22:00:00,02:00:00%%",
       "%%TIME:22:00:00,02:00:00%% ends before it starts: the distance is counted forward from "
       "the start, giving times from 22:00:00 to 18:00:00; write the earlier time first "
       "(%%TIME:02:00:00,22:00:00%%), or the count of seconds to run through midnight "
       "(%%TIME:22:00:00,14400%%)"},
      {u"%%DATETIME:2024-06-01 12:00:00,2024-06-01 11:00:00%%",
       "%%DATETIME:2024-06-01 12:00:00,2024-06-01 11:00:00%% ends before it starts: the "
       "distance is counted forward from the start, giving moments from 2024-06-01 12:00:00 to "
       "2024-06-01 13:00:00; write the earlier moment first: %%DATETIME:2024-06-01 "
       "11:00:00,2024-06-01 12:00:00%%"},
      {u"%%FORMATDT:dd\\.mm\\.yyyy,2024-12-31,2024-01-01%%",
       "%%FORMATDT:dd\\.mm\\.yyyy,2024-12-31,2024-01-01%% ends before it starts: the distance "
       "is counted forward from the start, giving moments from 2024-12-31 00:00:00 to "
       "2025-12-31 00:00:00; write the earlier moment first: "
       "%%FORMATDT:dd\\.mm\\.yyyy,2024-01-01,2024-12-31%%"},
      {u"%%DATE:9999-12-31,0001-01-01%%",
       "%%DATE:9999-12-31,0001-01-01%% ends before it starts: the distance is counted forward "
       "from the start, giving dates from 9999-12-31 to 12851-08-16 (empty past 9999-12-31); "
       "write the earlier date first: %%DATE:0001-01-01,9999-12-31%%"},
      {u"%%TIME:25:00:00%%",
       "%%TIME:25:00:00%% starts at \"25:00:00\", which is no time, and yields nothing; give "
       "each time as hh:nn:ss, such as %%TIME:08:00:00,17:30:00%%"},
      // A tag is no atom: a + after it is text, as at the start of the value.
      {u"%%NULL:10%%+1-[0-9]{3}", ""},
      {u"+1-[0-9]{3}", ""},
      {u"%%NUM:1,9%%+%%NUM:1,9%%", ""},
      // Written the way this language reads them.
      {u"(%%UUID%%){3}", ""},
      {u"(%%NUM:1,5%%)?", ""},
      {u"%%=a%%-%%=@h%%-%%=A%%", ""},
      {u"\\^abc\\$", ""},
      {u"$[0-9]{2}", ""},
      {u"a^b$c", ""},
      {u"($|\u20AC|\u00A3)[0-9]{2}", ""},
      {u"(^|v)", ""},
      {u"$", ""},
      {u"a{1,3}\\?", ""},
      {u"(\\?:ab|cd)", ""},
      {u"[:a]", ""},
      {u"[0-9]\\.\\0", ""},
      {u"%%LIST:first_names%%", ""},
      {u"%%LIST:FIRST_NAMES%%", ""},
      {u"%%LIST:no/such/file.txt%%", ""},  // the run says that no such file exists
      {u"%%DATE:2024-01-01,2024-12-31%%", ""},
      {u"%%DATE:2024-01-01,2024-01-01%%", ""},
      {u"%%DATE:2024-01-01,30%%", ""},
      {u"%%TIME:22:00:00,14400%%", ""},
      {u"%%FORMATDT:yyyy%%", ""},
      // Made while the row is made: not judged.
      {u"%%DATE:20[0-9]{2}-12-31,2024-01-01%%", ""},
      {u"%%=(a|b)%%", ""},
  };
  // Columns a and @h exist in each case, so %%=a%% and %%=@h%% name real columns and %%=h%% can be
  // matched to @h.
  for (const Case& c : cases) {
    TPatternCheckInputs in;
    in.Columns.Add(u"a=x");
    in.Columns.Add(u"@h=y");
    in.Columns.Add(u"c=" + String(c.pattern));
    // *c.warning is false only for "", which expects no output at all.
    const std::string expected = *c.warning ? std::string("column c: ") + c.warning + "\n" : "";
    EXPECT_EQ(Texts(CheckPatterns(in)), expected) << U8(c.pattern);
  }
}

// Runs the generator on two tags the previous test warns about, to show the messages say what it
// really does.
TEST(PatternCheck, TheWarningsSayWhatGenerationDoes) {
  TRowValueGenerator q;
  rtl::RandSeed(18);
  // lo starts at "9999", above any yyyy-mm-dd text, and hi at "", below any; dates of the same
  // width order as text in date order.
  String v, lo = u"9999", hi;
  int empty = 0;
  for (int i = 0; i < 20000; ++i) {
    // The reversed range is counted forward from 2024-12-31, so across 20000 draws the values must
    // reach exactly 2024-12-31 and 2025-12-31, as the warning states.
    q.GenerateValue(u"%%DATE:2024-12-31,2024-01-01%%", false, v, 1, nullptr, nullptr, false);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    // The start 2024-02-30 is no date, so every one of the 20000 draws must be empty.
    q.GenerateValue(u"%%DATE:2024-02-30,2024-03-01%%", false, v, 1, nullptr, nullptr, false);
    empty += v.empty();
  }
  EXPECT_EQ(U8(lo), "2024-12-31");
  EXPECT_EQ(U8(hi), "2025-12-31");
  EXPECT_EQ(empty, 20000);
  // A repeat takes the tag's last %; a group repeats the tag.
  rtl::TStringList columns, values;
  columns.Add(u"r=%%ROW%%{3}");
  columns.Add(u"g=(%%ROW%%){3}");
  columns.Add(u"u=(%%UUID%%){3}");
  // Row 7: in "%%ROW%%{3}" the count repeats only the last %, giving "%%ROW%%%%", which yields "7"
  // then "%%". The group repeats the whole tag for "777", and three UUIDs are 3 * 36 characters.
  q.GenerateValues(7, columns, values, true);
  EXPECT_EQ(U8(values[0]), "7%%");
  EXPECT_EQ(U8(values[1]), "777");
  EXPECT_EQ(values[2].size(), 3 * 36u);

  // A list file that exists is taken as meant, whatever its name.
  test_support::ScratchDir dir;
  // A file named like the misspelled list; because it exists, no "names no built-in list" warning
  // may come.
  const std::string file = (dir / "firstnames").string();
  std::ofstream(file) << "Ann\n";
  TPatternCheckInputs in;
  in.Columns.Add(u"c=%%LIST:" + rtl::Utf8ToString(file) + u"%%");
  EXPECT_EQ(Texts(CheckPatterns(in)), "");
}

// Every tag the engine defines has a row of its own (the help window's tables show them), and
// every example is a column line the pattern check finds nothing wrong with.
TEST(PatternHelp, EveryTagHasItsOwnItemAndEveryExampleIsASoundColumnLine) {
  // Each help item's Syntax is gathered to be matched against the engine's tag templates; every
  // item needs a meaning, while an example is optional.
  std::vector<String> syntaxes;
  std::vector<String> examples;
  for (const TPatternHelpSection& section : PatternHelpSections()) {
    for (const TPatternHelpItem& item : section.Items) {
      syntaxes.emplace_back(item.Syntax);
      EXPECT_FALSE(item.Meaning.empty()) << U8(String(item.Syntax));
      if (!item.Example.empty()) examples.emplace_back(item.Example);
    }
  }
  std::vector<rtl::StringView> tags(kPredefinedTagTemplates.begin(), kPredefinedTagTemplates.end());
  tags.insert(tags.end(), kValueTagTemplates.begin(), kValueTagTemplates.end());
  tags.push_back(kUniqueTagTemplate);
  // A template must equal some item's Syntax exactly, not merely appear inside one.
  for (rtl::StringView tag : tags)
    EXPECT_NE(std::find(syntaxes.begin(), syntaxes.end(), String(tag)), syntaxes.end())
        << U8(String(tag));
  ASSERT_FALSE(examples.empty());
  // An example is a column line "name=pattern": "=" must exist past position 0, so the name is not
  // empty, and only the text after it is checked.
  for (const String& example : examples) {
    const size_t eq = example.find(u'=');
    ASSERT_NE(eq, String::npos) << U8(example);
    EXPECT_GT(eq, 0u) << U8(example);
    EXPECT_TRUE(CheckPattern(rtl::StringView(example).substr(eq + 1)).empty()) << U8(example);
  }
}

TEST(PatternHelp, ExplainsEveryTagAndList) {
  const String help = PatternHelpText();
  for (rtl::StringView t : kPredefinedTagTemplates)
    EXPECT_NE(help.find(t), String::npos) << U8(String(t));
  for (rtl::StringView t : kValueTagTemplates)
    EXPECT_NE(help.find(t), String::npos) << U8(String(t));
  // Each built-in list name must appear somewhere in the help text.
  for (rtl::StringView name : kBuiltinListNames) EXPECT_NE(help.find(name), String::npos);
  EXPECT_NE(help.find(kUniqueTagTemplate), String::npos);
  // Plain text that fits a terminal.
  size_t start = 0;
  // Splits on "\n"; the last line, with no newline after it, ends at the text's size, and each
  // line may be at most 92 UTF-16 units.
  while (start < help.size()) {
    size_t end = help.find(u'\n', start);
    if (end == String::npos) end = help.size();
    EXPECT_LE(end - start, 92u) << U8(help.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

namespace {

// A unique column the run would refuse is reported with the run's reason; one it accepts,
// or the same pattern with the predefined tags off, is not.
TEST(PatternCheck, UniqueColumnsTheRunWouldRefuseAreReported) {
  // Six column lines, two of them identical "twice" lines that must be reported once; "listed"
  // writes %%unique%% in lower case and still counts as a unique column.
  TPatternCheckInputs in;
  in.Columns.SetText(
      u"ok=[a-z]{5,8}[0-9]{3}@example\\.com%%UNIQUE%%\r\n"
      u"twice=a?a%%UNIQUE%%\r\n"
      u"twice=a?a%%UNIQUE%%\r\n"  // columns of one name are one place: told once
      u"macro=<M>%%UNIQUE%%\r\n"
      u"listed=<CITY>[0-9]%%unique%%\r\n"
      u"row=%%ROW%%%%UNIQUE%%");
  // "(ab|ab)" can give the same text in two ways, so the values of the column that uses <M> cannot
  // be proven different.
  in.MacroTagLines.SetText(u"<M>=(ab|ab)");
  in.Rotates.SetText(u"<CITY>=cities.txt");
  // Only pfUniqueColumn findings are kept, as "Where: What", so other warnings these patterns draw
  // do not disturb the comparison; the "ok" column must not appear.
  std::vector<std::string> unique;
  for (const TPatternWarning& w : CheckPatterns(in))
    if (w.Kind == F::pfUniqueColumn) unique.push_back(U8(w.Where + u": " + w.What));
  EXPECT_EQ(unique,
            (std::vector<std::string>{
                "column twice: its values cannot be proven different: the piece a? and what "
                "follows it can make the same text in two ways",
                "column macro: its values cannot be proven different: the piece (ab|ab) has "
                "the alternative \"ab\" twice",
                "column listed: a unique column cannot hold the rotate tag <CITY>, whose lines "
                "may repeat",
                "column row: a unique column holds no tag but %%UNIQUE%% and %%NULL:Percent%%, "
                "and no %% (%%ROW%%)"}));
  // With predefined tags off, no unique-column finding may come for any column.
  in.EvaluatePredefinedTags = false;
  for (const TPatternWarning& w : CheckPatterns(in)) EXPECT_NE(w.Kind, F::pfUniqueColumn);
  // The tag itself is known: no warning of an unknown tag.
  EXPECT_TRUE(CheckPattern(u"[0-9]{4}%%UNIQUE%%").empty());
}

}  // namespace
