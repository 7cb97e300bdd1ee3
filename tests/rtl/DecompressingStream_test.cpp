/*
 * Checks that rtl::TDecompressingStream reads back gzip and zstd data that rtl::TCompressingStream
 * wrote into a memory stream. Decompressed copies the compressed bytes into a source stream,
 * rewinds it, and reads until Read returns 0, checking Position after each read. The tests vary
 * read sizes, join finished streams, bound how far the source is read, and cover empty input,
 * bytes that do not decompress, and writes and seeks, which throw.
 */
#include "rtl/DecompressingStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rtl::TCompression;

const TCompression kBoth[] = {TCompression::Gzip, TCompression::Zstd};

// This uses the same generator as the compressing test with another seed; rows end in LF, and the
// text is cut to exactly size bytes.
std::string RowsLike(size_t size) {
  std::string text;
  uint32_t state = 777;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += std::to_string(state % 100000) + "," + std::string(1 + state % 7, 'x') + "\n";
  }
  text.resize(size);
  return text;
}

std::string Compressed(TCompression compression, const std::string& text) {
  rtl::TMemoryStream target;
  rtl::TCompressingStream out(target, compression, u"rows");
  out.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  out.Finish();
  return std::string(target.Bytes());
}

// Reads `bytes` back in pieces of `piece` bytes.
std::string Decompressed(TCompression compression, const std::string& bytes, size_t piece) {
  rtl::TMemoryStream source;
  source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing left the source at its end; without rewinding, the reader would see no bytes.
  source.SetPosition(0);
  // Error messages quote the name "rows.gz".
  rtl::TDecompressingStream in(source, compression, u"rows.gz");
  std::string text, buffer(piece, '\0');
  for (;;) {
    const int64_t got = in.Read(buffer.data(), static_cast<int64_t>(piece));
    // Only a return of 0 ends the loop; a short nonzero read is appended and reading goes on.
    if (got == 0) break;
    text.append(buffer.data(), static_cast<size_t>(got));
    // Position counts decompressed bytes handed out, not bytes taken from the source.
    EXPECT_EQ(in.Position(), static_cast<int64_t>(text.size()));
  }
  return text;
}

TEST(DecompressingStream, ReadsBackWhatWasCompressedInAnyPieces) {
  const struct {
    size_t size, piece;
  } cases[] = {{0, 16}, {1, 1}, {5000, 7}, {300000, 1024}, {2 << 20, 1 << 20}, {100000, 1 << 22}};
  for (const TCompression compression : kBoth) {
    for (const auto& c : cases) {
      const std::string text = RowsLike(c.size);
      EXPECT_TRUE(Decompressed(compression, Compressed(compression, text), c.piece) == text)
          << int(compression) << ": " << c.size << " bytes in pieces of " << c.piece;
    }
  }
}

TEST(DecompressingStream, JoinedStreamsReadAsTheJoinedTexts) {
  for (const TCompression compression : kBoth) {
    const std::string first = RowsLike(90000), second = "tail\n";
    // An empty finished stream between the others adds nothing to the result.
    const std::string joined = Compressed(compression, first) + Compressed(compression, "") +
                               Compressed(compression, second);
    EXPECT_TRUE(Decompressed(compression, joined, 4096) == first + second) << int(compression);
  }
}

// A reader that stops early costs no more than the compressed bytes behind what it read.
TEST(DecompressingStream, ReadsFromTheSourceOnlyAsFarAsAsked) {
  const std::string text = RowsLike(20 << 20);
  for (const TCompression compression : kBoth) {
    const std::string bytes = Compressed(compression, text);
    ASSERT_GT(bytes.size(), 1u << 20) << int(compression);
    rtl::TMemoryStream source;
    source.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    source.SetPosition(0);
    rtl::TDecompressingStream in(source, compression, u"rows");
    std::string first(5000, '\0');
    in.ReadBuffer(first.data(), 5000);
    EXPECT_TRUE(first == text.substr(0, 5000)) << int(compression);
    // After 5000 text bytes of a stream larger than 1 MiB, at most 256 KiB of the source may have
    // been consumed, so input is pulled in bounded amounts as output is asked for.
    EXPECT_LE(source.Position(), 256 * 1024) << int(compression);
  }
}

// Zero source bytes are not an error here, unlike the damaged inputs below.
TEST(DecompressingStream, EmptySourceReadsAsEmpty) {
  for (const TCompression compression : kBoth)
    EXPECT_EQ(Decompressed(compression, "", 100), "") << int(compression);
}

TEST(DecompressingStream, DataThatDoesNotDecompressIsAReadError) {
  for (const TCompression compression : kBoth) {
    const std::string whole = Compressed(compression, RowsLike(50000));
    const std::string cases[] = {
        "id,name\n1,Ann\n",                          // plain text
        whole.substr(0, whole.size() / 2),           // cut in the middle
        whole.substr(0, whole.size() - 1),           // cut in the trailer or checksum
        whole + "junk after the end of the stream",  // no stream follows
    };
    for (const std::string& bytes : cases) {
      try {
        Decompressed(compression, bytes, 4096);
        ADD_FAILURE() << int(compression) << ": " << bytes.size() << " bytes read without error";
      } catch (const rtl::EReadError& e) {
        const std::string message = rtl::StringToUtf8(e.Message());
        // rfind from position 0 matches only at the start, so this checks the message prefix,
        // which names the stream.
        EXPECT_EQ(message.rfind("Cannot read \"rows.gz\": it does not decompress as ", 0), 0u)
            << message;
      }
    }
  }
}

// Over an empty source, writing throws EWriteError, seeking throws EReadError, and Position stays
// 0.
TEST(DecompressingStream, IsReadOnlyAndMovesNowhere) {
  rtl::TMemoryStream source;
  rtl::TDecompressingStream in(source, TCompression::Gzip, u"rows.gz");
  EXPECT_THROW(in.WriteBuffer("x", 1), rtl::EWriteError);
  EXPECT_THROW(in.SetPosition(3), rtl::EReadError);
  EXPECT_EQ(in.Position(), 0);
}

}  // namespace
