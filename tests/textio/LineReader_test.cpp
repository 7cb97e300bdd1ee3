/*
 * Tests TLineReader over a memory stream, a string list and a file that TLineWriter wrote. A UTF-8
 * byte-order mark at the start is dropped, and lines come back without their CR LF, LF or missing
 * final break. LineIndex counts the lines read, and a read past the end gives an empty string that
 * is not counted. A missing file raises EFOpenError with its name in the message.
 */
#include "textio/LineReader.h"
#include "textio/LineWriter.h"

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

// The UTF-8 byte-order mark; the reader must skip it, so the first line reads "one" and not the
// mark plus "one".
const std::string kBOM = "\xEF\xBB\xBF";

// --- TLineReader -----------------------------------------------------------------------------

TEST(LineReader, ReadsAStreamAndCountsLines) {
  rtl::TMemoryStream stream;
  const std::string text = kBOM + "one\r\ntwo\nthree";
  stream.WriteBuffer(text.data(), text.size());
  stream.SetPosition(0);
  TLineReader reader(stream, 16);
  EXPECT_EQ(reader.StreamSize(), static_cast<int64_t>(text.size()));
  std::vector<String> lines;
  while (!reader.EndOfLines()) lines.push_back(reader.ReadLine());
  EXPECT_EQ(lines, (std::vector<String>{u"one", u"two", u"three"}));
  EXPECT_EQ(reader.LineIndex(), 3);
  // Reading again after the end gives an empty String without counting a line. Callers therefore
  // have to test EndOfLines instead of looking for an empty result.
  EXPECT_EQ(reader.ReadLine(), u"");  // past the end: empty, not counted
  EXPECT_EQ(reader.LineIndex(), 3);
  // The position counts every byte of the stream, the three mark bytes included, so it ends at 17.
  EXPECT_EQ(reader.StreamPosition(), static_cast<int64_t>(text.size()));
}

TEST(LineReader, EmptyStreamHasNoLines) {
  rtl::TMemoryStream stream;
  TLineReader reader(stream, 1024);
  EXPECT_TRUE(reader.EndOfLines());
  EXPECT_EQ(reader.ReadLine(), u"");
  EXPECT_EQ(reader.LineIndex(), 0);
}

TEST(LineReader, ReadsAListAndNothingAfterClose) {
  rtl::TStringList list;
  list.Add(u"a");
  list.Add(u"b");
  TLineReader reader(list);
  EXPECT_EQ(reader.ReadLine(), u"a");
  EXPECT_FALSE(reader.EndOfLines());
  EXPECT_EQ(reader.ReadLine(), u"b");
  EXPECT_TRUE(reader.EndOfLines());
  EXPECT_EQ(reader.ReadLine(), u"");
  EXPECT_EQ(reader.LineIndex(), 2);
  reader.Close();
  EXPECT_TRUE(reader.EndOfLines());
  EXPECT_EQ(reader.StreamSize(), 0);
}

TEST(LineReader, RejectFilterKeepsOnlyAllowedCharacters) {
  rtl::TStringList list;
  list.Add(u"ab-12\tZ\\x");
  TLineReader reader(list);
  // The filter is static, so it holds for every reader until ResetRejectChars. A dash between two
  // characters is a range, and a backslash escapes \t, \- and \\. Here "ab-12\tZ\\x" keeps a, b,
  // the dash, 1, the tab and the backslash, and drops 2, Z and x. The reset comes before the check
  // so that a failing test does not leave the filter set.
  TLineReader::SetRejectChars(u"a-b1\\t\\-\\\\");
  const String filtered = reader.ReadLine();
  TLineReader::ResetRejectChars();
  EXPECT_EQ(filtered, u"ab-1\t\\");
}

class LineReaderFile : public TempDirTest {};

TEST_F(LineReaderFile, ReadsBackWhatTheWriterWrote) {
  const auto file = Path("round.csv");
  // The lines hold non-ASCII text, an empty line and a 3000-character line longer than the
  // reader's buffer. With the BOM set, all of them must come back exactly as written.
  std::vector<String> lines = {u"h\u00E9llo", u"", String(3000, u'x') + u"\u20AC", u"last"};
  {
    TLineWriter writer(PathString(file), false);
    writer.SetWriteBOM(true);
    for (const String& line : lines) writer.WriteLine(line);
  }
  TLineReader reader(PathString(file), 128);
  std::vector<String> back;
  while (!reader.EndOfLines()) back.push_back(reader.ReadLine());
  EXPECT_EQ(back, lines);
}

TEST_F(LineReaderFile, MissingFileRaisesWithItsName) {
  const String name = PathString(Path("absent.csv"));
  try {
    TLineReader reader(name, 1024);
    FAIL() << "no error";
  } catch (const rtl::EFOpenError& e) {
    // The message must contain the full path that was passed in, not just some generic text.
    EXPECT_NE(e.Message().find(name), String::npos) << e.what();
  }
}

}  // namespace
