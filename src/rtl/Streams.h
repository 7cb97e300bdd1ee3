// Byte streams: the abstract TStream, THandleStream over a POSIX descriptor (standard
// output included), TFileStream that opens and owns a file, and TMemoryStream for data
// held in memory. Failures raise EFileError subclasses naming the file and the reason.
//
//   rtl::TFileStream out(u"rows.csv", rtl::fmCreate);
//   out.WriteBuffer(bytes.data(), bytes.size());   // EWriteError; EBrokenPipeError on EPIPE
//   out.Close();                                    // reports late write errors too
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"

namespace rtl {

// Opening a file for reading or writing failed.
class EFOpenError : public EFileError {
 public:
  using EFileError::EFileError;
};

// Creating (or truncating) a file failed.
class EFCreateError : public EFileError {
 public:
  using EFileError::EFileError;
};

// Reading from a stream failed.
class EReadError : public EFileError {
 public:
  using EFileError::EFileError;
};

// Writing to a stream failed; ErrorCode() is the errno value (0 when not a system error).
class EWriteError : public EFileError {
 public:
  EWriteError(String message, int errorCode = 0)
      : EFileError(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

// The reader of a pipe went away (EPIPE): `qvrn ... | head` ends quietly on this one.
class EBrokenPipeError : public EWriteError {
 public:
  using EWriteError::EWriteError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Open modes: one access mode, optionally or-ed with a sharing mode, or fmCreate.
// POSIX has no mandatory sharing, so the sharing bits state intent only.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,  // create, or truncate an existing file; read and write access
};

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to `count` bytes; returns how many came (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes `count` bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  // Truncates or extends; a position beyond the new end moves to the end.
  virtual void SetSize(int64_t newSize) = 0;
  // Hands bytes a stream collects on its own to the system; nothing for most streams.
  virtual void FlushBuffer() {}
  // Bytes the system has taken from this stream since it was made (-1: not counted), and
  // bytes collected for it but not yet handed over. After a failed write they say how far
  // the output got.
  virtual int64_t Delivered() const { return -1; }
  virtual int64_t Collected() const { return 0; }

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  // Raise EReadError / EWriteError when fewer than `count` bytes move.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from the current position of `source`; 0 copies the whole of
  // `source` from its start, reading until it gives no more (a pipe's size says nothing).
  // Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// Appends what `source` holds from its position on to `bytes`, reading until a read gives
// nothing: pipes, FIFOs and terminals have no size, and a short read is not their end.
// The size of a seekable stream only sets the first allocation; `bytes` grows as text
// arrives, so an endless stream costs no more than `limit`. Returns false, having
// appended at most `limit` bytes, when the stream holds more than `limit`.
bool ReadToEnd(TStream& source, std::string& bytes, uint64_t limit = UINT64_MAX);

// A stream over a descriptor. Streams that cannot seek (pipes, terminals) count the bytes
// moved as their position and size, so writers that ask for either keep working.
class THandleStream : public TStream {
 public:
  // `name` appears in error messages. The descriptor is closed only when `ownsHandle`.
  // With a `writeBufferSize` above 0, writes smaller than it are collected and reach the
  // system in pieces of that size; FlushBuffer (and every read, seek, resize or Close)
  // hands them over.
  THandleStream(int handle, String name, bool ownsHandle = false, int writeBufferSize = 0);
  ~THandleStream() override;
  THandleStream(const THandleStream&) = delete;
  THandleStream& operator=(const THandleStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  int Handle() const { return FHandle; }
  const String& Name() const { return FName; }
  bool Seekable() const { return FSeekable; }
  // Writes the collected bytes to the system; on failure they stay collected.
  void FlushBuffer() override;
  // Forgets the collected bytes without writing them (for a writer that gives up).
  void DropCollected() { FWriteBuffer.clear(); }
  int64_t Delivered() const override { return FDelivered; }
  int64_t Collected() const override { return static_cast<int64_t>(FWriteBuffer.size()); }
  // Flushes and closes an owned descriptor now, raising EWriteError when the system reports a
  // failure (some file systems report write errors only here). Further calls do nothing.
  void Close();

  // Standard output, not owned, named "standard output", collecting writes in pieces of
  // `writeBufferSize` bytes (Close or FlushBuffer hands the rest over). SIGPIPE is set to be
  // ignored so that a closed pipe raises EBrokenPipeError instead of ending the process.
  static std::unique_ptr<THandleStream> StdOutput(int writeBufferSize = 64 * 1024);

 protected:
  void SetHandle(int handle, bool ownsHandle);
  [[noreturn]] void RaiseWriteError(int err) const;
  void WriteDirect(const char* data, int64_t count);

 private:
  int FHandle = -1;
  String FName;
  bool FOwnsHandle = false;
  bool FSeekable = false;
  int64_t FStreamPosition = 0;     // for streams that cannot seek
  std::vector<char> FWriteBuffer;  // collected bytes not yet written
  size_t FWriteBufferSize = 0;
  int64_t FDelivered = 0;  // bytes the system took
};

// A file opened by name; the stream owns the descriptor.
class TFileStream : public THandleStream {
 public:
  // Raises EFCreateError ("Cannot create file "x". reason") or EFOpenError.
  TFileStream(const String& fileName, uint16_t mode, int writeBufferSize = 0);
  const String& FileName() const { return Name(); }
};

// Bytes in memory; writing past the end grows the stream.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;

  void Clear();
  const uint8_t* Memory() const { return FData.data(); }
  std::string_view Bytes() const {
    return {reinterpret_cast<const char*>(FData.data()), FData.size()};
  }

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// Path helpers for the file-level operations of writers (names are converted to UTF-8).
bool FileExists(const String& fileName);
// Deletes a file; false when it could not be deleted (a missing file included).
bool DeleteFile(const String& fileName);

}  // namespace rtl
