/*
 * Checks the conversions between the 16-bit String and UTF-8, Windows-1252 and UTF-16 bytes, and
 * that malformed input and lone surrogates become U+FFFD. Expectations pass through Units so that
 * a failure prints code units in hex. Each table loop names its case with SCOPED_TRACE.
 */
#include "rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>

using namespace rtl;

namespace {

// Code units as hex for readable failure messages.
std::string Units(StringView s) {
  std::string out;
  char buf[8];
  for (char16_t c : s) {
    // Each unit takes five characters (four hex digits and a space) plus the terminator, so eight
    // bytes hold any char16_t.
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

}  // namespace

TEST(Strings, Utf8DecodesEveryPlane) {
  struct Case {
    const char* name;
    std::string utf8;
    String units;
  } cases[] = {
      {"ascii", "Abc", u"Abc"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"largest BMP", "\xEF\xBF\xBF", u"\uFFFF"},
      {"emoji as a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"embedded NUL", std::string("a\0b", 3), String(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoding, encoding and validation are all checked on one pair, so each case must round-trip
    // exactly. The embedded NUL survives because both sides carry an explicit length.
    EXPECT_EQ(Units(Utf8ToString(c.utf8)), Units(c.units));
    EXPECT_EQ(StringToUtf8(c.units), c.utf8);
    EXPECT_TRUE(IsValidUtf8(c.utf8));
  }
}

TEST(Strings, MalformedUtf8BecomesReplacementCharacters) {
  // Each maximal bad subpart becomes one U+FFFD; the text around it survives.
  struct Case {
    const char* name;
    std::string utf8;
    String units;
  } cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at the end", "a\xC3", u"a\uFFFD"},
      {"truncated three-byte sequence", "\xE2\x82x", u"\uFFFDx"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
      {"lead byte followed by a lead byte", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only decoding is checked. In "\xE2\x82x" the two bytes form one truncated prefix and give a
    // single U+FFFD, while 0x80 may not follow 0xE0, so each of those three bytes is its own bad
    // subpart.
    EXPECT_EQ(Units(Utf8ToString(c.utf8)), Units(c.units));
    EXPECT_FALSE(IsValidUtf8(c.utf8));
  }
}

TEST(Strings, LoneSurrogatesAreWrittenAsReplacementCharacters) {
  EXPECT_EQ(StringToUtf8(String(u"a\xD83D")), "a\xEF\xBF\xBD");
  EXPECT_EQ(StringToUtf8(String(u"\xDE00z")), "\xEF\xBF\xBDz");
  EXPECT_EQ(StringToUtf8(String(u"\xDE00\xD83D")), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // Appending keeps what the buffer held.
  std::string out = "x";
  AppendStringToUtf8(u"\u00E9", out);
  EXPECT_EQ(out, "x\xC3\xA9");
  String text = u"y";
  AppendUtf8ToString("\xE2\x82\xAC", text);
  EXPECT_EQ(text, u"y\u20AC");
}

TEST(Strings, RoundTripKeepsEveryScalarValue) {
  String all;
  // Every value below 0x800 is taken; above it, a stride of 37 samples the range. cp starts at 1,
  // so NUL is not included.
  for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 37)) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp >= 0x10000) {
      // The pair is built by hand. For 0x1F600 the offset is 0xF600: shifted right by 10 it is
      // 0x3D, giving 0xD83D, and masked with 0x3FF it is 0x200, giving 0xDE00.
      all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      all += static_cast<char16_t>(cp);
    }
  }
  const std::string utf8 = StringToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  // EXPECT_TRUE reports only false on failure, rather than printing both long strings.
  EXPECT_TRUE(Utf8ToString(utf8) == all);
}

TEST(Strings, Windows1252) {
  EXPECT_EQ(Units(Win1252ToString("A\x80\x8A\x9F\xE9\xFF")),
            Units(u"A\u20AC\u0160\u0178\u00E9\u00FF"));
  // The five undefined bytes stay the C1 controls of the same code.
  EXPECT_EQ(Units(Win1252ToString("\x81\x8D\x8F\x90\x9D")),
            Units(u"\u0081\u008D\u008F\u0090\u009D"));
}

TEST(Strings, Utf16Bytes) {
  // Little-endian order puts the low byte first, so 0xAC then 0x20 make U+20AC. The bool selects
  // big-endian order, as on the next line.
  EXPECT_EQ(Utf16BytesToString(std::string("A\0\xAC\x20", 4), false), u"A\u20AC");
  EXPECT_EQ(Utf16BytesToString(std::string("\0A\x20\xAC", 4), true), u"A\u20AC");
  EXPECT_EQ(Utf16BytesToString(std::string("A\0B", 3), false), u"A") << "odd last byte dropped";
}
