#include "textio/LineWriter.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "rtl/SysUtils.h"
#include "rtl/TextScan.h"
#include "textio/LineStore.h"

using rtl::String;
using rtl::StringView;

TLineWriter::TLineWriter(rtl::TStream& Stream, bool Append, const TFixedUTF8Encoding* Encoding)
    : FStream(&Stream) {
  if (!Append && Stream.Size() > 0) Stream.SetSize(0);
  Init(Encoding);
}

TLineWriter::TLineWriter(const String& Filename, bool Append, const String& TempFileExt,
                         const TFixedUTF8Encoding* Encoding)
    : FFileName(Filename) {
  if (!TempFileExt.empty() && rtl::WritesThroughTemporaryFile(Filename)) {
    WriteThroughReplacement(Filename + TempFileExt);
    FCloseOnDestroy = true;
    if (Append && rtl::FileExists(Filename)) {
      // The old content must reach the temporary file, or Close would replace the target
      // with the new lines alone.
      rtl::TFileStream source(Filename, rtl::fmOpenRead | rtl::fmShareDenyWrite);
      FStream->CopyFrom(source, 0);
    }
    CompressByName();
    Init(Encoding);
    return;
  }
  // No temporary file, or a device or FIFO, which is written in place.
  if (Append && rtl::FileExists(Filename)) {
    FOwnedStream = std::make_unique<rtl::TFileStream>(
        Filename, rtl::fmOpenReadWrite | rtl::fmShareDenyWrite, kFileWriteBufferSize);
    FOwnedStream->Seek(0, rtl::TSeekOrigin::soEnd);
  } else {
    FOwnedStream =
        std::make_unique<rtl::TFileStream>(Filename, rtl::fmCreate, kFileWriteBufferSize);
  }
  FStream = FOwnedStream.get();
  CompressByName();
  Init(Encoding);
}

TLineWriter::TLineWriter(const String& Filename, TReplacing, const TFixedUTF8Encoding* Encoding)
    : FFileName(Filename) {
  if (rtl::WritesThroughTemporaryFile(Filename)) {
    WriteThroughReplacement({});
  } else {
    // A device, FIFO or the like: opened as the plain file constructor opens it.
    FOwnedStream =
        std::make_unique<rtl::TFileStream>(Filename, rtl::fmCreate, kFileWriteBufferSize);
    FStream = FOwnedStream.get();
  }
  CompressByName();
  Init(Encoding);
}

TLineWriter::TLineWriter(rtl::TStringList& Lines, bool Append, const TFixedUTF8Encoding* Encoding)
    : FLines(&Lines) {
  if (!Append && Lines.Count() > 0) Lines.Clear();
  Init(Encoding);
}

TLineWriter::TLineWriter(TLineStore& Lines, bool Append, const TFixedUTF8Encoding* Encoding)
    : FStore(&Lines) {
  if (!Append) Lines.Clear();
  Init(Encoding);
}

TLineWriter::~TLineWriter() {
  if (FReplacement && !FCloseOnDestroy) {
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

void TLineWriter::WriteThroughReplacement(const String& TempName) {
  // Generated rows are made again at will: no wait for the disk before the rename.
  FReplacement = std::make_unique<rtl::TReplacementFile>(FFileName, kFileWriteBufferSize,
                                                         rtl::TReplaceSync::SystemCache, TempName);
  FTempFileName = FReplacement->TempFileName();
  FReplacesFile = FReplacement->ReplacesFile();
  FStream = &FReplacement->Stream();
}

void TLineWriter::CompressByName() {
  const rtl::TCompression compression = rtl::CompressionOfFileName(FFileName);
  if (compression == rtl::TCompression::None) return;
  // Bytes already in the file (appending) stay: a new gzip member or zstd frame after them
  // still makes one valid stream.
  FCompressor = std::make_unique<rtl::TCompressingStream>(*FStream, compression, FFileName);
  FStream = FCompressor.get();
}

void TLineWriter::SetCompressionThreads(int Threads) {
  if (FCompressor) FCompressor->SetWorkers(Threads);
}

void TLineWriter::FinishCompression() {
  if (!FCompressor) return;
  FCompressor->Finish();
  FStream = FReplacement ? &FReplacement->Stream() : static_cast<rtl::TStream*>(FOwnedStream.get());
  FCompressor.reset();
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
  SetLineBreak(u"\r\n");
  FWriteBOM = false;
  FLastWriteTime = CoarseNow();
  FData = nullptr;
}

void TLineWriter::SetLineBreak(const String& Value) {
  FLineBreak = Value;
  FLineBreakBytes = FEncoding->GetBytes(Value);
}

std::chrono::system_clock::time_point TLineWriter::CoarseNow() {
#if defined(CLOCK_REALTIME_COARSE)
  // The coarse clock is the kernel's last tick (a few milliseconds at most behind): it
  // costs a memory read where the precise clock costs a hardware timer read per line.
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &ts) == 0) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
  }
#endif
  return std::chrono::system_clock::now();
}

rtl::TDateTime TLineWriter::LastWriteTime() const {
  const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now() - FLastWriteTime);
  return rtl::IncMilliSecond(rtl::Now(), -age.count());
}

void TLineWriter::PutBytes(const uint8_t* Bytes, size_t Count) {
  while (Count > 0) {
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
  if (FStream) {
    // Encode straight into the buffer; a character that straddles the end of the buffer
    // goes through a small scratch so the stream always sees whole 1024-byte writes.
    size_t pos = 0;
    while (pos < S.size()) {
      FBufferIndex += static_cast<int>(
          FEncoding->EncodeSome(S, pos, FBuffer + FBufferIndex, kBufferSize - FBufferIndex));
      if (FBufferIndex == kBufferSize) FlushBuffer();
      if (pos < S.size() && kBufferSize - FBufferIndex < 4) {
        uint8_t scratch[4];
        const size_t n = FEncoding->EncodeSome(S, pos, scratch, sizeof scratch);
        PutBytes(scratch, n);
      }
    }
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
    if (Bytes.size() < kBufferSize - static_cast<size_t>(FBufferIndex)) {
      PutBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
    } else {
      // Large pieces skip the line buffer: what it holds goes first, then the bytes.
      FlushBuffer();
      if (FWriteBOM && FStream->Position() == 0) {
        const std::string_view preamble = FEncoding->GetPreamble();
        FStream->WriteBuffer(preamble.data(), preamble.size());
      }
      FStream->WriteBuffer(Bytes.data(), Bytes.size());
    }
    if (FAutoFlush) Flush();
    FLineIndex += static_cast<int64_t>(Count);
    return;
  }
  const size_t breakLength = FLineBreakBytes.size();
  size_t begin = 0;
  for (size_t i = 0; i < Count; ++i) {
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

int64_t TLineWriter::NextOffset() {
  if (!FStream || FStream->Delivered() < 0) return -1;
  int64_t pending = FBufferIndex + FStream->Collected();
  if (FWriteBOM && FStream->Position() == 0)
    pending += static_cast<int64_t>(FEncoding->GetPreamble().size());
  return FStream->Delivered() + pending;
}

void TLineWriter::Flush() {
  FlushBuffer();
  if (FStream) FStream->FlushBuffer();
}

void TLineWriter::FlushBuffer() {
  if (FBufferIndex == 0 || !FStream) return;
  if (FWriteBOM && FStream->Position() == 0) {
    const std::string_view preamble = FEncoding->GetPreamble();
    if (!preamble.empty()) FStream->WriteBuffer(preamble.data(), preamble.size());
  }
  FStream->WriteBuffer(FBuffer, FBufferIndex);
  FBufferIndex = 0;
}

void TLineWriter::Close() {
  if (FReplacement) {
    std::unique_ptr<rtl::TReplacementFile> replacement = std::move(FReplacement);
    try {
      Flush();
      FinishCompression();
    } catch (...) {
      FTempFileName.clear();
      replacement->Abandon();
      Abandon();
      throw;
    }
    FStream = nullptr;
    FTempFileName.clear();
    replacement->Commit();  // removes the temporary file itself when it fails
    return;
  }
  if (FCompressor) {
    try {
      Flush();
      FinishCompression();
    } catch (...) {
      // A compressed file that did not end is no output: the file is closed, the error told.
      Abandon();
      throw;
    }
  }
  Flush();
  FLines = nullptr;
  FStore = nullptr;
  if (!FOwnedStream) return;
  // Once the file is closed the writer has no stream, whatever happens below.
  std::unique_ptr<rtl::TFileStream> stream = std::move(FOwnedStream);
  FStream = nullptr;
  stream->Close();
}

void TLineWriter::Abandon() noexcept {
  FBufferIndex = 0;
  FLines = nullptr;
  FStore = nullptr;
  FStream = nullptr;
  FCompressor.reset();
  if (FReplacement) {
    FReplacement->Abandon();
    FReplacement.reset();
  }
  if (FOwnedStream) {
    FOwnedStream->DropCollected();
    FOwnedStream.reset();
  }
  FTempFileName.clear();
}

void TLineWriter::Clear() {
  if (FStream) {
    FBufferIndex = 0;
    FStream->SetSize(0);
  } else if (FLines) {
    FLines->Clear();
  } else if (FStore) {
    FStore->Clear();
  }
}
