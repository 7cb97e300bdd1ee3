// TLineReader reads lines of UTF-8 text from a stream, a file or a string list.
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "textio/UTF8Encoding.h"

class TStreamReaderEx;

// Reads lines from a stream (not owned), a file (opened for reading, owned) or a string
// list (not owned). ReadLine past the end returns the empty string and counts nothing.
//
//   TLineReader reader(stream, 1024);
//   while (!reader.EndOfLines()) Use(reader.ReadLine());
class TLineReader {
 public:
  TLineReader(rtl::TStream& Stream, int BufferSize);
  // Raises rtl::EFOpenError when the file cannot be opened.
  TLineReader(const rtl::String& Filename, int BufferSize);
  explicit TLineReader(const rtl::TStringList& Lines);
  ~TLineReader();
  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;

  rtl::String ReadLine();
  bool EndOfLines();
  // Drops the list, frees the stream reader and an owned stream.
  void Close();

  int LineIndex() const { return FLineIndex; }
  int64_t StreamSize() const { return FStream ? FStream->Size() : 0; }
  int64_t StreamPosition() const { return FStream ? FStream->Position() : 0; }
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }

  // A process-wide filter: while set, ReadLine removes from every line each character not
  // listed in AllowedChars (single characters, ranges such as a-z, and the escapes \n, \r,
  // \t; a backslash before any other character stands for that character).
  static void SetRejectChars(rtl::StringView AllowedChars);
  static void ResetRejectChars();

 private:
  rtl::TStream* FStream = nullptr;
  std::unique_ptr<rtl::TStream> FOwnedStream;
  const rtl::TStringList* FLines = nullptr;
  std::unique_ptr<TStreamReaderEx> FStreamReader;
  int FLineIndex = 0;
  std::unique_ptr<TFixedUTF8Encoding> FEncoding;
  void* FData = nullptr;
};
