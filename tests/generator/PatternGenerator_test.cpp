#include "generator/PatternGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "generator/CompiledPattern.h"
#include "rtl/Random.h"

namespace {

using rtl::String;

std::string U8(const String& s) { return rtl::StringToUtf8(s); }

struct DumpCase {
  const char16_t* pattern;
  const char16_t* dump;
};

TEST(PatternParse, DumpsWellFormedPatterns) {
  const DumpCase cases[] = {
      {u"", u"cat{}"},
      {u"abc", u"cat{lit{abc}}"},
      {u"[0-9]{6}", u"cat{rep{6}{class{0-9}}}"},
      {u"[A-Z]{5,10}", u"cat{rep{5,10}{class{A-Z}}}"},
      {u".{3}", u"cat{rep{3}{dot{}}}"},
      {u"a?", u"cat{rep{0,1}{lit{a}}}"},
      {u"a{2}?", u"cat{rep{2}{lit{a}}lit{?}}"},  // one quantifier per atom
      {u"a??", u"cat{rep{0,1}{lit{a}}lit{?}}"},
      {u"{3}", u"cat{lit{{3}}}"},  // `{` opening a sequence is literal
      {u"?a", u"cat{lit{?a}}"},
      {u"a*b+", u"cat{lit{a*b+}}"},
      {u"a{2,2}", u"cat{rep{2}{lit{a}}}"},
      {u"a{3,1}", u"cat{rep{3}{lit{a}}}"},  // lo not below hi: lo copies
      {u"a{,2}", u"cat{rep{0,2}{lit{a}}}"},
      {u"a{1,2,3}", u"cat{rep{0,3}{lit{a}}}"},  // lo is read from "1,2"
      {u"a{-2,1}", u"cat{rep{-2,1}{lit{a}}}"},
      {u"a{$10}", u"cat{rep{16}{lit{a}}}"},  // hexadecimal counts as an integer
      {u"[aab]", u"cat{class{a-b}}"},
      {u"[a-cb]", u"cat{class{a-c}}"},
      {u"[a-]", u"cat{class{-a}}"},
      {u"[-a]", u"cat{class{-a}}"},
      {u"[a-c-e]", u"cat{class{-a-ce}}"},  // `-` after a range is a member
      {u"[\\^]", u"cat{class{\\^}}"},      // no escapes or negation in a class
      {u"()", u"cat{lit{(}}"},
      {u"[]", u"cat{lit{[}}"},
      {u"(){2}", u"cat{rep{2}{lit{(}}}"},
      {u"a|b|c", u"alt{cat{lit{a}}cat{lit{b}}cat{lit{c}}}"},
      {u"ab|cd", u"alt{cat{lit{ab}}cat{lit{cd}}}"},
      {u"x(a|b)y", u"cat{lit{x}grp{alt{cat{lit{a}}cat{lit{b}}}}lit{y}}"},
      {u"(a|b){2}", u"cat{rep{2}{grp{alt{cat{lit{a}}cat{lit{b}}}}}}"},
      {u"((a))", u"cat{grp{cat{grp{cat{lit{a}}}}}}"},
      {u"a|", u"alt{cat{lit{a}}cat{}}"},
      {u"a||b", u"alt{cat{lit{a}}cat{lit{|b}}}"},
      {u"|a", u"cat{lit{|a}}"},
      {u"|{2}", u"cat{rep{2}{lit{|}}}"},
      {u"\\n\\r\\t", u"cat{lit{\n\r\t}}"},
      {u"\\d", u"cat{lit{d}}"},
      {u"\\", u"cat{lit{\\}}"},
      {u"a\\|b", u"cat{lit{a|b}}"},
      {u"\\.{2}", u"cat{rep{2}{lit{.}}}"},
      {u"\\(x\\)", u"cat{lit{(x)}}"},
      {u"(a\\)b)", u"cat{grp{cat{lit{a\\}}}lit{b)}}"},
      {u"([)])", u"cat{grp{cat{}}lit{])}}"},  // the group scan ignores classes
      {u"\U0001F600{3}", u"cat{rep{3}{lit{\U0001F600}}}"},
      {u"\\\U0001F600", u"cat{lit{\U0001F600}}"},
      {u"[\U0001F600-\U0001F602]", u"cat{class{\U0001F600-\U0001F602}}"},
      {u"[\u0430-\u044f\u0451]", u"cat{class{\u0430-\u044f\u0451}}"},
      {u"[ -\U0001F600]", u"cat{class{ -\uD7FF\uE000-\U0001F600}}"},  // surrogate codes skipped
  };
  for (const DumpCase& c : cases) {
    EXPECT_EQ(U8(DumpPattern(c.pattern)), U8(c.dump)) << "pattern " << U8(c.pattern);
  }
}

TEST(PatternParse, MalformedPatternsShortenTheSequence) {
  const DumpCase cases[] = {
      {u"ab(cd", u"cat{lit{ab}}"},
      {u"ab[cd", u"cat{lit{ab}}"},
      {u"ab{3", u"cat{lit{a}}"},  // the atom before a broken quantifier goes too
      {u"a(|b", u"cat{lit{a}}"},  // everything after an unclosed group is lost
      {u"a|b(c|d", u"alt{cat{lit{a}}cat{lit{b}}}"},
      {u"x(a(b)", u"cat{lit{x}}"},
      {u"(a[b)c", u"cat{grp{cat{lit{a}}}lit{c}}"},
      {u"a{x}", u"cat{rep{0}{lit{a}}}"},
      {u"a{-1}", u"cat{rep{0}{lit{a}}}"},
      {u"[z-a]", u"cat{class{}}"},
  };
  for (const DumpCase& c : cases) {
    EXPECT_EQ(U8(DumpPattern(c.pattern)), U8(c.dump)) << "pattern " << U8(c.pattern);
  }
}

TEST(PatternGenerate, ExactValues) {
  const DumpCase cases[] = {
      {u"", u""},
      {u"abc", u"abc"},
      {u"a{2}?", u"aa?"},
      {u"{3}", u"{3}"},
      {u"a{-1}", u""},
      {u"a{x}", u""},
      {u"a{2,2}", u"aa"},
      {u"a{3,1}", u"aaa"},
      {u"[z-a]", u""},
      {u"[z-a]{5}x", u"x"},
      {u"()", u"("},
      {u"[]{3}", u"[[["},
      {u"ab(cd", u"ab"},
      {u"ab[cd", u"ab"},
      {u"ab{3", u"a"},
      {u"\\n", u"\n"},
      {u"\\d", u"d"},
      {u"\\", u"\\"},
      {u"a\\|b", u"a|b"},
      {u"(a\\)b)", u"a\\b)"},
      {u"(ab){2}c", u"ababc"},
      {u"\U0001F600{3}", u"\U0001F600\U0001F600\U0001F600"},
      {u"x\U0001F600{7}y",
       u"x\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600y"},
      {u"[\U0001F600]{2}", u"\U0001F600\U0001F600"},
  };
  rtl::RandSeed(7);
  for (const DumpCase& c : cases) {
    EXPECT_EQ(U8(GeneratePatternValue(c.pattern)), U8(c.dump)) << "pattern " << U8(c.pattern);
  }
}

TEST(PatternGenerate, EmptyPatternMakesNoDraw) {
  rtl::RandSeed(42);
  const uint32_t expected = rtl::Random(1000000);
  rtl::RandSeed(42);
  EXPECT_EQ(GeneratePatternValue(u""), u"");
  EXPECT_EQ(rtl::Random(1000000), expected);
}

TEST(PatternGenerate, AppendsToTheCallersBuffer) {
  String buf = u"x=";
  AppendPatternValue(u"ab|ab", buf);
  AppendPatternValue(u"", buf);
  AppendPatternValue(u"c{2}", buf);
  EXPECT_EQ(buf, u"x=abcc");
}

TEST(PatternGenerate, PartAndClassEntryPoints) {
  rtl::TStringList alts;
  EXPECT_EQ(GeneratePatternPart(u"a|b{2}|c", alts), u"a");
  ASSERT_EQ(alts.Count(), 2);  // the last alternative first
  EXPECT_EQ(alts.Get(0), u"c");
  EXPECT_EQ(alts.Get(1), u"bb");

  EXPECT_EQ(RandomCharFromClass(u""), u"");
  EXPECT_EQ(RandomCharFromClass(u"z-a"), u"");
  EXPECT_EQ(RandomCharFromClass(u"x"), u"x");
  EXPECT_EQ(RandomCharFromClass(u"]]"), u"]");  // the class text itself is not scanned
}

// Draws `n` values of `pattern` and counts each distinct value.
std::map<String, int> Tally(const String& pattern, int n, uint64_t seed) {
  rtl::RandSeed(seed);
  std::map<String, int> counts;
  for (int i = 0; i < n; ++i) ++counts[GeneratePatternValue(pattern)];
  return counts;
}

// Every expected value occurs within 15% of n/k (far beyond chance at these sizes), and
// nothing else occurs.
void ExpectUniform(const String& pattern, const std::vector<String>& values, int n) {
  const auto counts = Tally(pattern, n, 12345);
  const double expected = static_cast<double>(n) / static_cast<double>(values.size());
  int seen = 0;
  for (const String& v : values) {
    auto it = counts.find(v);
    const int c = it == counts.end() ? 0 : it->second;
    seen += c;
    EXPECT_GT(c, expected * 0.85) << U8(pattern) << " -> " << U8(v);
    EXPECT_LT(c, expected * 1.15) << U8(pattern) << " -> " << U8(v);
  }
  EXPECT_EQ(seen, n) << U8(pattern) << " produced values outside the expected set";
}

TEST(PatternStatistics, ChoicesAreUniform) {
  struct Case {
    const char16_t* pattern;
    std::vector<String> values;
  } cases[] = {
      {u"a|b|c", {u"a", u"b", u"c"}},
      {u"a|", {u"a", u""}},
      {u"a?", {u"a", u""}},
      {u"(a|b){2}", {u"aa", u"ab", u"ba", u"bb"}},
      {u"x(a|bc)y", {u"xay", u"xbcy"}},
      {u"(ab|)c", {u"abc", u"c"}},  // an empty choice counts as one
      {u"[aab]", {u"a", u"b"}},
      {u"[0x-z]", {u"0", u"x", u"y", u"z"}},
      {u"[a-cb]", {u"a", u"b", u"c"}},
      {u"[a-]", {u"a", u"-"}},
      {u"a{,2}", {u"", u"a", u"aa"}},
      {u"a{1,2,3}", {u"", u"a", u"aa", u"aaa"}},
      {u"[\U0001F600-\U0001F602]", {u"\U0001F600", u"\U0001F601", u"\U0001F602"}},
      {u"(\u0430|\U0001F600){2}",
       {u"\u0430\u0430", u"\u0430\U0001F600", u"\U0001F600\u0430", u"\U0001F600\U0001F600"}},
  };
  for (const Case& c : cases) ExpectUniform(c.pattern, c.values, 24000);
}

TEST(PatternGenerate, MayEmitTellsWhichCharactersCanAppear) {
  struct Case {
    const char16_t* pattern;
    char16_t c;
    bool expected;
  } cases[] = {
      {u"[0-9]{6}", u'%', false},   {u"[A-Z][a-z]{3,9}", u'%', false},
      {u"%%ROW%%", u'%', true},     {u"a.b", u'%', true},  // a dot may draw any printable character
      {u"[$-&]", u'%', true},                              // inside a range
      {u"x(a|%)", u'%', true},                             // inside one alternative of a group
      {u"\\%", u'%', true},         {u"[A-Z]", u'a', false},  // exact, no case folding
      {u"a{0}%{0}", u'%', true},     // never drawn, but a superset is enough
      {u"\u00e9", u'\u00e9', true},  // beyond ASCII the answer is always yes
  };
  for (const Case& c : cases)
    EXPECT_EQ(TCompiledPattern(c.pattern).MayEmit(c.c), c.expected) << U8(c.pattern);
}

TEST(PatternStatistics, NegativeLowerCountGivesEmptyMoreOften) {
  // a{-2,1}: the count is drawn from -2..1 and counts below 1 emit nothing.
  const auto counts = Tally(u"a{-2,1}", 40000, 99);
  EXPECT_NEAR(counts.at(u""), 30000, 1200);
  EXPECT_NEAR(counts.at(u"a"), 10000, 1200);
}

TEST(PatternStatistics, LengthsAndClassMembersAreUniform) {
  rtl::RandSeed(2024);
  std::map<size_t, int> lengths;
  std::map<char16_t, int> letters;
  const int n = 30000;
  for (int i = 0; i < n; ++i) {
    const String v = GeneratePatternValue(u"[A-Z]{5,10}");
    ++lengths[v.size()];
    for (char16_t c : v) ++letters[c];
  }
  ASSERT_EQ(lengths.size(), 6u);
  for (const auto& [len, count] : lengths) {
    EXPECT_GE(len, 5u);
    EXPECT_LE(len, 10u);
    EXPECT_NEAR(count, n / 6, n / 6 * 0.15) << "length " << len;
  }
  ASSERT_EQ(letters.size(), 26u);
  int total = 0;
  for (const auto& [c, count] : letters) total += count;
  for (const auto& [c, count] : letters) {
    EXPECT_GE(c, u'A');
    EXPECT_LE(c, u'Z');
    EXPECT_NEAR(count, total / 26.0, total / 26.0 * 0.1) << static_cast<char>(c);
  }

  // A range above U+00FF offers every code between its ends.
  std::map<char16_t, int> cyrillic;
  for (int i = 0; i < 32 * 400; ++i) ++cyrillic[GeneratePatternValue(u"[\u0410-\u042f]")[0]];
  ASSERT_EQ(cyrillic.size(), 32u);
  for (const auto& [c, count] : cyrillic) EXPECT_NEAR(count, 400, 140);
}

TEST(PatternStatistics, DotIsDrawnOncePerAtom) {
  rtl::RandSeed(5);
  std::map<char16_t, int> seen;
  int distinctTriples = 0;
  for (int i = 0; i < 9500; ++i) {
    const String same = GeneratePatternValue(u".{3}");
    ASSERT_EQ(same.size(), 3u);
    EXPECT_TRUE(same[0] == same[1] && same[1] == same[2]) << U8(same);
    ASSERT_GE(same[0], 0x20);
    ASSERT_LE(same[0], 0x7E);
    ++seen[same[0]];
    // In a repeated group the dot is a new atom every time.
    const String fresh = GeneratePatternValue(u"(.){3}");
    if (fresh[0] != fresh[1] || fresh[1] != fresh[2]) ++distinctTriples;
  }
  EXPECT_EQ(seen.size(), 95u);
  for (const auto& [c, count] : seen) EXPECT_NEAR(count, 100, 50);
  EXPECT_GT(distinctTriples, 9000);
}

TEST(PatternGenerate, AgreesWithStdRegex) {
  // Patterns on which this language and ECMAScript mean the same thing.
  const char* patterns[] = {
      "[0-9]{6}",
      "[A-Z]{5,10}",
      "(a|b|c){3}x?[a-z0-9_]{1,20}",
      "ab|cd",
      "x(a|bc)y",
      "(ab|c){2,4}d?",
      "\\.[a-f]{0,3}",
      "(0|[1-9][0-9]{0,2})(\\.[0-9]{1,3}){3}",
      "[A-Z][a-z]{2,8}( [A-Z][a-z]{2,8})?",
      "((a|b)c|d){2}",
      "[a-c-e]{4}",
      ".{2}[.]",
  };
  rtl::RandSeed(31337);
  for (const char* p : patterns) {
    const std::regex re(p, std::regex::ECMAScript);
    for (int i = 0; i < 300; ++i) {
      const std::string v = U8(GeneratePatternValue(rtl::S(p)));
      ASSERT_TRUE(std::regex_match(v, re)) << p << " generated " << v;
    }
  }
}

// ---- The length cap -----------------------------------------------------------------

TEST(PatternCap, HugeRepeatsStopAtTheCap) {
  const char16_t* patterns[] = {
      u"a{2000000000}",     u"((a{1000}){1000}){1000}", u"(ab){2000000000}",
      u"[a-z]{2000000000}", u".{2000000000}",           u"x(a|b){1999999999}",
  };
  rtl::RandSeed(3);
  for (const char16_t* p : patterns) {
    const String v = GeneratePatternValue(p);
    EXPECT_EQ(v.size(), kMaxGeneratedValueLength) << U8(p);
  }
  // The cap counts from the end of what the buffer already held.
  String buf = u"keep";
  AppendPatternValue(u"a{2000000000}", buf);
  EXPECT_EQ(buf.size(), 4 + kMaxGeneratedValueLength);
  EXPECT_EQ(buf.substr(0, 5), u"keepa");
}

TEST(PatternCap, NeverCutsASurrogatePair) {
  const String even = GeneratePatternValue(u"\U0001F600{3000000}");
  EXPECT_EQ(even.size(), kMaxGeneratedValueLength);
  const String odd = GeneratePatternValue(u"a\U0001F600{3000000}");
  EXPECT_EQ(odd.size(), kMaxGeneratedValueLength - 1);
  EXPECT_TRUE(rtl::IsLowSurrogate(odd.back()));
  EXPECT_EQ(odd.find_first_not_of(u"\U0001F600", 1), String::npos);
}

TEST(PatternCap, RepeatsThatMostlyYieldNothingEnd) {
  // One repeat in a hundred yields a character: the step budget ends this long before
  // two billion repeats, with a value shorter than the cap.
  rtl::RandSeed(11);
  const String v = GeneratePatternValue(u"(a{-98,1}){2000000000}");
  EXPECT_GT(v.size(), 0u);
  EXPECT_LT(v.size(), kMaxGeneratedValueLength);
  EXPECT_EQ(v.find_first_not_of(u'a'), String::npos);
  // Repeats that can never yield anything are skipped outright.
  EXPECT_EQ(GeneratePatternValue(u"([z-a]|(a{0})){2000000000}b"), u"b");
}

TEST(PatternCap, DeepNestingDoesNotExhaustTheStack) {
  auto nested = [](int depth) {
    return String(static_cast<size_t>(depth), u'(') + u"a" +
           String(static_cast<size_t>(depth), u')');
  };
  EXPECT_EQ(GeneratePatternValue(nested(kMaxGroupDepth)), u"a");
  // The group past the limit counts as unclosed: its own sequence yields nothing, the
  // text around the outermost group is kept.
  String framed = u"b";
  framed.append(nested(kMaxGroupDepth + 1)).push_back(u'c');
  EXPECT_EQ(GeneratePatternValue(framed), u"bc");
  EXPECT_EQ(GeneratePatternValue(nested(200000)), u"");
}

}  // namespace
