#include "textio/StreamReaderEx.h"

#include <algorithm>
#include <cstdint>

#include "textio/LineWriter.h"

using rtl::String;

TStreamReaderEx::TStreamReaderEx(rtl::TStream* Stream, const TFixedUTF8Encoding* Encoding,
                                 bool DetectBOM, int BufferSize) {
  Setup(Stream, Encoding, DetectBOM, BufferSize);
}

TStreamReaderEx::TStreamReaderEx(rtl::TStream* Stream, bool DetectBOM) {
  FOwnedEncoding = std::make_unique<TFixedUTF8Encoding>();
  Setup(Stream, FOwnedEncoding.get(), DetectBOM, kDefaultBufferSize);
}

TStreamReaderEx::TStreamReaderEx(const String& FileName, bool DetectBOM,
                                 const TFixedUTF8Encoding* Encoding, int BufferSize) {
  if (!Encoding) {
    FOwnedEncoding = std::make_unique<TFixedUTF8Encoding>();
    Encoding = FOwnedEncoding.get();
  }
  FOwnedStream =
      std::make_unique<rtl::TFileStream>(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  Setup(FOwnedStream.get(), Encoding, DetectBOM, BufferSize);
}

TStreamReaderEx::~TStreamReaderEx() { Close(); }

void TStreamReaderEx::Setup(rtl::TStream* Stream, const TFixedUTF8Encoding* Encoding,
                            bool DetectBOM, int BufferSize) {
  if (!Stream) throw EArgumentNilException(u"Parameter Stream cannot be nil");
  if (!Encoding) throw EArgumentNilException(u"Parameter Encoding cannot be nil");
  FStream = Stream;
  FEncoding = Encoding;
  FDetectBOM = DetectBOM;
  FSkipPreamble = !DetectBOM;
  FBufferSize = std::max(BufferSize, kMinBufferSize);
  FBufferedData.clear();
  FBufferedStartIndex = 0;
}

void TStreamReaderEx::Close() {
  FOwnedStream.reset();
  FStream = nullptr;
  FClosed = true;
  FBufferedData = String();
  FBufferedStartIndex = 0;
  FCarry.clear();
}

size_t TStreamReaderEx::SkipLeadingPreamble(std::string_view Block) {
  FSkipPreamble = false;
  const std::string_view preamble = FEncoding->GetPreamble();
  if (!preamble.empty() && Block.substr(0, preamble.size()) == preamble) return preamble.size();
  return 0;
}

void TStreamReaderEx::LoadNextBlock(bool DropConsumed) {
  // The start of a character the previous block ended inside comes first.
  const size_t carried = FCarry.size();
  FBlock.resize(carried + static_cast<size_t>(FBufferSize));
  std::copy(FCarry.begin(), FCarry.end(), FBlock.begin());
  FCarry.clear();
  // A pipe or FIFO may hand out less than asked long before its end: the block is filled
  // until a read gives nothing, so only the end of the data makes a short block.
  int64_t got = 0;
  while (got < FBufferSize) {
    const int64_t n = FStream->Read(FBlock.data() + carried + got, FBufferSize - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < FBufferSize) FNoDataInStream = true;
  size_t size = carried + static_cast<size_t>(got);

  size_t skip = 0;
  if (FSkipPreamble || FDetectBOM) {
    // Only the first block of a stream can start with a byte-order mark.
    skip = SkipLeadingPreamble(std::string_view(FBlock.data(), size));
    FDetectBOM = false;
  }

  // A block that ends inside a multi-byte character keeps that character's first bytes
  // for the next block, so it decodes whole. Cutting before its lead byte changes nothing
  // before it: a lead byte always starts a new sequence, also after malformed bytes. (Taking
  // the missing bytes into this block instead would decode wrongly when they start a
  // character of their own.)
  if (!FNoDataInStream &&
      FEncoding->MissingTailBytes(std::string_view(FBlock.data() + skip, size - skip)) > 0) {
    size_t tail = 1;
    while ((static_cast<uint8_t>(FBlock[size - tail]) & 0xC0) == 0x80) ++tail;
    FCarry.assign(FBlock.data() + size - tail, tail);
    size -= tail;
  }

  if (DropConsumed && FBufferedStartIndex > 0) {
    FBufferedData.erase(0, FBufferedStartIndex);
    FBufferedStartIndex = 0;
  }
  FEncoding->AppendString(std::string_view(FBlock.data() + skip, size - skip), FBufferedData);
}

bool TStreamReaderEx::EndOfStream() {
  if (FClosed) return true;
  if (!FNoDataInStream && FBufferedStartIndex >= FBufferedData.size()) LoadNextBlock(false);
  return FNoDataInStream && FBufferedStartIndex >= FBufferedData.size();
}

String TStreamReaderEx::ReadLine() {
  if (FClosed) return String();
  size_t p = FBufferedStartIndex;
  size_t next = FBufferedStartIndex;
  // Loads a block and moves the cursors by however much consumed text was dropped.
  auto load = [&] {
    const size_t before = FBufferedStartIndex;
    LoadNextBlock(true);
    p -= before - FBufferedStartIndex;
    next -= before - FBufferedStartIndex;
  };
  for (;;) {
    // Two characters of lookahead keep a CR LF pair together across blocks.
    if (FBufferedData.size() - p < 2 && !FNoDataInStream) load();
    if (p >= FBufferedData.size()) {
      if (FNoDataInStream) {
        next = p;
        break;
      }
      load();
      if (FBufferedStartIndex >= FBufferedData.size()) break;
      continue;
    }
    const char16_t ch = FBufferedData[p];
    if (ch == u'\n') {
      next = p + 1;
      break;
    }
    if (ch == u'\r') {
      next = (p + 1 < FBufferedData.size() && FBufferedData[p + 1] == u'\n') ? p + 2 : p + 1;
      break;
    }
    ++p;
  }
  String line(FBufferedData, FBufferedStartIndex, p - FBufferedStartIndex);
  FBufferedStartIndex = next;
  return line;
}

int TStreamReaderEx::Peek() {
  if (EndOfStream()) return -1;
  return FBufferedData[FBufferedStartIndex];
}

int TStreamReaderEx::Read() {
  if (EndOfStream()) return -1;
  return FBufferedData[FBufferedStartIndex++];
}

int TStreamReaderEx::Read(char16_t* Buffer, int Index, int Count) {
  int done = 0;
  while (done < Count && !EndOfStream()) {
    const size_t available = FBufferedData.size() - FBufferedStartIndex;
    const size_t n = std::min(available, static_cast<size_t>(Count - done));
    std::copy_n(FBufferedData.data() + FBufferedStartIndex, n, Buffer + Index + done);
    FBufferedStartIndex += n;
    done += static_cast<int>(n);
  }
  return done;
}

String TStreamReaderEx::ReadToEnd() {
  if (FClosed) return String();
  while (!FNoDataInStream) LoadNextBlock(true);
  String rest(FBufferedData, FBufferedStartIndex);
  FBufferedData.clear();
  FBufferedStartIndex = 0;
  return rest;
}

void TStreamReaderEx::DiscardBufferedData() {
  FBufferedData.clear();
  FBufferedStartIndex = 0;
  FCarry.clear();
  FNoDataInStream = false;
}
