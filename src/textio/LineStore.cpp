#include "textio/LineStore.h"

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

void TLineStore::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) {
    throw rtl::EListError(rtl::Format(u"List index out of bounds (%d)", {Index}));
  }
}

std::string_view TLineStore::Utf8(int Index) const {
  CheckIndex(Index);
  const TLineRef& ref = FLines[static_cast<size_t>(Index)];
  return std::string_view(FBlocks[ref.block]).substr(ref.offset, ref.length);
}

rtl::String TLineStore::Get(int Index) const { return rtl::Utf8ToString(Utf8(Index)); }

void TLineStore::Add(rtl::StringView Line) {
  FScratch.clear();
  rtl::AppendStringToUtf8(Line, FScratch);
  AddUtf8(FScratch);
}

void TLineStore::AddUtf8(std::string_view Line) {
  const size_t n = Line.size();
  if (FBlocks.empty() || FBlocks.back().capacity() - FBlocks.back().size() < n) {
    FBlocks.emplace_back();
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
  FLines.shrink_to_fit();
}

void TLineStore::Swap(TLineStore& Other) noexcept {
  FBlocks.swap(Other.FBlocks);
  FLines.swap(Other.FLines);
}

rtl::String TLineStore::Text() const {
  rtl::String out;
  for (int i = 0; i < Count(); ++i) {
    rtl::AppendUtf8ToString(Utf8(i), out);
    out += u"\r\n";
  }
  return out;
}

void TLineStore::SaveToFile(const rtl::String& FileName) const {
  rtl::TFileStream out(FileName, rtl::fmCreate, kFileWriteBufferSize);
  for (int i = 0; i < Count(); ++i) {
    const std::string_view line = Utf8(i);
    out.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
    out.WriteBuffer("\r\n", 2);
  }
  out.Close();
}
