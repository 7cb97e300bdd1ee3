/*
 * Defines the methods of TFixedUTF8Encoding, TLineWriter and TLineReader. Each TLineWriter
 * constructor picks exactly one target: a byte stream, fed through a byte buffer that lines are
 * encoded into and that is flushed when full, a string list, or a line store. A file writer may
 * write to a temporary file that Close renames over the target, or to a replacement file that
 * Close commits and that the destructor or a failing Close abandons. TLineReader takes lines from
 * a stream through a TStreamReaderEx, or from a string list. Every reader filters its lines
 * through one character set shared process-wide.
 */
#include "textio/uLineReaderWriter.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "rtl/SysUtils.h"
#include "rtl/TextScan.h"
#include "textio/LineStore.h"
#include "textio/StreamReaderExUnit.h"

using rtl::String;
using rtl::StringView;

// --- TFixedUTF8Encoding ---------------------------------------------------------------

std::unique_ptr<TFixedUTF8Encoding> TFixedUTF8Encoding::Clone() const {
  return std::make_unique<TFixedUTF8Encoding>();
}

std::string TFixedUTF8Encoding::GetBytes(StringView S) const {
  return rtl::StringToUtf8(S);
}

String TFixedUTF8Encoding::GetString(std::string_view Bytes) const {
  return rtl::Utf8ToString(Bytes);
}

void TFixedUTF8Encoding::AppendString(std::string_view Bytes, String& Out) const {
  rtl::AppendUtf8ToString(Bytes, Out);
}

size_t TFixedUTF8Encoding::EncodeSome(StringView S, size_t& Pos, uint8_t* Dest,
                                      size_t Room) const {
  const size_t n = S.size();
  size_t i = Pos;
  size_t out = 0;
  while (i < n) {
    const size_t ascii = rtl::CopyAsciiRun(S.data() + i, std::min(n - i, Room - out),
                                           reinterpret_cast<char*>(Dest + out));
    i += ascii;
    out += ascii;
    if (i == n) break;
    uint32_t c = S[i];
    if (c < 0x80) {
      if (out == Room) break;
      Dest[out++] = static_cast<uint8_t>(c);
      ++i;
      continue;
    }
    if (c < 0x800) {
      if (Room - out < 2) break;
      Dest[out++] = static_cast<uint8_t>(0xC0 | (c >> 6));
      Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      ++i;
      continue;
    }
    if (rtl::IsHighSurrogate(static_cast<char16_t>(c)) && i + 1 < n &&
        rtl::IsLowSurrogate(S[i + 1])) {
      if (Room - out < 4) break;
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00u);
      Dest[out++] = static_cast<uint8_t>(0xF0 | (c >> 18));
      Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      i += 2;
      continue;
    }
    if (Room - out < 3) break;
    if (rtl::IsHighSurrogate(static_cast<char16_t>(c)) ||
        rtl::IsLowSurrogate(static_cast<char16_t>(c)))
      c = 0xFFFD;
    Dest[out++] = static_cast<uint8_t>(0xE0 | (c >> 12));
    Dest[out++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    Dest[out++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    ++i;
  }
  Pos = i;
  return out;
}

int TFixedUTF8Encoding::MissingTailBytes(std::string_view Bytes) const {
  // Walk back over at most three continuation bytes to the lead byte of the last sequence.
  const size_t n = Bytes.size();
  size_t k = 0;
  while (k < 3 && k < n && (static_cast<uint8_t>(Bytes[n - 1 - k]) & 0xC0) == 0x80) ++k;
  if (k == n) return 0;
  const auto lead = static_cast<uint8_t>(Bytes[n - 1 - k]);
  int length;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return 0;
  const int have = static_cast<int>(k) + 1;
  if (have >= length) return 0;
  // The second byte of some leads has a narrower range; a bad one makes the tail malformed
  // already, and more bytes would not mend it.
  if (k >= 1) {
    const auto second = static_cast<uint8_t>(Bytes[n - k]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
      return 0;
  }
  return length - have;
}

// --- TLineWriter ----------------------------------------------------------------------

TLineWriter::TLineWriter(rtl::TStream& Stream, bool Append, const TFixedUTF8Encoding* Encoding)
    : FStream(&Stream) {
  // Without Append the stream's old content is cut away. With Append nothing is repositioned here,
  // so writing continues at the stream's current position.
  if (!Append && Stream.Size() > 0) Stream.SetSize(0);
  Init(Encoding);
}

TLineWriter::TLineWriter(const String& Filename, bool Append, const String& TempFileExt,
                         const TFixedUTF8Encoding* Encoding)
    : FFileName(Filename) {
  String target = Filename;
  if (!TempFileExt.empty()) {
    // In extension mode the lines go to Filename plus TempFileExt. A stale file of that name is
    // deleted first, so an append below cannot build on its leftovers.
    FTempFileName = Filename + TempFileExt;
    rtl::DeleteFile(FTempFileName);
    if (Append && rtl::FileExists(Filename)) {
      // The old content must reach the temporary file, or Close would replace the target
      // with the new lines alone.
      rtl::TFileStream source(Filename, rtl::fmOpenRead | rtl::fmShareDenyWrite);
      rtl::TFileStream copy(FTempFileName, rtl::fmCreate);
      copy.CopyFrom(source, 0);
      copy.Close();
    }
    target = FTempFileName;
  }
  // An existing file is appended to by opening it read-write and seeking to its end. Otherwise
  // fmCreate makes an empty file.
  if (Append && rtl::FileExists(target)) {
    FOwnedStream =
        std::make_unique<rtl::TFileStream>(target, rtl::fmOpenReadWrite | rtl::fmShareDenyWrite,
                                           kFileWriteBufferSize);
    FOwnedStream->Seek(0, rtl::TSeekOrigin::soEnd);
  } else {
    FOwnedStream = std::make_unique<rtl::TFileStream>(target, rtl::fmCreate, kFileWriteBufferSize);
  }
  FStream = FOwnedStream.get();
  Init(Encoding);
}

TLineWriter::TLineWriter(const String& Filename, TReplacing, const TFixedUTF8Encoding* Encoding)
    : FFileName(Filename) {
  // Replacing mode: lines go to the stream of a TReplacementFile, which only Close commits over
  // Filename.
  if (rtl::WritesThroughTemporaryFile(Filename)) {
    FReplacement = std::make_unique<rtl::TReplacementFile>(Filename, kFileWriteBufferSize,
                                                           rtl::TReplaceSync::SystemCache);
    FTempFileName = FReplacement->TempFileName();
    FStream = &FReplacement->Stream();
  } else {
    // A device, FIFO or the like: opened as the plain file constructor opens it.
    FOwnedStream = std::make_unique<rtl::TFileStream>(Filename, rtl::fmCreate, kFileWriteBufferSize);
    FStream = FOwnedStream.get();
  }
  Init(Encoding);
}

TLineWriter::TLineWriter(rtl::TStringList& Lines, bool Append, const TFixedUTF8Encoding* Encoding)
    : FLines(&Lines) {
  // The list is emptied only when it is not appended to and holds lines.
  if (!Append && Lines.Count() > 0) Lines.Clear();
  Init(Encoding);
}

TLineWriter::TLineWriter(TLineStore& Lines, bool Append, const TFixedUTF8Encoding* Encoding)
    : FStore(&Lines) {
  // Unlike the list, the store is cleared without first checking whether it holds lines.
  if (!Append) Lines.Clear();
  Init(Encoding);
}

TLineWriter::~TLineWriter() {
  if (FReplacement) {
    // Not closed: whatever went wrong, the target keeps its old content.
    Abandon();
    return;
  }
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that care call Close() themselves.
  }
}

void TLineWriter::Init(const TFixedUTF8Encoding* Encoding) {
  if (Encoding) {
    FEncoding = Encoding;
  } else {
    FOwnedEncoding = std::make_unique<TFixedUTF8Encoding>();
    FEncoding = FOwnedEncoding.get();
  }
  FLineIndex = 0;
  FAutoFlush = false;
  FBufferIndex = 0;
  // This must follow the encoding choice above, since SetLineBreak encodes the break through
  // FEncoding. CR LF is the default break.
  SetLineBreak(u"\r\n");
  FWriteBOM = false;
  // Set at construction, so LastWriteTime reports the creation time until the first write.
  FLastWriteTime = CoarseNow();
  FData = nullptr;
}

void TLineWriter::SetLineBreak(const String& Value) {
  FLineBreak = Value;
  // The break is encoded once here and reused for every line, instead of being encoded again per
  // line.
  FLineBreakBytes = FEncoding->GetBytes(Value);
}

std::chrono::system_clock::time_point TLineWriter::CoarseNow() {
#if defined(CLOCK_REALTIME_COARSE)
  // The coarse clock is the kernel's last tick (a few milliseconds at most behind): it
  // costs a memory read where the precise clock costs a hardware timer read per line.
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &ts) == 0) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<
        std::chrono::system_clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                             std::chrono::nanoseconds(ts.tv_nsec)));
  }
#endif
  return std::chrono::system_clock::now();
}

rtl::TDateTime TLineWriter::LastWriteTime() const {
  // The age is measured on the system clock and subtracted from rtl::Now(): a last write 1500 ms
  // ago yields Now minus 1500 ms.
  const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now() - FLastWriteTime);
  return rtl::IncMilliSecond(rtl::Now(), -age.count());
}

void TLineWriter::PutBytes(const uint8_t* Bytes, size_t Count) {
  while (Count > 0) {
    // Each round fills at most the rest of the buffer and flushes it when full. So with 24 bytes
    // free, 100 bytes go in as 24, then a flush, then 76.
    const size_t room = kBufferSize - FBufferIndex;
    const size_t n = Count < room ? Count : room;
    std::memcpy(FBuffer + FBufferIndex, Bytes, n);
    FBufferIndex += static_cast<int>(n);
    Bytes += n;
    Count -= n;
    if (FBufferIndex == kBufferSize) FlushBuffer();
  }
}

void TLineWriter::WriteLine(StringView S) {
  FLastWriteTime = CoarseNow();
  // The targets are checked in the order stream, list, store, and only one is ever set.
  if (FStream) {
    // Encode straight into the buffer; a character that straddles the end of the buffer
    // goes through a small scratch so the stream always sees whole 1024-byte writes.
    size_t pos = 0;
    while (pos < S.size()) {
      FBufferIndex += static_cast<int>(
          FEncoding->EncodeSome(S, pos, FBuffer + FBufferIndex, kBufferSize - FBufferIndex));
      if (FBufferIndex == kBufferSize) FlushBuffer();
      // With fewer than 4 bytes free, a multi-byte character may not fit and pos would stop
      // advancing. Example: 2 bytes free and a 3-byte character next. The scratch takes up to 4
      // bytes, and PutBytes splits them around a flush.
      if (pos < S.size() && kBufferSize - FBufferIndex < 4) {
        uint8_t scratch[4];
        const size_t n = FEncoding->EncodeSome(S, pos, scratch, sizeof scratch);
        PutBytes(scratch, n);
      }
    }
    // The break goes through PutBytes too, so it may also be split across a flush.
    PutBytes(reinterpret_cast<const uint8_t*>(FLineBreakBytes.data()), FLineBreakBytes.size());
    if (FAutoFlush) Flush();
    ++FLineIndex;
  } else if (FLines) {
    FLines->Add(String(S));
    ++FLineIndex;
  } else if (FStore) {
    FStore->Add(S);
    ++FLineIndex;
  }
}

void TLineWriter::WriteEncodedLines(std::string_view Bytes, const uint32_t* Ends, size_t Count) {
  FLastWriteTime = CoarseNow();
  if (FStream) {
    // A piece smaller than the free room is only buffered. Anything larger flushes the buffer and
    // goes to the stream in one write.
    if (Bytes.size() < kBufferSize - static_cast<size_t>(FBufferIndex)) {
      PutBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    } else {
      // Large pieces skip the line buffer: what it holds goes first, then the bytes.
      FlushBuffer();
      // The preamble check repeats here because FlushBuffer skips it when the buffer was empty,
      // and this write bypasses the buffer.
      if (FWriteBOM && FStream->Position() == 0) {
        const std::string_view preamble = FEncoding->GetPreamble();
        FStream->WriteBuffer(preamble.data(), preamble.size());
      }
      FStream->WriteBuffer(Bytes.data(), Bytes.size());
    }
    if (FAutoFlush) Flush();
    // The Count lines are counted without being looked at: the stream takes the bytes as they are.
    FLineIndex += static_cast<int64_t>(Count);
    return;
  }
  const size_t breakLength = FLineBreakBytes.size();
  size_t begin = 0;
  for (size_t i = 0; i < Count; ++i) {
    // Ends[i] is the offset just past line i's break, which must match the writer's current break
    // bytes. For "ab\r\ncd\r\n" with Ends {4, 8}, the lines are substr(0, 2) = "ab" and substr(4,
    // 2) = "cd".
    const std::string_view line = Bytes.substr(begin, Ends[i] - breakLength - begin);
    if (FLines) {
      FLines->Add(FEncoding->GetString(line));
    } else if (FStore) {
      FStore->AddUtf8(line);
    }
    begin = Ends[i];
    ++FLineIndex;
  }
}

void TLineWriter::WriteLines(const rtl::TStringList& Lines) {
  for (int i = 0; i < Lines.Count(); ++i) WriteLine(Lines[i]);
}

void TLineWriter::Flush() {
  FlushBuffer();
  // The writer's own buffer goes first, then the stream's buffer.
  if (FStream) FStream->FlushBuffer();
}

void TLineWriter::FlushBuffer() {
  if (FBufferIndex == 0 || !FStream) return;
  // The preamble is written only when FWriteBOM is set and the stream is at position 0. A stream
  // already past its start, such as a non-empty file being appended to, gets none.
  if (FWriteBOM && FStream->Position() == 0) {
    const std::string_view preamble = FEncoding->GetPreamble();
    if (!preamble.empty()) FStream->WriteBuffer(preamble.data(), preamble.size());
  }
  FStream->WriteBuffer(FBuffer, FBufferIndex);
  FBufferIndex = 0;
}

void TLineWriter::Close() {
  if (FReplacement) {
    // From here on FReplacement is null, so neither the destructor nor a repeated Close treats the
    // writer as replacing any more.
    std::unique_ptr<rtl::TReplacementFile> replacement = std::move(FReplacement);
    try {
      Flush();
    } catch (...) {
      // Cleared before Abandon(), so Abandon() does not delete the temporary file by name and
      // leaves it to the replacement object.
      FTempFileName.clear();
      replacement->Abandon();
      Abandon();
      throw;
    }
    // The stream belonged to the replacement, so no later Flush may reach it.
    FStream = nullptr;
    FTempFileName.clear();
    replacement->Commit();  // removes the temporary file itself when it fails
    return;
  }
  Flush();
  FLines = nullptr;
  FStore = nullptr;
  // List, store and caller-owned stream writers end here, and the stream itself stays open.
  if (!FOwnedStream) return;
  // Once the file is closed the writer has no stream, whatever happens below.
  std::unique_ptr<rtl::TFileStream> stream = std::move(FOwnedStream);
  FStream = nullptr;
  // The file is closed before the rename below, so all its bytes are written before it replaces
  // the target.
  stream->Close();
  stream.reset();
  // Only extension mode has both names set. The stream constructors set neither.
  if (FTempFileName.empty() || FFileName.empty()) return;
  const String temp = FTempFileName;
  FTempFileName.clear();
  // If the temporary file no longer exists, nothing is renamed and the target keeps its content.
  if (!rtl::FileExists(temp)) return;
  // rename() replaces the target in one step: it holds either its old or its new content.
  if (std::rename(rtl::StringToUtf8(temp).c_str(), rtl::StringToUtf8(FFileName).c_str()) != 0) {
    throw rtl::EFileError(u"Cannot rename file \"" + temp + u"\" to \"" + FFileName + u"\". " +
                          rtl::SystemErrorText(errno));
  }
}

void TLineWriter::Abandon() noexcept {
  // Buffered bytes are discarded instead of written, so nothing more reaches any target.
  FBufferIndex = 0;
  FLines = nullptr;
  FStore = nullptr;
  FStream = nullptr;
  if (FReplacement) {
    FReplacement->Abandon();
    FReplacement.reset();
  }
  if (FOwnedStream) {
    FOwnedStream->DropCollected();
    FOwnedStream.reset();
  }
  // A temporary file of the extension mode goes too: the target was not replaced.
  if (!FTempFileName.empty()) {
    if (!FFileName.empty()) rtl::DeleteFile(FTempFileName);
    FTempFileName.clear();
  }
}

void TLineWriter::Clear() {
  if (FStream) {
    // Unwritten buffered bytes are dropped before the stream is truncated, so they cannot reappear
    // after the clear.
    FBufferIndex = 0;
    FStream->SetSize(0);
  } else if (FLines) {
    FLines->Clear();
  } else if (FStore) {
    FStore->Clear();
  }
}

// --- TLineReader ----------------------------------------------------------------------

namespace {

// The characters ReadLine keeps while the filter is on; null when it is off.
std::unique_ptr<std::bitset<65536>>& AllowedCharSet() {
  // A function-local static, so one filter is shared by every TLineReader. SetRejectChars replaces
  // it and ResetRejectChars removes it.
  static std::unique_ptr<std::bitset<65536>> allowed;
  return allowed;
}

}  // namespace

TLineReader::TLineReader(rtl::TStream& Stream, int BufferSize)
    : FStream(&Stream), FEncoding(std::make_unique<TFixedUTF8Encoding>()) {
  // DetectBOM is false, so TStreamReaderEx skips a leading UTF-8 preamble. BufferSize is raised
  // there to at least 128.
  FStreamReader = std::make_unique<TStreamReaderEx>(FStream, FEncoding.get(), false, BufferSize);
}

TLineReader::TLineReader(const String& Filename, int BufferSize)
    : FEncoding(std::make_unique<TFixedUTF8Encoding>()) {
  FOwnedStream =
      std::make_unique<rtl::TFileStream>(Filename, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  FStream = FOwnedStream.get();
  FStreamReader = std::make_unique<TStreamReaderEx>(FStream, FEncoding.get(), false, BufferSize);
}

TLineReader::TLineReader(const rtl::TStringList& Lines)
    : FLines(&Lines), FEncoding(std::make_unique<TFixedUTF8Encoding>()) {}

// Close resets the stream reader before the owned stream, because the reader holds a raw pointer
// to that stream.
TLineReader::~TLineReader() { Close(); }

void TLineReader::Close() {
  FLines = nullptr;
  FStreamReader.reset();
  FOwnedStream.reset();
  FStream = nullptr;
}

// With no source left, for example after Close, the reader reports its end.
bool TLineReader::EndOfLines() {
  if (FStreamReader) return FStreamReader->EndOfStream();
  if (FLines) return FLineIndex >= FLines->Count();
  return true;
}

String TLineReader::ReadLine() {
  String line;
  if (FStreamReader) {
    // At the end an empty string is returned and FLineIndex is not advanced, the same as for a
    // list below.
    if (FStreamReader->EndOfStream()) return line;
    line = FStreamReader->ReadLine();
    ++FLineIndex;
  } else if (FLines) {
    if (FLineIndex >= FLines->Count()) return line;
    line = (*FLines)[FLineIndex];
    ++FLineIndex;
  }
  if (const auto& allowed = AllowedCharSet()) {
    // Every character missing from the set is dropped. With "a-z" allowed, "ab1" becomes "ab".
    // Each char16_t value indexes the 65536-bit set directly.
    std::erase_if(line, [&](char16_t c) { return !allowed->test(c); });
  }
  return line;
}

void TLineReader::SetRejectChars(StringView AllowedChars) {
  auto set = std::make_unique<std::bitset<65536>>();
  // Reads one character at i, resolving an escape; advances i.
  auto next = [&](size_t& i) -> char16_t {
    char16_t c = AllowedChars[i++];
    // Backslash escapes: \n, \r and \t stand for control characters. A backslash before any other
    // character yields that character, so "\-" adds '-' without starting a range. A trailing lone
    // backslash stays itself.
    if (c == u'\\' && i < AllowedChars.size()) {
      c = AllowedChars[i++];
      if (c == u'n') return u'\n';
      if (c == u'r') return u'\r';
      if (c == u't') return u'\t';
    }
    return c;
  };
  size_t i = 0;
  while (i < AllowedChars.size()) {
    const char16_t first = next(i);
    // A range needs at least one character after the '-'. "a-c" sets a, b and c, while in "a-" the
    // '-' is read as a member on the next round.
    if (i + 1 < AllowedChars.size() && AllowedChars[i] == u'-') {
      ++i;
      const char16_t last = next(i);
      // The counter is uint32_t so the loop ends when last is U+FFFF. With first above last, as in
      // "z-a", it sets nothing.
      for (uint32_t c = first; c <= last; ++c) set->set(c);
    } else {
      set->set(first);
    }
  }
  // The new set takes effect at the next ReadLine of every reader.
  AllowedCharSet() = std::move(set);
}

// Without a set, ReadLine returns lines unfiltered.
void TLineReader::ResetRejectChars() { AllowedCharSet().reset(); }
