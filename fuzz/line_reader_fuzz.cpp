// Fuzz target: the block-wise UTF-8 line reader. The first byte chooses the block size and
// how many bytes the source hands out per read (a file gives what is asked, a pipe often
// less); the rest is the text. The lines read must be the lines of the whole text decoded
// at once, whatever the blocks and reads: a block boundary may fall inside a character or
// between CR and LF, and a short read is not the end of the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "textio/LineReader.h"
#include "textio/StreamReaderEx.h"
#include "textio/UTF8Encoding.h"

namespace {

// Hands out at most `slice` bytes per read.
class SlicedStream : public rtl::TMemoryStream {
 public:
  explicit SlicedStream(int64_t slice) : FSlice(slice) {}
  int64_t Read(void* buffer, int64_t count) override {
    return TMemoryStream::Read(buffer, std::min(count, FSlice));
  }

 private:
  int64_t FSlice;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // The expected lines: the whole text decoded in one piece (a leading byte-order mark
  // skipped), split at CR LF, LF and CR, no empty line after a final line break.
  std::string_view body = bytes;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const TFixedUTF8Encoding utf8;
  const rtl::String text = utf8.GetString(body);
  rtl::TStringList expected;
  expected.SetText(text);

  const int blockSize = 1 + (options & 15) * 37;  // raised to 128 by the reader
  const int64_t slice = (options & 0x80) ? 1 + (options >> 4 & 7) * 13 : INT64_MAX;

  SlicedStream stream(slice);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  TLineReader reader(stream, blockSize);
  int count = 0;
  while (!reader.EndOfLines()) {
    const rtl::String line = reader.ReadLine();
    QUORVANE_FUZZ_CHECK(count < expected.Count(), "more lines than the text has");
    QUORVANE_FUZZ_CHECK(line == expected[count], "a line differs from the text's");
    ++count;
  }
  QUORVANE_FUZZ_CHECK(count == expected.Count(), "fewer lines than the text has");
  QUORVANE_FUZZ_CHECK(reader.LineIndex() == count, "the line counter is off");
  QUORVANE_FUZZ_CHECK(reader.ReadLine().empty(), "a line after the end");

  // The rest of the stream in one call, after a peek and a single character.
  SlicedStream again(slice);
  again.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  again.SetPosition(0);
  TStreamReaderEx whole(&again, &utf8, false, blockSize);
  rtl::String all;
  const int peeked = whole.Peek();
  const int first = whole.Read();
  QUORVANE_FUZZ_CHECK(peeked == first, "Peek and Read disagree");
  if (first >= 0) all.push_back(static_cast<char16_t>(first));
  all += whole.ReadToEnd();
  QUORVANE_FUZZ_CHECK(all == text, "ReadToEnd differs from the text");
  QUORVANE_FUZZ_CHECK(whole.EndOfStream(), "not at the end after ReadToEnd");
  return 0;
}
