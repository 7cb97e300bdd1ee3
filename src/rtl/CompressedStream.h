// Compressed output: TCompressingStream compresses what is written to it into another stream,
// as gzip (zlib) or zstd (libzstd, on worker threads of its own when asked to). The kind
// follows the output file's name: rows.csv.gz, rows.csv.zst.
//
//   rtl::TFileStream file(u"rows.csv.gz", rtl::fmCreate);
//   rtl::TCompressingStream out(file, rtl::TCompression::Gzip, file.FileName());
//   out.WriteBuffer(bytes.data(), bytes.size());
//   out.Finish();   // ends the gzip member; raises EWriteError when the bytes did not all land
//   file.Close();
//
// Each stream is one gzip member or one zstd frame: files compressed separately and joined
// end to end decompress to the joined contents (gzip -dc, zstd -dc).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/Streams.h"
#include "rtl/Strings.h"

namespace rtl {

enum class TCompression { None, Gzip, Zstd };

// The compression a file name asks for by its ending (".gz", ".zst", in any case).
TCompression CompressionOfFileName(const String& fileName);
// The file name ending of a compression (".gz", ".zst"; empty for None).
const char16_t* CompressionEnding(TCompression compression);

class TCompressingStream : public TStream {
 public:
  // Compresses into `target` (not owned), at the library's default level; `name` (the file)
  // names the output in error messages. `workers` above 1 has zstd compress on that many
  // threads of its own; gzip always compresses on the writing thread.
  TCompressingStream(TStream& target, TCompression compression, const String& name,
                     int workers = 1);
  ~TCompressingStream() override;
  TCompressingStream(const TCompressingStream&) = delete;
  TCompressingStream& operator=(const TCompressingStream&) = delete;

  // Has zstd compress on `workers` threads of its own (1 or less: on the writing thread).
  // Takes effect only before the first write.
  void SetWorkers(int workers);

  // Compressed bytes that are ready go to the target as soon as they fill the output buffer.
  int64_t Write(const void* buffer, int64_t count) override;
  // Raises EReadError: the stream is written only.
  int64_t Read(void* buffer, int64_t count) override;
  // The position and size are the uncompressed bytes written; only asking for the position
  // is possible.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FWritten; }
  // Only 0 is possible: starts the compression over on an empty target.
  void SetSize(int64_t newSize) override;
  // Hands the compressed bytes made so far to the target and has it hand them to the
  // system. The compressor keeps what it still holds: flushing it on every call would
  // cost ratio and speed, and only Finish makes a complete stream anyway.
  void FlushBuffer() override;
  // Bytes that reached the system cannot be told in uncompressed bytes.
  int64_t Delivered() const override { return -1; }

  // Ends the stream (the gzip trailer, the zstd frame's end) and hands every byte to the
  // target and the system. Raises EWriteError when a step fails; a stream that is not
  // finished is no complete output. Further writes are refused, further calls do nothing.
  void Finish();
  bool Finished() const { return FFinished; }

 private:
  struct TCompressor;
  // Hands the filled part of the output buffer to the target.
  void WriteOut(size_t count);
  [[noreturn]] void RaiseCompressError(const char* reason) const;
  void Start();

  TStream& FTarget;
  TCompression FCompression;
  String FName;
  int FWorkers = 1;
  std::unique_ptr<TCompressor> FCompressor;
  std::vector<char> FOut;  // compressed bytes before they go to the target
  int64_t FWritten = 0;
  bool FStarted = false;  // a byte went into the compressor
  bool FFinished = false;
};

}  // namespace rtl
