/*
 * Tests TFixedUTF8Encoding by itself: its code page, its size limits and preamble, and how
 * malformed bytes and lone surrogates become U+FFFD. It also covers how EncodeSome fills a bounded
 * buffer without splitting a character, and how MissingTailBytes counts the bytes a cut sequence
 * at the end of a buffer still needs.
 */
#include "textio/UTF8Encoding.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "TextioTestUtil.h"
#include "rtl/Streams.h"

using namespace textio_test;
using rtl::String;

namespace {

// Compared with GetPreamble as a std::string.
const std::string kBOM = "\xEF\xBB\xBF";

// --- Encoding ----------------------------------------------------------------------------

TEST(FixedUTF8Encoding, SizesAndPreamble) {
  TFixedUTF8Encoding utf8;
  EXPECT_EQ(utf8.CodePage(), 65001);
  // The worst-case counts are pinned as plain numbers: 6 bytes for one char, 11 chars for 10
  // bytes.
  EXPECT_EQ(utf8.GetMaxByteCount(1), 6);
  EXPECT_EQ(utf8.GetMaxCharCount(10), 11);
  EXPECT_EQ(std::string(utf8.GetPreamble()), kBOM);
  // A clone reports the same code page as the encoding it came from.
  EXPECT_EQ(utf8.Clone()->CodePage(), 65001);
}

TEST(FixedUTF8Encoding, MalformedInputDecodesToReplacementCharacters) {
  TFixedUTF8Encoding utf8;
  // A stray continuation byte, an invalid byte, an overlong form, and a cut sequence at the end.
  EXPECT_EQ(utf8.GetString("a\x80"
                           "b\xFF"
                           "c\xC0\xAF"
                           "d\xE2\x82"),
            u"a\uFFFDb\uFFFDc\uFFFD\uFFFDd\uFFFD");
  // Lone surrogates cannot be encoded and become U+FFFD.
  EXPECT_EQ(utf8.GetBytes(String(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

// pos counts UTF-16 units and moves past each whole character written. With room 5, 'a' and é take
// 3 bytes and the euro sign would need 6, so it stops at 3 bytes, pos 2. The emoji is two units,
// so room 10 ends at pos 5.
TEST(FixedUTF8Encoding, EncodeSomeStopsBeforeACharacterThatDoesNotFit) {
  TFixedUTF8Encoding utf8;
  const String text = u"a\u00E9\u20AC\U0001F600";  // 1 + 2 + 3 + 4 bytes
  struct Case {
    size_t room, bytes, pos;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 3, 2},
               {5, 3, 2}, {6, 6, 3}, {9, 6, 3}, {10, 10, 5}};
  for (const Case& c : cases) {
    uint8_t out[16];
    size_t pos = 0;
    EXPECT_EQ(utf8.EncodeSome(text, pos, out, c.room), c.bytes) << "room " << c.room;
    EXPECT_EQ(pos, c.pos) << "room " << c.room;
  }
}

// The result is how many more bytes would complete the last sequence. It is 0 for complete text
// and for bytes that could never become valid, whatever follows.
TEST(FixedUTF8Encoding, MissingTailBytes) {
  TFixedUTF8Encoding utf8;
  struct Case {
    const char* bytes;
    int missing;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},
      {"a\xC3\xA9", 0},
      {"\xE2", 2},
      {"\xE2\x82", 1},
      {"\xE2\x82\xAC", 0},
      {"\xF0\x9F", 2},
      {"\xF0\x9F\x98", 1},
      {"\xF0\x9F\x98\x80", 0},
      {"\x80\x80", 0},  // continuation bytes without a lead
      {"\xE0\x80", 0},  // can never become valid
      {"\xFF", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8.MissingTailBytes(c.bytes), c.missing) << c.bytes;
}

}  // namespace
