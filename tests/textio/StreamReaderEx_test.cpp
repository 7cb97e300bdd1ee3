/*
 * Tests TStreamReaderEx reading UTF-8 from a stream. It splits lines on CR, LF and CR LF, skips
 * only a leading byte-order mark and replaces malformed bytes. It must keep characters and CR LF
 * pairs whole across 128-byte block boundaries and short reads. ReadAll loads the bytes into a
 * RecordingStream, rewinds it and calls ReadLine until EndOfStream. The stream's log of requested
 * read sizes lets one test check that a block size below 128 is raised. Other tests cover null
 * constructor arguments, Peek, single and counted Read, ReadToEnd and Close.
 */
#include "textio/StreamReaderEx.h"

#include <gtest/gtest.h>

#include "TextioTestUtil.h"
#include "textio/LineWriter.h"

using namespace textio_test;
using rtl::String;

namespace {

// All lines of `bytes`, read with the given block size.
std::vector<String> ReadAll(const std::string& bytes, int bufferSize = 128) {
  RecordingStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  // Rewind after writing; otherwise the reader would start at the end of the data and return no
  // lines.
  stream.SetPosition(0);
  TFixedUTF8Encoding utf8;
  // bufferSize is the block size the reader asks of the stream; values below 128 are raised, as a
  // later test shows.
  TStreamReaderEx reader(&stream, &utf8, false, bufferSize);
  std::vector<String> lines;
  while (!reader.EndOfStream()) lines.push_back(reader.ReadLine());
  return lines;
}

using Lines = std::vector<String>;

// A break at the very end closes the last line without opening an empty one, while LF followed by
// CR is two separate breaks, which yields an empty line between them.
TEST(StreamReaderEx, LineBreaks) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb", {u"a", u"b"}},
      {"CR", "a\rb", {u"a", u"b"}},
      {"LF", "a\nb", {u"a", u"b"}},
      {"LF CR is two breaks", "a\n\rb", {u"a", u"", u"b"}},
      {"final break adds no line", "a\r\nb\r\n", {u"a", u"b"}},
      {"final CR adds no line", "a\r", {u"a"}},
      {"only a break", "\n", {u""}},
      {"empty lines kept", "\n\n\r\nx", {u"", u"", u"", u"x"}},
      {"empty", "", {}},
      {"leading mark skipped", "\xEF\xBB\xBFz", {u"z"}},
      {"mark later is a character", "a\n\xEF\xBB\xBFz", {u"a", u"\uFEFFz"}},
      {"two marks: only the first skipped", "\xEF\xBB\xBF\xEF\xBB\xBF", {u"\uFEFF"}},
      {"malformed bytes", "a\xFF\xC3(\n", {u"a\uFFFD\uFFFD("}},
  };
  // The case name goes into the failure message so the failing row of the table can be found.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
}

// The 127-byte pad fills offsets 0..126, so the next byte is the last of the first 128-byte block.
// In the first case the CR sits at offset 127 and its LF at 128, the first byte of the second
// block. Shorter pads move a multi-byte character so that 2 or 3 of its bytes land in the first
// block.
TEST(StreamReaderEx, BlockBoundariesAtTheSmallestBlockSize) {
  // Each case puts the interesting bytes at offsets 126..129 around the 128-byte boundary.
  const std::string pad(127, 'p');
  // wpad is the decoded form of pad, one UTF-16 unit per ASCII byte.
  const String wpad(127, u'p');
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF split across blocks", pad + "\r\nb", {wpad, u"b"}},
      {"CR at block end, text next", pad + "\rb", {wpad, u"b"}},
      {"LF as the last byte of a block", pad + "\n", {wpad}},
      {"two-byte character split", pad + "\xC3\xA9" + "x", {wpad + u"\u00E9x"}},
      {"three-byte character split", pad.substr(1) + "\xE2\x82\xAC", {wpad.substr(1) + u"\u20AC"}},
      {"four-byte character split after 3 bytes",
       pad.substr(2) + "\xF0\x9F\x98\x80",
       {wpad.substr(2) + u"\U0001F600"}},
      {"four-byte character split after 1 byte",
       pad + "\xF0\x9F\x98\x80\n",
       {wpad + u"\U0001F600"}},
      {"line longer than several blocks",
       std::string(1000, 'x') + "\r\ny",
       {String(1000, u'x'), u"y"}},
      {"exactly one block, final break", std::string(126, 'q') + "\r\n", {String(126, u'q')}},
      // The bytes after a lead cut off by the boundary start a character of their own.
      {"malformed lead at block end, a character next",
       pad + "\xEA\xEF\xBB\xBF",
       {wpad + u"\uFFFD\uFEFF"}},
      {"cut character, then a lone continuation",
       pad.substr(1) + "\xC3\xA9\xA9x",
       {wpad.substr(1) + u"\u00E9\uFFFDx"}},
      {"cut character at the very end", pad.substr(1) + "\xE2\x82", {wpad.substr(1) + u"\uFFFD"}},
  };
  // The block size is given explicitly so the boundary offsets above hold.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes, 128), c.lines) << c.name;
}

// The reader is asked for 16-byte blocks, yet every recorded request is 128 bytes.
TEST(StreamReaderEx, SmallBufferSizeIsRaisedTo128) {
  RecordingStream stream;
  const std::string text(300, 'a');
  stream.WriteBuffer(text.data(), text.size());
  stream.SetPosition(0);
  TFixedUTF8Encoding utf8;
  // 300 bytes: two full blocks (256), then a third read returns the remaining 44. The fourth
  // request is 84, which is 128 − 44, the rest of the block, and it returns nothing.
  TStreamReaderEx reader(&stream, &utf8, false, 16);
  EXPECT_EQ(reader.ReadLine(), String(300, u'a'));
  // The third block comes out short; the read after it finds the end.
  EXPECT_EQ(stream.reads, (std::vector<int64_t>{128, 128, 128, 84}));
}

// Each slice size caps what one read hands back; with slice 1 every byte arrives alone, so the
// mark, é and each CR LF are split across reads.
TEST(StreamReaderEx, ShortReadsAreNotTheEndOfTheStream) {
  // A pipe-like source that hands out less than asked: the mark, a character and a CR LF
  // pair split between reads still read as from a file.
  const std::string text = "\xEF\xBB\xBFone\r\ntw\xC3\xA9\n" + std::string(200, 'z') + "\r\nlast";
  for (int64_t slice : {1, 2, 5, 127}) {
    RecordingStream stream;
    stream.WriteBuffer(text.data(), text.size());
    stream.SetPosition(0);
    // maxRead limits the bytes returned while reads still logs the full size requested.
    stream.maxRead = slice;
    TFixedUTF8Encoding utf8;
    TStreamReaderEx reader(&stream, &utf8, false, 128);
    Lines lines;
    while (!reader.EndOfStream()) lines.push_back(reader.ReadLine());
    EXPECT_EQ(lines, (Lines{u"one", u"tw\u00E9", String(200, u'z'), u"last"})) << slice;
  }
}

// Each null argument makes the constructor throw EArgumentNilException naming the parameter; FAIL
// is reached only if nothing is thrown.
TEST(StreamReaderEx, NullArgumentsAreRejected) {
  TFixedUTF8Encoding utf8;
  rtl::TMemoryStream stream;
  try {
    TStreamReaderEx reader(nullptr, &utf8, false, 128);
    FAIL() << "no error";
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), u"Parameter Stream cannot be nil");
  }
  try {
    TStreamReaderEx reader(&stream, nullptr, false, 128);
    FAIL() << "no error";
  } catch (const EArgumentNilException& e) {
    EXPECT_EQ(e.Message(), u"Parameter Encoding cannot be nil");
  }
}

// Uses the one-argument constructor over plain ASCII data, so each byte is one character.
TEST(StreamReaderEx, CharacterReadsAndClose) {
  rtl::TMemoryStream stream;
  stream.WriteBuffer("ab\ncd", 5);
  stream.SetPosition(0);
  TStreamReaderEx reader(&stream);
  EXPECT_EQ(reader.Peek(), 'a');
  EXPECT_EQ(reader.Read(), 'a');
  char16_t buf[3] = {};
  // Read(buf, 0, 2) fills two units starting at index 0 and returns how many it stored; the line
  // break counts as a character here.
  EXPECT_EQ(reader.Read(buf, 0, 2), 2);
  EXPECT_EQ(String(buf, 2), u"b\n");
  EXPECT_EQ(reader.ReadToEnd(), u"cd");
  // Read returns -1 once the data is used up.
  EXPECT_EQ(reader.Read(), -1);
  EXPECT_TRUE(reader.EndOfStream());

  // Rewinding gives the second reader data to read, so its EndOfStream and empty ReadLine come
  // from Close, not from an exhausted stream.
  stream.SetPosition(0);
  TStreamReaderEx closed(&stream);
  closed.Close();
  EXPECT_TRUE(closed.EndOfStream());
  EXPECT_EQ(closed.ReadLine(), u"");
}

}  // namespace
