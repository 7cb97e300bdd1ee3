/*
 * Tests TUtf8Lines, which gives each line as UTF-8 bytes or as a String, against TStringList as
 * the reference for splitting and decoding. It also checks the size bound applied when loading
 * files, pipes and devices, and how byte counts are printed in messages.
 */
#include "rtl/TextLines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "support/TestFiles.h"

using namespace rtl;
using test_support::Utf16FileBytes;

namespace {

// Lines long enough that conversions run in several pieces, with characters of two, three
// and four bytes (a surrogate pair in UTF-16) falling on every offset.
String LongText() {
  String text;
  for (int i = 0; i < 30000; ++i) {
    // Each pass adds 5 UTF-16 units and 10 UTF-8 bytes. After every seventh pass a break follows:
    // LF when i is even (i = 6) and CR LF when it is odd (i = 13).
    text += u"z\u00E9\u20AC\U0001F600";
    if (i % 7 == 6) text += i % 2 ? u"\r\n" : u"\n";
  }
  return text;
}

TEST(Utf8Lines, DecodeAsAStringListDoes) {
  std::string long1252;
  // Every ninth piece is a lone CR, so breaks of that kind fall among bytes beyond ASCII over a
  // long run.
  for (int i = 0; i < 50000; ++i) long1252 += i % 9 == 8 ? "\r" : "a\xE9\x80";
  std::string longBadUtf8 = "\xEF\xBB\xBF";
  // After the mark, pieces end in truncated sequences: a two-byte lead before LF, or a cut
  // four-byte lead running into the next piece.
  for (int i = 0; i < 30000; ++i) longBadUtf8 += i % 5 == 4 ? "\xC3\n" : "\xE2\x82\xAC\xF0\x9F";
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one break", "\n"},
      {"LF, CR LF and CR, a final break", "a\nb\r\nc\rd\n"},
      {"no final break", "a\n\nb"},
      {"CR then LF apart", "a\r\r\nb\n\r"},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nx"},
      {"UTF-8 with a mark, bad sequences",
       "\xEF\xBB\xBF"
       "a\xC3\nb\xFF"},
      {"Windows-1252", "Caf\xE9\n\x80uro\n"},
      {"UTF-16 LE", Utf16FileBytes(u"a\r\n\u00E9\U0001F600\nb", false)},
      {"UTF-16 BE", Utf16FileBytes(u"a\r\n\u00E9\U0001F600\nb", true)},
      {"UTF-16 LE, odd last byte", Utf16FileBytes(u"ab", false) + "x"},
      {"long UTF-8", StringToUtf8(LongText())},
      {"long UTF-16 LE", Utf16FileBytes(LongText(), false)},
      {"long UTF-16 BE", Utf16FileBytes(LongText(), true)},
      {"long Windows-1252", long1252},
      {"long UTF-8 with a mark, bad sequences", longBadUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList expected;
    // The reference is whatever TStringList::DecodeText and SetText make of the same bytes,
    // encoding detection included.
    expected.SetText(TStringList::DecodeText(c.bytes));
    TUtf8Lines lines;
    lines.SetBytes(c.bytes);
    ASSERT_EQ(lines.Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i) ASSERT_EQ(lines.Get(i), expected[i]) << i;
    // Assign from a TStringList must yield the same lines as SetBytes.
    TUtf8Lines assigned;
    assigned.Assign(expected);
    ASSERT_EQ(assigned.Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i) ASSERT_EQ(assigned.Get(i), expected[i]) << i;
  }
}

TEST(Utf8Lines, LinesCostTheirUtf8AndAnOffset) {
  TUtf8Lines lines;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + " \xC3\xA9\n";
  lines.SetBytes(bytes);
  ASSERT_EQ(lines.Count(), 1000);
  // Utf8 returns the stored bytes without the line break, and AppendLine decodes a line onto the
  // end of an existing String.
  EXPECT_EQ(lines.Utf8(999), "line 999 \xC3\xA9");
  String out = u"x";
  lines.AppendLine(999, out);
  EXPECT_EQ(out, u"xline 999 \u00E9");
  EXPECT_THROW(lines.Get(1000), EListError);
}

// A file past its limit is refused by name and limit, whether its size is known (a file,
// checked before reading) or not (a pipe or a device, read no further than the limit).
TEST(Utf8Lines, AFilePastTheLimitIsRefusedNamingItAndTheLimit) {
  test_support::ScratchDir dir;
  const TFileLimit small = {1000, u"a list or rotate file"};
  const auto expectRefused = [&](const String& AName, const auto& ALoad) {
    try {
      ALoad();
      ADD_FAILURE() << "no error for " << StringToUtf8(AName);
    } catch (const EFileError& e) {
      EXPECT_NE(e.Message().find(AName), String::npos) << StringToUtf8(e.Message());
      EXPECT_NE(e.Message().find(u"more than 1000 bytes, the most a list or rotate file may hold"),
                String::npos)
          << StringToUtf8(e.Message());
    }
  };
  const String exact = test_support::PathString(dir / "exact.txt");
  test_support::WriteBytes(dir / "exact.txt", std::string(999, 'a') + "\n");
  TUtf8Lines lines;
  // 999 bytes plus a break make exactly 1000, the limit itself, which still loads.
  lines.LoadFromFile(exact, small);
  EXPECT_EQ(lines.Count(), 1);

  const String over = test_support::PathString(dir / "over.txt");
  test_support::WriteBytes(dir / "over.txt", std::string(1001, 'a'));
  expectRefused(over, [&] { lines.LoadFromFile(over, small); });
  // A refused load leaves no lines behind, not even the line from the previous load.
  EXPECT_EQ(lines.Count(), 0);
  // These devices never end, so only a read cut off at the limit can refuse them.
  expectRefused(u"/dev/zero", [&] { lines.LoadFromFile(u"/dev/zero", small); });
  expectRefused(u"/dev/urandom", [&] { lines.LoadFromFile(u"/dev/urandom", small); });

  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // Each writer lives only in its block, so the second starts after the first is destroyed.
    // 20000 bytes pass the limit, while exactly 1000 are taken as one line.
    test_support::SlowWriter writer(fifo, std::string(20000, 'b'));
    expectRefused(test_support::PathString(fifo),
                  [&] { lines.LoadFromFile(test_support::PathString(fifo), small); });
  }
  {
    test_support::SlowWriter writer(fifo, std::string(1000, 'b'));
    lines.LoadFromFile(test_support::PathString(fifo), small);
    EXPECT_EQ(lines.Count(), 1);
  }
  // A string list reads with the same bound.
  TStringList list;
  expectRefused(over, [&] { list.LoadFromFile(over, small); });
}

TEST(Utf8Lines, LimitsAreWrittenAsPeopleReadThem) {
  EXPECT_EQ(ByteSizeText(uint64_t{1} << 30), u"1 GiB");
  EXPECT_EQ(ByteSizeText(uint64_t{16} << 20), u"16 MiB");
  // 1000 is not a whole number of KiB, so it stays in bytes; one byte takes the singular.
  EXPECT_EQ(ByteSizeText(1000), u"1000 bytes");
  EXPECT_EQ(ByteSizeText(1), u"1 byte");
}

}  // namespace
