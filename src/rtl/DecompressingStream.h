// Reading a compressed file back: TDecompressingStream decompresses gzip (zlib) or zstd
// (libzstd) from another stream as it is read, a piece at a time, so a reader that stops
// early (a viewer's first thousand rows) decompresses no more than it asked for. The kind
// follows the file's name as it does for TCompressingStream (rows.csv.gz, rows.csv.zst).
//
//   rtl::TFileStream file(u"rows.csv.gz", rtl::fmOpenRead);
//   rtl::TDecompressingStream in(file, rtl::TCompression::Gzip, file.FileName());
//   TLineReader lines(in, 1024);   // raises EReadError on damaged or cut-off data
//
// Gzip members and zstd frames joined end to end read as their joined contents.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/CompressedStream.h"
#include "rtl/Streams.h"
#include "rtl/Strings.h"

namespace rtl {

class TDecompressingStream : public TStream {
 public:
  // Reads the compressed bytes from `source` (not owned) from its position on; `name` (the
  // file) names the input in error messages.
  TDecompressingStream(TStream& source, TCompression compression, const String& name);
  ~TDecompressingStream() override;
  TDecompressingStream(const TDecompressingStream&) = delete;
  TDecompressingStream& operator=(const TDecompressingStream&) = delete;

  // Fills `buffer` unless the data ends first; 0 at the end. Raises EReadError when the
  // data is not of its kind, is damaged, or ends inside a member or frame. An empty source
  // reads as empty.
  int64_t Read(void* buffer, int64_t count) override;
  // Raises EWriteError: the stream is read only.
  int64_t Write(const void* buffer, int64_t count) override;
  // The position is the uncompressed bytes read; only asking for it is possible.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Unknown before the end is read: -1.
  int64_t Size() override { return -1; }
  // Raises EWriteError.
  void SetSize(int64_t newSize) override;

 private:
  struct TDecompressor;
  // Decompresses from the input held into `out`; the bytes made.
  size_t Step(char* out, size_t room);
  [[noreturn]] void RaiseDecompressError(const String& reason) const;

  TStream& FSource;
  TCompression FCompression;
  String FName;
  std::unique_ptr<TDecompressor> FDecompressor;
  std::vector<char> FIn;  // compressed bytes read from the source, not yet decompressed
  size_t FInPos = 0, FInEnd = 0;
  bool FSourceEnded = false;
  bool FBetweenMembers = true;  // no member or frame is open: the data may end here
  int64_t FRead = 0;
};

}  // namespace rtl
