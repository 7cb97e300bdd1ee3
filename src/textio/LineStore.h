// TLineStore: the lines of a list-mode or SQL run kept compactly in memory, as UTF-8 in
// large blocks with one small index entry per line. A million short lines cost about their
// UTF-8 size plus 12 bytes each, where a list of separate UTF-16 strings costs four to
// five times that. Lines are decoded to UTF-16 only when asked for (a view paints a row).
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

class TLineStore {
 public:
  int Count() const { return static_cast<int>(FLines.size()); }
  // The line at Index, decoded; raises rtl::EListError outside 0..Count-1.
  rtl::String Get(int Index) const;
  rtl::String operator[](int Index) const { return Get(Index); }
  // The line's UTF-8 bytes (valid until the store changes).
  std::string_view Utf8(int Index) const;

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
  void CheckIndex(int Index) const;

  std::vector<std::string> FBlocks;
  std::vector<TLineRef> FLines;
  std::string FScratch;  // one line's UTF-8, reused
};

inline void swap(TLineStore& a, TLineStore& b) noexcept { a.Swap(b); }
