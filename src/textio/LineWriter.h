// TLineWriter is the sink of every generation run: it writes lines to a byte stream
// (UTF-8, each followed by LineBreak, through a 1024-byte buffer), to a file (optionally
// through a temporary file that replaces the target in one step on Close; compressed when its
// name ends in .gz or .zst), or to a string list or line store.
//
//   TLineWriter w(u"rows.csv", TLineWriter::Replacing);  // the old rows.csv stays until Close
//   w.SetWriteBOM(true);
//   w.WriteLine(u"a,b");
//   w.Close();          // raises rtl::EFileError on failure, and the old file is kept
//   // on a failure of its own the caller calls w.Abandon() instead of Close()
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/CompressedStream.h"
#include "rtl/DateTime.h"
#include "rtl/FileReplace.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "textio/UTF8Encoding.h"

class TLineStore;

class TLineWriter {
 public:
  static constexpr int kBufferSize = 1024;

  // Writes to a stream the caller owns. Without Append a non-empty stream is truncated at
  // once; with Append writing starts at the stream's position. A null Encoding means UTF-8.
  TLineWriter(rtl::TStream& Stream, bool Append, const TFixedUTF8Encoding* Encoding = nullptr);
  // Writes to a file. With a TempFileExt the lines go to Filename + TempFileExt (a copy of
  // Filename when appending; an old file of that name is removed), which replaces Filename
  // on Close or destruction, as the Replacing writer's temporary file does (links
  // followed, the mode kept, removed when the replacement fails); a device or FIFO is
  // written in place. Raises rtl::EFCreateError or rtl::EFOpenError when the file cannot
  // be made or opened.
  TLineWriter(const rtl::String& Filename, bool Append, const rtl::String& TempFileExt = {},
              const TFixedUTF8Encoding* Encoding = nullptr);
  // Selects the replacing file constructor.
  struct TReplacing {};
  static constexpr TReplacing Replacing{};
  // Writes a new content for a file. A regular file or a new one (rtl::
  // WritesThroughTemporaryFile) is written through a temporary file with a unique name
  // in its folder (rtl::TReplacementFile: links followed, the old file's permissions kept),
  // which Close renames over it; until then the file keeps its old content, and Abandon,
  // a failed Close or a destruction without Close removes the temporary file and leaves
  // the file as it was. A device, FIFO, pipe or a name under /dev/ (standard output
  // included) is written in place. Raises rtl::EFCreateError or rtl::EFOpenError naming
  // Filename when it cannot be written.
  TLineWriter(const rtl::String& Filename, TReplacing,
              const TFixedUTF8Encoding* Encoding = nullptr);
  // Appends lines to a list the caller owns; without Append the list is cleared at once.
  TLineWriter(rtl::TStringList& Lines, bool Append, const TFixedUTF8Encoding* Encoding = nullptr);
  // The same for a compact line store (the in-memory target of long runs).
  TLineWriter(TLineStore& Lines, bool Append, const TFixedUTF8Encoding* Encoding = nullptr);
  // Closes, swallowing errors: call Close() first to learn whether everything was written.
  // A replacing writer that was not closed is abandoned instead: the target keeps its old
  // content.
  ~TLineWriter();
  TLineWriter(const TLineWriter&) = delete;
  TLineWriter& operator=(const TLineWriter&) = delete;

  void WriteLine(rtl::StringView S);
  void WriteLines(const rtl::TStringList& Lines);
  // Writes lines already encoded: Bytes holds Count lines, each followed by this writer's
  // line break encoded as UTF-8; Ends[i] is the offset just after line i's break. A stream
  // gets the bytes as they are, a list or store gets the lines without their breaks.
  void WriteEncodedLines(std::string_view Bytes, const uint32_t* Ends, size_t Count);
  // The line break as UTF-8, as WriteEncodedLines expects it.
  const std::string& LineBreakBytes() const { return FLineBreakBytes; }
  // Moves the buffered bytes to the stream (after the preamble when WriteBOM is set and
  // the stream is at position 0), and has the stream hand them to the system. On failure
  // the bytes stay buffered.
  void Flush();
  // Counted from the writer's start in the bytes of its stream (-1 when it cannot tell, or
  // writes no stream): where the next byte handed to the writer will stand (the preamble,
  // when still due, before it), and how many bytes the system has taken. After a failed
  // write, the lines that end within TakenBytes reached the output in full.
  int64_t NextOffset();
  int64_t TakenBytes() const { return FStream ? FStream->Delivered() : -1; }
  // Flushes, detaches the list and closes an owned file; then a temporary file is renamed
  // over the target. Raises rtl::EWriteError / rtl::EFileError when any step fails; the
  // target then keeps its old content (a replacing writer has removed its temporary file
  // and is closed). Closing twice does no harm.
  void Close();
  // Gives up without reporting anything: the buffered bytes are dropped, a list is
  // detached, an owned file is closed, and a temporary file is removed, so a target
  // written through one keeps its old content. What already reached a stream the caller
  // owns or a file written in place stays there. Closing or abandoning afterwards does
  // nothing.
  void Abandon() noexcept;
  // Empties the target: a stream is truncated to 0 bytes (buffered bytes are dropped), a
  // list is cleared.
  void Clear();

  int64_t LineIndex() const { return FLineIndex; }
  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool Value) { FAutoFlush = Value; }
  const rtl::String& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const rtl::String& Value);
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool Value) { FWriteBOM = Value; }
  // A file whose name ends in .gz or .zst is compressed as it is written (gzip, zstd) and its
  // compressed stream ended on Close; Threads above 1 has zstd compress on that many threads
  // of its own (set before the first line). Nothing for other targets.
  void SetCompressionThreads(int Threads);
  bool Compresses() const { return FCompressor != nullptr; }
  // Local time of the last WriteLine (at first, of creation).
  rtl::TDateTime LastWriteTime() const;
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  const rtl::String& FileName() const { return FFileName; }
  const rtl::String& TempFileName() const { return FTempFileName; }
  // True when the temporary file replaces a file that existed (not a new one).
  bool ReplacesFile() const { return FReplacesFile; }

 private:
  // The file's own stream collects this many bytes per system write: 1 KB writes cost
  // about five times as much as 64 KB ones (see bench/textio_bench.cpp).
  static constexpr int kFileWriteBufferSize = 64 * 1024;

  void Init(const TFixedUTF8Encoding* Encoding);
  // Writes into a temporary file (named TempName, or a unique name when empty) that
  // replaces FFileName on Close.
  void WriteThroughReplacement(const rtl::String& TempName);
  // The wall clock at the kernel's tick resolution, cheap enough to read for every line.
  static std::chrono::system_clock::time_point CoarseNow();
  // Moves the full (or last) 1024 bytes to the stream.
  void FlushBuffer();
  void PutBytes(const uint8_t* Bytes, size_t Count);
  // Puts a compressor between the lines and the file when the file's name asks for one.
  void CompressByName();
  // Ends the compressed stream and writes to the file directly again.
  void FinishCompression();

  rtl::TStream* FStream = nullptr;
  std::unique_ptr<rtl::TFileStream> FOwnedStream;        // set when the writer opened the file
  std::unique_ptr<rtl::TReplacementFile> FReplacement;   // set while replacing a file
  std::unique_ptr<rtl::TCompressingStream> FCompressor;  // FStream when compressing a file
  bool FCloseOnDestroy = false;  // a destruction puts the replacement in place (TempFileExt)
  rtl::TStringList* FLines = nullptr;
  TLineStore* FStore = nullptr;
  const TFixedUTF8Encoding* FEncoding = nullptr;
  std::unique_ptr<TFixedUTF8Encoding> FOwnedEncoding;
  int64_t FLineIndex = 0;
  bool FAutoFlush = false;
  uint8_t FBuffer[kBufferSize];
  int FBufferIndex = 0;
  rtl::String FLineBreak;
  std::string FLineBreakBytes;  // FLineBreak encoded once, not per line
  bool FWriteBOM = false;
  // Taken per line from the coarse wall clock; turned into local time only when asked for.
  std::chrono::system_clock::time_point FLastWriteTime;
  rtl::String FFileName;
  rtl::String FTempFileName;
  bool FReplacesFile = false;
  void* FData = nullptr;
};
