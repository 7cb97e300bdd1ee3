/*
 * Keeps lines as UTF-8 in blocks reserved at kBlockSize or larger, with one TLineRef (block,
 * offset, length) per line. AddUtf8 starts a new block when the last block lacks room. Before a
 * new block or a full index, it asks CheckRoom whether the memory bound still holds. Get and Text
 * decode lines to UTF-16 on demand, while SaveToFile writes the stored bytes as they are. Clear
 * and Swap touch only the blocks and the index, so each store keeps its own bound.
 */
#include "textio/LineStore.h"

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

#include <limits>

namespace {
constexpr int64_t kMiB = 1024 * 1024;
}  // namespace

int64_t TLineStore::BytesFor(int64_t ALines, int64_t ABytesPerLine) {
  int64_t bytes = 0;
  // A negative input or an overflow saturates to INT64_MAX, so comparing the result with a limit
  // fails instead of wrapping.
  if (ALines < 0 || ABytesPerLine < 0 || __builtin_mul_overflow(ALines, ABytesPerLine, &bytes))
    return std::numeric_limits<int64_t>::max();
  return bytes;
}

void TLineStore::CheckIndex(int64_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw rtl::EListError(rtl::Format(u"List index out of bounds (%d)", {Index}));
  }
}

void TLineStore::SetMemoryLimit(int64_t ALimit, int64_t AExpectedLines, int64_t ALineOverhead) {
  // A negative value is taken as 0, and a limit of 0 means no bound.
  FLimit = ALimit > 0 ? ALimit : 0;
  FExpectedLines = AExpectedLines > 0 ? AExpectedLines : 0;
  FLineOverhead = ALineOverhead > 0 ? ALineOverhead : 0;
}

int64_t TLineStore::MemoryUsed() const {
  int64_t bytes = 0;
  // Capacity is counted rather than size, because each block reserves its full size up front.
  for (const std::string& block : FBlocks) bytes += static_cast<int64_t>(block.capacity());
  return bytes + static_cast<int64_t>(FLines.capacity() * sizeof(TLineRef)) +
         Count() * FLineOverhead;
}

void TLineStore::CheckRoom(size_t ANewBlock) const {
  if (FLimit == 0) return;
  const int64_t lines = Count();
  // A growing index takes its new array beside the old one.
  const int64_t growth = FLines.size() == FLines.capacity()
                             ? static_cast<int64_t>(FLines.capacity() * 2 * sizeof(TLineRef))
                             : 0;
  const int64_t now = MemoryUsed() + static_cast<int64_t>(ANewBlock) + growth + FLineOverhead;
  // After the first block, the lines so far tell what all of them will take.
  int64_t projected = 0;
  if (ANewBlock > 0 && lines > 0 && FExpectedLines > lines)
    projected = BytesFor(FExpectedLines, (MemoryUsed() + lines - 1) / lines);
  if (now <= FLimit && projected <= FLimit) return;
  throw ELineStoreFull(rtl::Format(
      u"The rows do not fit in memory: %d rows took %d MB, %s, and %d MB are free for them. "
      u"Write them to a file, or make fewer rows.",
      {lines, MemoryUsed() / kMiB,
       projected > FLimit
           ? rtl::Format(u"all %d would take about %d MB", {FExpectedLines, projected / kMiB})
           : rtl::String(u"and the next would take more"),
       FLimit / kMiB}));
}

std::string_view TLineStore::Utf8(int64_t Index) const {
  CheckIndex(Index);
  const TLineRef& ref = FLines[static_cast<size_t>(Index)];
  return std::string_view(FBlocks[ref.block]).substr(ref.offset, ref.length);
}

rtl::String TLineStore::Get(int64_t Index) const { return rtl::Utf8ToString(Utf8(Index)); }

void TLineStore::Add(rtl::StringView Line) {
  FScratch.clear();
  rtl::AppendStringToUtf8(Line, FScratch);
  AddUtf8(FScratch);
}

void TLineStore::AddUtf8(std::string_view Line) {
  const size_t n = Line.size();
  const bool newBlock = FBlocks.empty() || FBlocks.back().capacity() - FBlocks.back().size() < n;
  if (FLimit != 0 && (newBlock || FLines.size() == FLines.capacity()))
    CheckRoom(newBlock ? (n > kBlockSize ? n : kBlockSize) : 0);
  if (newBlock) {
    FBlocks.emplace_back();
    // A line longer than kBlockSize gets a block of exactly its own size.
    FBlocks.back().reserve(n > kBlockSize ? n : kBlockSize);
  }
  std::string& block = FBlocks.back();
  FLines.push_back(TLineRef{static_cast<uint32_t>(FBlocks.size() - 1),
                            static_cast<uint32_t>(block.size()), static_cast<uint32_t>(n)});
  block.append(Line);
}

void TLineStore::Clear() {
  FBlocks.clear();
  FLines.clear();
  // shrink_to_fit releases the index's memory, which clear alone keeps.
  FLines.shrink_to_fit();
}

void TLineStore::Swap(TLineStore& Other) noexcept {
  FBlocks.swap(Other.FBlocks);
  FLines.swap(Other.FLines);
}

rtl::String TLineStore::Text() const {
  rtl::String out;
  for (int64_t i = 0; i < Count(); ++i) {
    rtl::AppendUtf8ToString(Utf8(i), out);
    out += u"\r\n";
  }
  return out;
}

void TLineStore::SaveToFile(const rtl::String& FileName) const {
  rtl::TFileStream out(FileName, rtl::fmCreate, kFileWriteBufferSize);
  for (int64_t i = 0; i < Count(); ++i) {
    const std::string_view line = Utf8(i);
    out.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    out.WriteBuffer("\r\n", 2);
  }
  out.Close();
}
