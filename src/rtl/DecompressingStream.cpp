/*
 * Decompresses gzip or zstd from a source stream only as far as each read asks. Read refills a
 * fixed input buffer from the source whenever the held bytes are used up, then calls Step. Step
 * feeds those bytes to the library state the constructor set up and returns the bytes it produced.
 * Step also records whether a member or frame is still open, which lets Read tell a clean end of
 * the source from a cut-off one. The position counts only uncompressed bytes handed out, so
 * writing, resizing and real moves raise.
 */
#include "rtl/DecompressingStream.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>

#include "rtl/SysUtils.h"

namespace rtl {

namespace {

// Compressed bytes read from the source at a time.
constexpr size_t kInBufferSize = 64 * 1024;

}  // namespace

// The library's state: an inflate stream reading the gzip wrapper, or a zstd context.
struct TDecompressingStream::TDecompressor {
  z_stream zlib{};
  bool zlibReady = false;
  ZSTD_DStream* zstd = nullptr;

  // inflateEnd is called only after inflateInit2 succeeded; ZSTD_freeDStream accepts a null
  // context, so a gzip stream frees nothing there.
  ~TDecompressor() {
    if (zlibReady) inflateEnd(&zlib);
    ZSTD_freeDStream(zstd);
  }
};

TDecompressingStream::TDecompressingStream(TStream& source, TCompression compression,
                                           const String& name)
    : FSource(source),
      FCompression(compression),
      FName(name),
      FDecompressor(std::make_unique<TDecompressor>()),
      FIn(kInBufferSize) {
  switch (FCompression) {
    case TCompression::Gzip:
      // 15 + 16: any window size, with the gzip header and trailer round the data.
      if (inflateInit2(&FDecompressor->zlib, 15 + 16) != Z_OK)
        RaiseDecompressError(u"the decompressor cannot start");
      FDecompressor->zlibReady = true;
      break;
    case TCompression::Zstd:
      FDecompressor->zstd = ZSTD_createDStream();
      if (!FDecompressor->zstd) RaiseDecompressError(u"the decompressor cannot start");
      break;
    case TCompression::None: RaiseDecompressError(u"no compression was chosen");
  }
}

TDecompressingStream::~TDecompressingStream() = default;

void TDecompressingStream::RaiseDecompressError(const String& reason) const {
  throw EReadError(u"Cannot read \"" + FName + u"\": it does not decompress as " +
                   (FCompression == TCompression::Zstd ? u"zstd" : u"gzip") + u" (" + reason +
                   u").");
}

size_t TDecompressingStream::Step(char* out, size_t room) {
  if (FCompression == TCompression::Gzip) {
    z_stream& z = FDecompressor->zlib;
    z.next_in = reinterpret_cast<Bytef*>(FIn.data() + FInPos);
    z.avail_in = static_cast<uInt>(FInEnd - FInPos);
    z.next_out = reinterpret_cast<Bytef*>(out);
    // avail_out is a 32-bit uInt, so one call takes at most 2^30 bytes of room; Read loops for the
    // rest.
    z.avail_out = static_cast<uInt>(std::min<size_t>(room, 1u << 30));
    const uInt outBefore = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    // The input consumed is the count offered minus what inflate left in avail_in.
    const size_t used = (FInEnd - FInPos) - z.avail_in;
    const size_t made = outBefore - z.avail_out;
    FInPos += used;
    if (result == Z_STREAM_END) {
      // A next member may follow: gzip files joined end to end are one text.
      FBetweenMembers = true;
      // inflateReset keeps the gzip window settings from inflateInit2, so a following member
      // decodes the same way.
      inflateReset(&z);
    } else if (result == Z_OK || result == Z_BUF_ERROR) {
      // Z_BUF_ERROR only means no progress was possible. A call that moves no bytes leaves the
      // member state as it was, so an end right after a member stays clean.
      if (used > 0 || made > 0) FBetweenMembers = false;
    } else {
      RaiseDecompressError(Utf8ToString(z.msg ? z.msg : "the data is damaged"));
    }
    return made;
  }
  ZSTD_inBuffer in{FIn.data() + FInPos, FInEnd - FInPos, 0};
  ZSTD_outBuffer o{out, room, 0};
  const size_t result = ZSTD_decompressStream(FDecompressor->zstd, &o, &in);
  if (ZSTD_isError(result)) RaiseDecompressError(Utf8ToString(ZSTD_getErrorName(result)));
  FInPos += in.pos;
  // 0: a frame is decoded and every byte of it handed out.
  if (result == 0)
    FBetweenMembers = true;
  else if (in.pos > 0 || o.pos > 0)
    FBetweenMembers = false;
  return o.pos;
}

int64_t TDecompressingStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<char*>(buffer);
  size_t got = 0;
  const auto want = static_cast<size_t>(std::max<int64_t>(count, 0));
  while (got < want) {
    // The source is read again only when all held input is consumed; a source read of 0 bytes
    // marks its end for good.
    if (FInPos == FInEnd && !FSourceEnded) {
      FInPos = 0;
      FInEnd = static_cast<size_t>(FSource.Read(FIn.data(), static_cast<int64_t>(FIn.size())));
      FSourceEnded = FInEnd == 0;
    }
    const size_t made = Step(out + got, want - got);
    got += made;
    // A read ends early only when nothing was made, no input is held and the source is done. An
    // empty source ends this way with FBetweenMembers still true from the start, so it returns 0
    // without error.
    if (made == 0 && FInPos == FInEnd && FSourceEnded) {
      if (!FBetweenMembers) RaiseDecompressError(u"the file ends inside the compressed data");
      break;
    }
  }
  FRead += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

int64_t TDecompressingStream::Write(const void*, int64_t) {
  throw EWriteError(u"Cannot write to \"" + FName + u"\" while it is being decompressed");
}

int64_t TDecompressingStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Only two position queries succeed: soCurrent with offset 0, and soBeginning with the current
  // position.
  if (offset == 0 && origin == TSeekOrigin::soCurrent) return FRead;
  if (offset == FRead && origin == TSeekOrigin::soBeginning) return FRead;
  throw EReadError(u"Cannot move within \"" + FName + u"\" while it is being decompressed");
}

void TDecompressingStream::SetSize(int64_t) {
  throw EWriteError(u"Cannot change the size of \"" + FName + u"\" while it is being decompressed");
}

}  // namespace rtl
