// TLineStore: the lines of a list-mode or SQL run kept compactly in memory, as UTF-8 in
// large blocks with one small index entry per line. A million short lines cost about their
// UTF-8 size plus 12 bytes each, where a list of separate UTF-16 strings costs four to
// five times that. Lines are decoded to UTF-16 only when asked for (a view paints a row).
//
// A store can be bounded (SetMemoryLimit): a run whose lines will not fit in memory then stops
// with ELineStoreFull soon after it starts instead of taking the machine's memory.
//
//   TLineStore lines;
//   TLineWriter writer(lines, false);   // the run writes into it
//   lines.Count(); lines.Get(0);         // "\"Column1\",\"Column2\""
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

// Raised by a bounded store that a line would take past its limit.
class ELineStoreFull : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TLineStore {
 public:
  // The fewest bytes a line costs: its index entry, the same again while the index grows,
  // and one byte of text.
  static constexpr int64_t kMinLineBytes = 2 * 12 + 1;
  // The bytes ALines lines of ABytesPerLine take, or INT64_MAX when that does not fit 64 bits.
  static int64_t BytesFor(int64_t ALines, int64_t ABytesPerLine);

  int64_t Count() const { return static_cast<int64_t>(FLines.size()); }
  // The line at Index, decoded; raises rtl::EListError outside 0..Count-1.
  rtl::String Get(int64_t Index) const;
  rtl::String operator[](int64_t Index) const { return Get(Index); }
  // The line's UTF-8 bytes (valid until the store changes).
  std::string_view Utf8(int64_t Index) const;

  // Bounds the memory the store may take: its blocks and its index as allocated, and
  // ALineOverhead bytes more for every line (what a view of the lines costs beside them).
  // A line that would take it past ALimit raises ELineStoreFull, and so does a block of
  // lines after which the store, at the bytes per line so far, would pass ALimit before it
  // holds AExpectedLines. ALimit 0: no bound (the default). Clear keeps the bound.
  void SetMemoryLimit(int64_t ALimit, int64_t AExpectedLines, int64_t ALineOverhead);
  // The bytes the store takes by the bound's count (overhead included).
  int64_t MemoryUsed() const;

  void Add(rtl::StringView Line);
  // Adds a line already encoded as UTF-8 (without its line break).
  void AddUtf8(std::string_view Line);
  void Clear();
  void Swap(TLineStore& Other) noexcept;

  // Every line followed by CR LF.
  rtl::String Text() const;
  // Writes UTF-8 without a mark, CR LF after every line; raises rtl::EFileError naming the
  // file when it cannot be written.
  void SaveToFile(const rtl::String& FileName) const;

 private:
  // A block is filled up to its reserved size and never reallocated, so the index stays
  // valid and growing never copies the text already stored.
  static constexpr size_t kBlockSize = 1 << 20;
  // Saving hands the file to the system in pieces of this size.
  static constexpr int kFileWriteBufferSize = 64 * 1024;
  struct TLineRef {
    uint32_t block;
    uint32_t offset;
    uint32_t length;
  };
  void CheckIndex(int64_t Index) const;
  // Raises ELineStoreFull when a new block or a larger index would pass the bound.
  void CheckRoom(size_t ANewBlock) const;

  int64_t FLimit = 0, FExpectedLines = 0, FLineOverhead = 0;
  std::vector<std::string> FBlocks;
  std::vector<TLineRef> FLines;
  std::string FScratch;  // one line's UTF-8, reused
};

inline void swap(TLineStore& a, TLineStore& b) noexcept { a.Swap(b); }
