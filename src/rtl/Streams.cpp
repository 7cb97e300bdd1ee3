/*
 * Implements byte streams over POSIX descriptors and memory. THandleStream may collect small
 * writes in FWriteBuffer, and every read, seek, resize, size query or Close flushes them first, so
 * that the descriptor's offset and the file's length include them. Descriptors that cannot seek
 * count the bytes moved in FStreamPosition and accept only seeks that stay where they are.
 * FDelivered counts what the system took, so after a failure Delivered and Collected tell how far
 * the output got.
 */
#include "rtl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace rtl {

namespace {

String Quoted(const String& name) { return u"\"" + name + u"\""; }

// ReadToEnd reads in pieces of this size.
constexpr size_t kReadPieceSize = 1024 * 1024;

}  // namespace

// --- TStream ------------------------------------------------------------------------

int64_t TStream::Size() {
  const int64_t position = Position();
  // The base version moves the stream to the end and back, so it fails on a stream whose Seek
  // does.
  const int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source. Such a copy rewinds the source and stops at the first
  // empty read, while a fixed count uses ReadBuffer and raises EReadError if the source runs
  // short.
  const bool whole = count == 0;
  if (whole) source.SetPosition(0);
  std::vector<uint8_t> block(64 * 1024);
  int64_t copied = 0;
  if (whole) {
    for (;;) {
      const int64_t n = source.Read(block.data(), static_cast<int64_t>(block.size()));
      if (n <= 0) return copied;
      WriteBuffer(block.data(), n);
      copied += n;
    }
  }
  block.resize(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)));
  while (copied < count) {
    const int64_t n = std::min<int64_t>(count - copied, static_cast<int64_t>(block.size()));
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    copied += n;
  }
  return copied;
}

bool ReadToEnd(TStream& source, std::string& bytes, uint64_t limit) {
  // A stream that cannot seek reports its position as its size: nothing known is left.
  const int64_t known = source.Size() - source.Position();
  // The reservation is capped by limit, so a large reported size cannot reserve more than the
  // caller allows.
  if (known > 0) bytes.reserve(bytes.size() + std::min(static_cast<uint64_t>(known), limit));
  // Read in pieces and appended: the string's memory is only touched as text arrives, so
  // growing it costs at most the text plus what it had.
  std::vector<char> piece(kReadPieceSize);
  uint64_t appended = 0;
  for (;;) {
    const int64_t n = source.Read(piece.data(), static_cast<int64_t>(piece.size()));
    if (n <= 0) return true;
    // A piece that would pass the limit is dropped whole; appended never exceeds limit, so the
    // subtraction cannot wrap.
    if (static_cast<uint64_t>(n) > limit - appended) return false;
    bytes.append(piece.data(), static_cast<size_t>(n));
    appended += static_cast<uint64_t>(n);
  }
}

// --- THandleStream ----------------------------------------------------------------

THandleStream::THandleStream(int handle, String name, bool ownsHandle, int writeBufferSize)
    : FName(std::move(name)), FWriteBufferSize(static_cast<size_t>(std::max(writeBufferSize, 0))) {
  SetHandle(handle, ownsHandle);
}

THandleStream::~THandleStream() {
  try {
    // EWriteError and EBrokenPipeError derive from EFileError, so write failures are swallowed
    // here as well.
    FlushBuffer();
  } catch (const EFileError&) {
    // Nobody is left to tell; callers that care call Close() or FlushBuffer() first.
  }
  if (FOwnsHandle && FHandle >= 0) ::close(FHandle);
}

void THandleStream::FlushBuffer() {
  if (FWriteBuffer.empty()) return;
  size_t done = 0;
  try {
    while (done < FWriteBuffer.size()) {
      const ssize_t n = ::write(FHandle, FWriteBuffer.data() + done, FWriteBuffer.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseWriteError(errno);
      }
      if (n == 0) RaiseWriteError(ENOSPC);
      done += static_cast<size_t>(n);
      FDelivered += n;
    }
  } catch (...) {
    // Only the bytes already written are removed, so a later flush resumes with the rest and
    // FDelivered stays accurate.
    FWriteBuffer.erase(FWriteBuffer.begin(), FWriteBuffer.begin() + static_cast<ptrdiff_t>(done));
    throw;
  }
  FWriteBuffer.clear();
}

void THandleStream::SetHandle(int handle, bool ownsHandle) {
  FHandle = handle;
  FOwnsHandle = ownsHandle;
  // lseek fails on pipes, FIFOs and sockets, which marks them as unable to seek.
  FSeekable = handle >= 0 && ::lseek(handle, 0, SEEK_CUR) >= 0;
  FStreamPosition = 0;
}

void THandleStream::RaiseWriteError(int err) const {
  const String message = u"Cannot write to file " + Quoted(FName) + u". " + SystemErrorText(err);
  if (err == EPIPE) throw EBrokenPipeError(message, err);
  throw EWriteError(message, err);
}

int64_t THandleStream::Read(void* buffer, int64_t count) {
  // Flushing first places collected writes before the read position in a file opened for both
  // reading and writing.
  FlushBuffer();
  auto* p = static_cast<char*>(buffer);
  for (;;) {
    // A negative count becomes a read of zero bytes, which returns 0.
    const ssize_t n = ::read(FHandle, p, static_cast<size_t>(std::max<int64_t>(count, 0)));
    if (n >= 0) {
      FStreamPosition += n;
      return n;
    }
    if (errno == EINTR) continue;
    throw EReadError(u"Cannot read from file " + Quoted(FName) + u". " + SystemErrorText(errno));
  }
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  if (count <= 0) return 0;
  // With buffer size 65536, a 100-byte write is collected; if 65500 bytes are already waiting it
  // flushes them first. A write of 65536 or more, or any write when the size is 0, goes straight
  // to the descriptor.
  if (static_cast<size_t>(count) < FWriteBufferSize) {
    if (FWriteBuffer.size() + static_cast<size_t>(count) > FWriteBufferSize) FlushBuffer();
    if (FWriteBuffer.capacity() < FWriteBufferSize) FWriteBuffer.reserve(FWriteBufferSize);
    FWriteBuffer.insert(FWriteBuffer.end(), p, p + count);
    FStreamPosition += count;
    return count;
  }
  FlushBuffer();
  WriteDirect(p, count);
  FStreamPosition += count;
  return count;
}

void THandleStream::WriteDirect(const char* p, int64_t count) {
  int64_t done = 0;
  // The system may take part of a large write; carry on until all of it is out.
  while (done < count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseWriteError(errno);
    }
    if (n == 0) RaiseWriteError(ENOSPC);
    done += n;
    FDelivered += n;
  }
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!FSeekable) {
    if (origin == TSeekOrigin::soCurrent && offset == 0) return FStreamPosition;
    // A seek to the position already reached, from the beginning or the end, is accepted so that
    // callers that restore a position keep working.
    if (origin != TSeekOrigin::soCurrent && offset == FStreamPosition) return FStreamPosition;
    if (origin == TSeekOrigin::soEnd && offset == 0) return FStreamPosition;
    throw EFileError(u"Cannot seek in " + Quoted(FName) + u". " + SystemErrorText(ESPIPE));
  }
  // Asking for the position needs no flush: it is where the collected bytes end.
  if (origin == TSeekOrigin::soCurrent && offset == 0) {
    const off_t here = ::lseek(FHandle, 0, SEEK_CUR);
    if (here < 0)
      throw EFileError(u"Cannot seek in " + Quoted(FName) + u". " + SystemErrorText(errno));
    return here + static_cast<int64_t>(FWriteBuffer.size());
  }
  // Collected bytes must reach the file before the offset moves, or they would land at the new
  // position.
  FlushBuffer();
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t result = ::lseek(FHandle, offset, whence);
  if (result < 0)
    throw EFileError(u"Cannot seek in " + Quoted(FName) + u". " + SystemErrorText(errno));
  return result;
}

int64_t THandleStream::Size() {
  if (!FSeekable) return FStreamPosition;
  // fstat sees only written bytes, so collected bytes are flushed before asking.
  FlushBuffer();
  struct stat st {};
  if (::fstat(FHandle, &st) != 0)
    throw EFileError(u"Cannot read the size of " + Quoted(FName) + u". " + SystemErrorText(errno));
  return st.st_size;
}

void THandleStream::SetSize(int64_t newSize) {
  FlushBuffer();
  if (!FSeekable) {
    if (newSize == FStreamPosition) return;
    RaiseWriteError(ESPIPE);
  }
  const int64_t position = Position();
  if (::ftruncate(FHandle, newSize) != 0) RaiseWriteError(errno);
  // Truncating below the position moves it back to the new end; ftruncate leaves the offset where
  // it is.
  if (position > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

void THandleStream::Close() {
  // A failed flush raises before the descriptor is touched.
  FlushBuffer();
  if (!FOwnsHandle || FHandle < 0) return;
  const int handle = FHandle;
  FHandle = -1;
  // The descriptor is gone whatever close() reports, so it is never closed twice.
  if (::close(handle) != 0 && errno != EINTR) RaiseWriteError(errno);
}

std::unique_ptr<THandleStream> THandleStream::StdOutput(int writeBufferSize) {
  // Without this, writing to a closed pipe would end the process with SIGPIPE instead of returning
  // EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<THandleStream>(STDOUT_FILENO, u"standard output", false, writeBufferSize);
}

// --- TFileStream ------------------------------------------------------------------

TFileStream::TFileStream(const String& fileName, uint16_t mode, int writeBufferSize)
    : THandleStream(-1, fileName, false, writeBufferSize) {
  const std::string path = StringToUtf8(fileName);
  int handle;
  // fmCreate is tested before the access bits, since 0xFF00 & 3 would read as fmOpenRead. The 0666
  // mode is reduced by the process umask.
  if (mode == fmCreate) {
    handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0)
      throw EFCreateError(u"Cannot create file " + Quoted(fileName) + u". " +
                          SystemErrorText(errno));
  } else {
    const int access = mode & 0x0003;
    const int flags = access == fmOpenWrite       ? O_WRONLY
                      : access == fmOpenReadWrite ? O_RDWR
                                                  : O_RDONLY;
    handle = ::open(path.c_str(), flags | O_CLOEXEC);
    if (handle < 0)
      throw EFOpenError(u"Cannot open file " + Quoted(fileName) + u". " + SystemErrorText(errno));
  }
  // A folder opens for reading on POSIX; refuse it here rather than fail on the first read.
  struct stat st {};
  if (::fstat(handle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(handle);
    throw EFOpenError(u"Cannot open file " + Quoted(fileName) + u". " + SystemErrorText(EISDIR));
  }
  SetHandle(handle, true);
}

// --- TMemoryStream ----------------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // After a seek past the end, available is negative and the read returns 0.
  const int64_t available = static_cast<int64_t>(FData.size()) - FPosition;
  const int64_t n = std::max<int64_t>(0, std::min(count, available));
  if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto end = static_cast<size_t>(FPosition + count);
  // Writing past the end after a seek fills the gap with zero bytes.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent ? FPosition
                                                          : static_cast<int64_t>(FData.size());
  const int64_t target = base + offset;
  // Seeking past the end is allowed; only a negative target raises.
  if (target < 0) throw EFileError(u"Cannot seek before the start of a memory stream");
  FPosition = target;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  // A negative size empties the stream, and the position is clamped to the new end.
  FData.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
  FPosition = std::min(FPosition, static_cast<int64_t>(FData.size()));
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

// --- Files ------------------------------------------------------------------------

bool FileExists(const String& fileName) {
  struct stat st {};
  // stat follows symbolic links, and a directory counts as not existing.
  return ::stat(StringToUtf8(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const String& fileName) { return ::unlink(StringToUtf8(fileName).c_str()) == 0; }

}  // namespace rtl
