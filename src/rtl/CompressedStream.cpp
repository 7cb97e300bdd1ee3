/*
 * Writes a gzip or zstd stream into another stream. Each Write feeds its bytes to zlib or zstd and
 * passes the output through a 128 KiB buffer to the target, and Finish drains the compressor and
 * flushes the target. The library state lives in a TCompressor made by Start, which the
 * constructor calls and SetSize(0) calls again to begin a new stream. Reads, writes after Finish
 * and seeks that move raise errors.
 */
#include "rtl/CompressedStream.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

#include "rtl/SysUtils.h"

namespace rtl {

namespace {

// Compressed bytes collected before they go to the target: as large as the file stream's
// own pieces, so the compressor's output reaches the system in few writes.
constexpr size_t kOutBufferSize = 128 * 1024;

// The tail is lowercased before the comparison, so an upper-case ending such as DATA.GZ also
// counts as gzip.
bool EndsWithText(const String& text, std::u16string_view ending) {
  return text.size() >= ending.size() &&
         LowerCase(StringView(text).substr(text.size() - ending.size())) == ending;
}

}  // namespace

TCompression CompressionOfFileName(const String& fileName) {
  if (EndsWithText(fileName, u".gz")) return TCompression::Gzip;
  if (EndsWithText(fileName, u".zst")) return TCompression::Zstd;
  return TCompression::None;
}

const char16_t* CompressionEnding(TCompression compression) {
  switch (compression) {
    case TCompression::Gzip: return u".gz";
    case TCompression::Zstd: return u".zst";
    case TCompression::None: break;
  }
  return u"";
}

// The library's state: a deflate stream writing the gzip wrapper, or a zstd context.
struct TCompressingStream::TCompressor {
  z_stream zlib{};
  bool zlibReady = false;
  ZSTD_CCtx* zstd = nullptr;

  ~TCompressor() {
    if (zlibReady) deflateEnd(&zlib);
    ZSTD_freeCCtx(zstd);
  }
};

TCompressingStream::TCompressingStream(TStream& target, TCompression compression,
                                       const String& name, int workers)
    : FTarget(target), FCompression(compression), FName(name), FOut(kOutBufferSize) {
  SetWorkers(workers);
  Start();
}

TCompressingStream::~TCompressingStream() = default;

void TCompressingStream::SetWorkers(int workers) {
  FWorkers = std::max(1, workers);
  // Workers are set only on a zstd context that has taken no data; before Start makes the context
  // the count is just stored, and Start applies it.
  if (FCompressor && FCompressor->zstd && !FStarted) {
    // A library built without threads refuses workers: it then compresses on this thread.
    ZSTD_CCtx_setParameter(FCompressor->zstd, ZSTD_c_nbWorkers, FWorkers > 1 ? FWorkers : 0);
  }
}

void TCompressingStream::Start() {
  FCompressor = std::make_unique<TCompressor>();
  FStarted = false;
  FFinished = false;
  FWritten = 0;
  switch (FCompression) {
    case TCompression::Gzip:
      // 15 + 16: the largest window, with the gzip header and trailer round the data.
      if (deflateInit2(&FCompressor->zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                       Z_DEFAULT_STRATEGY) != Z_OK)
        RaiseCompressError("the compressor cannot start");
      FCompressor->zlibReady = true;
      break;
    case TCompression::Zstd:
      FCompressor->zstd = ZSTD_createCCtx();
      if (!FCompressor->zstd) RaiseCompressError("the compressor cannot start");
      ZSTD_CCtx_setParameter(FCompressor->zstd, ZSTD_c_compressionLevel, ZSTD_CLEVEL_DEFAULT);
      ZSTD_CCtx_setParameter(FCompressor->zstd, ZSTD_c_checksumFlag, 1);
      SetWorkers(FWorkers);
      break;
    // Choosing no compression throws from the constructor, so a constructed stream has gzip or
    // zstd behind it.
    case TCompression::None: RaiseCompressError("no compression was chosen");
  }
}

void TCompressingStream::RaiseCompressError(const char* reason) const {
  throw EWriteError(u"Cannot write to file \"" + FName + u"\". Compressing failed: " +
                    Utf8ToString(reason));
}

void TCompressingStream::WriteOut(size_t count) {
  if (count > 0) FTarget.WriteBuffer(FOut.data(), static_cast<int64_t>(count));
}

int64_t TCompressingStream::Write(const void* buffer, int64_t count) {
  if (FFinished) RaiseCompressError("the compressed stream is already complete");
  if (count <= 0) return 0;
  FStarted = true;
  if (FCompression == TCompression::Gzip) {
    z_stream& z = FCompressor->zlib;
    const auto* in = static_cast<const Bytef*>(buffer);
    int64_t left = count;
    while (left > 0) {
      // avail_in is 32 bits wide: very large writes go in pieces.
      const auto piece = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = piece;
      // deflate runs again while input remains or the output buffer came back full, since a full
      // buffer may mean more output is waiting.
      do {
        z.next_out = reinterpret_cast<Bytef*>(FOut.data());
        z.avail_out = static_cast<uInt>(FOut.size());
        if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR)
          RaiseCompressError("deflate refused the data");
        WriteOut(FOut.size() - z.avail_out);
      } while (z.avail_in > 0 || z.avail_out == 0);
      in += piece;
      left -= piece;
    }
  } else {
    ZSTD_inBuffer in{buffer, static_cast<size_t>(count), 0};
    // zstd may take only part of the input per call; the loop repeats until all of it is consumed,
    // writing each batch of output.
    while (in.pos < in.size) {
      ZSTD_outBuffer out{FOut.data(), FOut.size(), 0};
      const size_t result = ZSTD_compressStream2(FCompressor->zstd, &out, &in, ZSTD_e_continue);
      if (ZSTD_isError(result)) RaiseCompressError(ZSTD_getErrorName(result));
      WriteOut(out.pos);
    }
  }
  FWritten += count;
  return count;
}

void TCompressingStream::Finish() {
  if (FFinished) return;
  if (FCompression == TCompression::Gzip) {
    z_stream& z = FCompressor->zlib;
    // Z_FINISH with no input makes deflate emit the pending data and the gzip trailer, one output
    // buffer per pass until Z_STREAM_END.
    z.next_in = nullptr;
    z.avail_in = 0;
    int result = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(FOut.data());
      z.avail_out = static_cast<uInt>(FOut.size());
      result = deflate(&z, Z_FINISH);
      if (result == Z_STREAM_ERROR) RaiseCompressError("deflate cannot end the stream");
      WriteOut(FOut.size() - z.avail_out);
    } while (result != Z_STREAM_END);
  } else {
    ZSTD_inBuffer in{nullptr, 0, 0};
    size_t left = 0;
    do {
      ZSTD_outBuffer out{FOut.data(), FOut.size(), 0};
      // With ZSTD_e_end the result is the number of bytes still to flush; 0 means the frame and
      // its checksum are complete.
      left = ZSTD_compressStream2(FCompressor->zstd, &out, &in, ZSTD_e_end);
      if (ZSTD_isError(left)) RaiseCompressError(ZSTD_getErrorName(left));
      WriteOut(out.pos);
    } while (left != 0);
  }
  FTarget.FlushBuffer();
  // Set only after every byte is out, so an exception above leaves the stream unfinished.
  FFinished = true;
}

void TCompressingStream::FlushBuffer() { FTarget.FlushBuffer(); }

int64_t TCompressingStream::Read(void*, int64_t) {
  throw EReadError(u"Cannot read from file \"" + FName + u"\" while it is being compressed");
}

int64_t TCompressingStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Seeks that only ask for the position succeed: (0, current or end) and (FWritten, beginning)
  // return the uncompressed byte count written so far.
  if (offset == 0 && origin != TSeekOrigin::soBeginning) return FWritten;
  if (offset == FWritten && origin == TSeekOrigin::soBeginning) return FWritten;
  throw EWriteError(u"Cannot move within file \"" + FName + u"\" while it is being compressed");
}

void TCompressingStream::SetSize(int64_t newSize) {
  if (newSize != 0)
    throw EWriteError(u"Cannot change the size of file \"" + FName +
                      u"\" while it is being compressed");
  // Truncating to zero empties the target and restarts with a new compressor, dropping the old
  // one's state.
  FTarget.SetSize(0);
  Start();
}

}  // namespace rtl
