/*
 * Checks that rtl::TCompressingStream turns text into gzip or zstd data that the test_support
 * decoders read back unchanged. Each round trip writes generated text in fixed-size pieces into an
 * rtl::TMemoryStream, calls Finish, and decodes the memory bytes. Further tests cover the
 * file-name endings that pick a compression, separately finished streams joined end to end,
 * SetSize(0) as a restart, and a Finish whose last bytes cannot reach /dev/full.
 */
#include "rtl/CompressedStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Decompress.h"

namespace {

using rtl::TCompression;
using test_support::Gunzip;
using test_support::Unzstd;

// Text that compresses about as rows do, `size` bytes of it.
std::string RowsLike(size_t size) {
  // A linear congruential generator with a fixed seed gives the same text on every run: each row
  // is a quoted number and a quoted run of 1 to 9 'A's ending in CRLF.
  std::string text;
  uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += "\"" + std::to_string(state % 1000000) + "\",\"" + std::string(1 + state % 9, 'A') +
            "\"\r\n";
  }
  // The last row is cut so the length is exactly `size`; a size of 0 never enters the loop and
  // gives an empty string.
  text.resize(size);
  return text;
}

std::string Decoded(TCompression compression, const std::string& bytes) {
  return compression == TCompression::Gzip ? Gunzip(bytes) : Unzstd(bytes);
}

// Writes `text` in pieces of `piece` bytes and finishes; the compressed bytes.
std::string Compressed(TCompression compression, const std::string& text, size_t piece,
                       int workers) {
  rtl::TMemoryStream target;
  rtl::TCompressingStream out(target, compression, u"rows", workers);
  // The last piece is whatever remains: 5000 bytes in pieces of 7 make 714 full writes and one
  // write of 2 bytes.
  for (size_t at = 0; at < text.size(); at += piece)
    out.WriteBuffer(text.data() + at, static_cast<int64_t>(std::min(piece, text.size() - at)));
  EXPECT_EQ(out.Position(), static_cast<int64_t>(text.size()));
  out.Finish();
  out.Finish();  // a second end adds nothing
  return std::string(target.Bytes());
}

// Only a ".gz" or ".zst" ending, in any letter case, picks a compression; other spellings, a bare
// "gz" and an ending placed earlier in the name give None.
TEST(CompressedStream, FileNameEndingChoosesTheCompression) {
  const struct {
    const char16_t* name;
    TCompression compression;
  } cases[] = {
      {u"rows.csv.gz", TCompression::Gzip},    {u"ROWS.CSV.GZ", TCompression::Gzip},
      {u"rows.jsonl.zst", TCompression::Zstd}, {u"a.Zst", TCompression::Zstd},
      {u"rows.csv", TCompression::None},       {u"gz", TCompression::None},
      {u"rows.gzip", TCompression::None},      {u"rows.zstd", TCompression::None},
      {u".gz.csv", TCompression::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::CompressionOfFileName(c.name), c.compression)
        << rtl::StringToUtf8(rtl::String(c.name));
}

TEST(CompressedStream, RoundTripsWhateverTheSizeAndPieces) {
  const struct {
    size_t size, piece;
    int workers;
  } cases[] = {
      {0, 1, 1},              // an empty output is still a complete stream
      {1, 1, 1},              // one byte
      {5000, 7, 1},           // many small writes
      {3 << 20, 1 << 20, 1},  // more than the output buffer per write
      {3 << 20, 4096, 3},     // zstd's own threads
      {9 << 20, 9 << 20, 2},  // one write larger than a zstd worker's job
  };
  for (const TCompression compression : {TCompression::Gzip, TCompression::Zstd}) {
    for (const auto& c : cases) {
      const std::string text = RowsLike(c.size);
      const std::string bytes = Compressed(compression, text, c.piece, c.workers);
      EXPECT_TRUE(Decoded(compression, bytes) == text)
          << int(compression) << ": " << c.size << " bytes in pieces of " << c.piece;
      // Tiny texts are skipped because fixed header and trailer bytes dominate them; a 5000-byte
      // text must come out under 2500 bytes.
      if (c.size > 1000) {
        EXPECT_LT(bytes.size(), text.size() / 2);
      }
    }
  }
}

// Each Compressed call finishes its own stream, and decoding the concatenation must give the three
// texts in order, whatever their piece sizes and worker counts.
TEST(CompressedStream, StreamsJoinedDecompressToTheJoinedTexts) {
  for (const TCompression compression : {TCompression::Gzip, TCompression::Zstd}) {
    const std::string first = RowsLike(70000), second = "tail\n", third = RowsLike(3);
    const std::string joined = Compressed(compression, first, 1000, 1) +
                               Compressed(compression, second, 1, 2) +
                               Compressed(compression, third, 3, 1);
    EXPECT_TRUE(Decoded(compression, joined) == first + second + third) << int(compression);
  }
}

// SetSize(0) discards what was written and starts over, so only "kept" decodes; once Finish has
// run, a further write throws EWriteError.
TEST(CompressedStream, StartsOverOnAnEmptyTarget) {
  for (const TCompression compression : {TCompression::Gzip, TCompression::Zstd}) {
    rtl::TMemoryStream target;
    rtl::TCompressingStream out(target, compression, u"rows");
    out.WriteBuffer("dropped", 7);
    out.SetSize(0);
    EXPECT_EQ(out.Size(), 0);
    out.WriteBuffer("kept", 4);
    out.Finish();
    EXPECT_EQ(Decoded(compression, std::string(target.Bytes())), "kept");
    EXPECT_THROW(out.WriteBuffer("late", 4), rtl::EWriteError);
  }
}

TEST(CompressedStream, TheEndThatCannotBeWrittenIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const TCompression compression : {TCompression::Gzip, TCompression::Zstd}) {
    rtl::TFileStream file(u"/dev/full", rtl::fmOpenWrite, 64 * 1024);
    rtl::TCompressingStream out(file, compression, u"/dev/full");
    // Few bytes stay inside the compressor: only its end reaches the file, and fails.
    out.WriteBuffer("a,b\r\n", 5);
    try {
      out.Finish();
      ADD_FAILURE() << "a compressed stream that could not be ended was taken as written";
    } catch (const rtl::EWriteError& e) {
      // The error carries the errno of the failed write, and its message carries the name given to
      // the compressing stream.
      EXPECT_EQ(e.ErrorCode(), ENOSPC);
      EXPECT_NE(rtl::StringToUtf8(e.Message()).find("/dev/full"), std::string::npos);
    }
    // A Finish that failed does not count as finished.
    EXPECT_FALSE(out.Finished());
    file.DropCollected();
  }
}

}  // namespace
