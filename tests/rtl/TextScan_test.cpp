/*
 * Checks the ASCII case folding and the unit scans against plain references that work one unit at
 * a time. The checks run over every code unit or over thousands of random texts from fixed seeds,
 * so any failure repeats. Folding and matching touch only ASCII letters. Units that share a low
 * byte with an ASCII character must not match it.
 */
#include "rtl/TextScan.h"

#include <gtest/gtest.h>

#include <random>

#include "rtl/AsciiText.h"

// The scans against plain reference versions: one unit at a time, no tricks.
namespace {

using rtl::String;
using rtl::StringView;

char16_t RefUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

size_t RefFindAsciiText(StringView needle, StringView s, size_t from) {
  // A start past the end finds nothing, but a start equal to the size still matches an empty
  // needle there. For s of length 3 and from 3, the loop runs once with at = 3 and returns 3.
  if (from > s.size()) return StringView::npos;
  for (size_t at = from; at + needle.size() <= s.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && RefUpper(s[at + k]) == RefUpper(needle[k])) ++k;
    if (k == needle.size()) return at;
  }
  return StringView::npos;
}

// Random texts over a small alphabet that has case pairs, units sharing a low byte with
// ASCII letters, a quote, a NUL, a backslash and surrogates, so matches and near misses are
// common.
String RandomText(std::mt19937& rng, size_t maxLength) {
  static const char16_t alphabet[] = {u'a', u'A', u'b',   u'B',   u'%',   u'"',   u'\\',  0,
                                      u'[', u'{', 0x0141, 0x0161, 0xFF22, 0x00E9, 0xD83D, 0xDE00};
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  String s(length(rng), u' ');
  for (auto& c : s) c = alphabet[pick(rng)];
  return s;
}

TEST(AsciiText, FoldsOnlyAsciiLettersForEveryUnit) {
  // The counter is uint32_t because a char16_t counter would wrap at 0xFFFF and never leave the
  // loop.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto u = static_cast<char16_t>(c);
    ASSERT_EQ(rtl::AsciiUpper(u), RefUpper(u)) << c;
    const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : u;
    ASSERT_EQ(rtl::AsciiLower(u), lower) << c;
  }
  static_assert(rtl::SameAsciiText(u"%%Row%%", u"%%ROW%%"));
  static_assert(!rtl::SameAsciiText(u"[", u"{"));  // they differ only in the case bit
  static_assert(!rtl::SameAsciiText(u"\u00e9", u"\u00c9"));
  // Position 3 lies past the end of a two-unit text, which fails even for an empty needle.
  static_assert(!rtl::AsciiTextAt(u"ab", 3, u""));
}

TEST(AsciiText, FindAsciiTextMatchesTheReferenceSearch) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const String s = RandomText(rng, 40);
    const String needle = RandomText(rng, 4);
    // from may be size + 1, one past the end, to reach the past-the-end branch.
    const size_t from = std::uniform_int_distribution<size_t>(0, s.size() + 1)(rng);
    ASSERT_EQ(rtl::FindAsciiText(needle, s, from), RefFindAsciiText(needle, s, from))
        << rtl::StringToUtf8(needle) << " in " << rtl::StringToUtf8(s) << " from " << from;
  }
}

TEST(FindUnit, FindsTheFirstUnitFromAnyStartInShortAndLongTexts) {
  const rtl::String longText = u"abcdefghijklmnopqrstuvwxyz\"abc\"";
  struct Case {
    rtl::StringView s;
    char16_t c;
    size_t from;
    size_t expected;
  } cases[] = {
      {longText, u'"', 0, 26},
      {longText, u'"', 27, 30},
      {longText, u'"', 31, rtl::StringView::npos},
      {longText, u'a', 1, 27},
      {longText, u'Z', 0, rtl::StringView::npos},  // exact, no case folding
      {longText, u'a', 100, rtl::StringView::npos},
      {u"x", u'x', 0, 0},
      {u"", u'x', 0, rtl::StringView::npos},
      // Units that share the quote's low byte do not match.
      {u"\uFF22\u2222\uFF22\u2222\uFF22\u0022\uFF22\uFF22\uFF22", u'\u0022', 0, 5},
  };
  for (const Case& c : cases) {
    // In longText the quotes sit at 26 and 30 and its size is 31, so a start of 31 or 100 finds
    // nothing.
    EXPECT_EQ(rtl::FindUnit(c.s, c.c, c.from), c.expected)
        << rtl::StringToUtf8(c.s) << " from " << c.from;
  }
}

TEST(TextScan, FindUnitSameUnitsAndCopyAsciiRunMatchTheirReferences) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const String s = RandomText(rng, 40);
    const String t = i % 3 == 0 ? s : RandomText(rng, 40);
    // A length-1 draw can come out empty, and then '%' is searched for; otherwise a second draw
    // supplies the unit.
    const char16_t c = RandomText(rng, 1).empty() ? u'%' : RandomText(rng, 1).front();
    const size_t from = std::uniform_int_distribution<size_t>(0, s.size())(rng);
    ASSERT_EQ(rtl::FindUnit(s, c, from), StringView(s).find(c, from));
    ASSERT_EQ(rtl::SameUnits(s, t), s == t);
    // ASCII runs: an ASCII prefix of random length, then the random text.
    String ascii(std::uniform_int_distribution<size_t>(0, 33)(rng), u'x');
    // (i + k) % 90 keeps the prefix between '!' and 'z', all below 0x80. The run covers at least
    // the prefix and goes on into s while its units stay ASCII.
    for (size_t k = 0; k < ascii.size(); ++k) ascii[k] = static_cast<char16_t>(u'!' + (i + k) % 90);
    const String text = ascii + s;
    std::string out(text.size(), '?');
    size_t expected = 0;
    while (expected < text.size() && text[expected] < 0x80) ++expected;
    const size_t copied = rtl::CopyAsciiRun(text.data(), text.size(), out.data());
    ASSERT_EQ(copied, expected);
    for (size_t k = 0; k < copied; ++k) ASSERT_EQ(out[k], static_cast<char>(text[k]));
  }
}

TEST(TextScan, PlainUnitsStopAtNonAsciiAndAtEachStopUnit) {
  const rtl::TPlainUnits plain(u'"', 0, u'\\');
  // 0xFFFF is not an ASCII unit, so this set stops only at non-ASCII units.
  const rtl::TPlainUnits none(0xFFFF);
  std::mt19937 rng(13);
  for (int i = 0; i < 20000; ++i) {
    String s = RandomText(rng, 8);
    // Padding to eight units with 'z' gives Load8 a full group to read.
    s.resize(8, u'z');
    bool expectPlain = true, expectNone = true;
    for (char16_t c : s) {
      expectPlain = expectPlain && c < 0x80 && c != u'"' && c != 0 && c != u'\\';
      expectNone = expectNone && c < 0x80;
      ASSERT_EQ(plain.Plain(c), c < 0x80 && c != u'"' && c != 0 && c != u'\\');
    }
#if defined(__SSE2__)
    ASSERT_EQ(plain.Plain8(rtl::TPlainUnits::Load8(s.data())), expectPlain) << rtl::StringToUtf8(s);
    ASSERT_EQ(none.Plain8(rtl::TPlainUnits::Load8(s.data())), expectNone) << rtl::StringToUtf8(s);
#endif
  }
}

}  // namespace
