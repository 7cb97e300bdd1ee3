// TStreamReaderEx reads text from a byte stream in blocks, decodes each block into one
// character buffer and cuts lines out of it; LF, CR and CR LF end a line, and a final line
// break adds no empty line. Consumed text is dropped in bulk when the next block loads.
// A block is read until it is full or the stream gives nothing more, so a pipe that hands
// out less than asked reads like a file.
//
//   TFixedUTF8Encoding utf8;
//   TStreamReaderEx reader(&stream, &utf8, false, 1024);
//   while (!reader.EndOfStream()) Use(reader.ReadLine());
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Streams.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

class TFixedUTF8Encoding;

// A required argument was null: "Parameter Stream cannot be nil".
class EArgumentNilException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TStreamReaderEx {
 public:
  static constexpr int kMinBufferSize = 128;
  static constexpr int kDefaultBufferSize = 1024;

  // Reads Stream (not owned) with Encoding (never owned). BufferSize is raised to 128.
  // Without DetectBOM a leading preamble of the encoding is skipped; with it a leading
  // UTF-8 byte-order mark is recognised and skipped, the only mark the engine reads.
  // Raises EArgumentNilException for a null Stream or Encoding.
  TStreamReaderEx(rtl::TStream* Stream, const TFixedUTF8Encoding* Encoding, bool DetectBOM,
                  int BufferSize);
  // UTF-8 with 1024-byte blocks.
  TStreamReaderEx(rtl::TStream* Stream, bool DetectBOM = false);
  // Opens the file for reading and owns the stream; UTF-8 unless Encoding is given.
  TStreamReaderEx(const rtl::String& FileName, bool DetectBOM = false,
                  const TFixedUTF8Encoding* Encoding = nullptr,
                  int BufferSize = kDefaultBufferSize);
  ~TStreamReaderEx();
  TStreamReaderEx(const TStreamReaderEx&) = delete;
  TStreamReaderEx& operator=(const TStreamReaderEx&) = delete;

  // Frees an owned stream and the buffered text; a closed reader reads nothing.
  void Close();
  // The next character without consuming it, or -1 at the end.
  int Peek();
  // The next character, or -1 at the end.
  int Read();
  // Up to Count characters into Buffer from Index; returns how many were read.
  int Read(char16_t* Buffer, int Index, int Count);
  int ReadBlock(char16_t* Buffer, int Index, int Count) { return Read(Buffer, Index, Count); }
  rtl::String ReadLine();
  rtl::String ReadToEnd();
  // Forgets the buffered text (for callers that reposition the stream).
  void DiscardBufferedData();

  bool EndOfStream();
  rtl::TStream* BaseStream() const { return FStream; }
  const TFixedUTF8Encoding* CurrentEncoding() const { return FEncoding; }

 private:
  void Setup(rtl::TStream* Stream, const TFixedUTF8Encoding* Encoding, bool DetectBOM,
             int BufferSize);
  // Reads, decodes and appends the next block; drops consumed text first when asked.
  void LoadNextBlock(bool DropConsumed);
  size_t SkipLeadingPreamble(std::string_view Block);

  rtl::String FBufferedData;
  size_t FBufferedStartIndex = 0;
  int FBufferSize = kDefaultBufferSize;
  bool FDetectBOM = false;
  const TFixedUTF8Encoding* FEncoding = nullptr;
  std::unique_ptr<TFixedUTF8Encoding> FOwnedEncoding;
  bool FNoDataInStream = false;
  bool FSkipPreamble = false;
  rtl::TStream* FStream = nullptr;
  std::unique_ptr<rtl::TStream> FOwnedStream;  // set when the reader opened the file
  bool FClosed = false;
  std::string FBlock;  // reused byte buffer of one block
  std::string FCarry;  // the first bytes of a character cut off by the end of a block
};
