/*
 * Keeps 32-bit integers in a vector whose size is always the capacity, with FCount marking how
 * many leading slots are in use. Growth, insertion and deletion move values inside that vector
 * rather than resizing it for each item. The sorted flag sends Add on a non-empty list through a
 * binary search and sends Find to FindSorted, and the no-duplicates flag makes sorted adds and
 * Sort drop equal values. SaveToStream and LoadFromStream use a bare form of four little-endian
 * bytes per value, and the file methods wrap them with messages that name the file.
 */
#include "containers/IntList.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>

// Marked [[noreturn]] in the class, so callers such as CheckIndex need no code after it; the
// number fills the %d of the message.
void TIntList::Error(const char16_t* message, int32_t number) {
  throw EIntListError(rtl::Format(message, {number}));
}

// count is the exclusive upper bound: InsertItem passes FCount + 1 so that index FCount, an
// append, is accepted.
void TIntList::CheckIndex(int32_t index, int32_t count) const {
  if (index < 0 || index >= count) Error(u"List index out of bounds (%d)", index);
}

void TIntList::SetCapacity(int32_t newCapacity) {
  if (newCapacity < FCount) Error(u"List capacity out of bounds (%d)", newCapacity);
  if (newCapacity == FCapacity) return;
  // New places are zero-filled, and the vector's size is kept equal to FCapacity.
  FList.resize(static_cast<size_t>(newCapacity), 0);
  // resize alone keeps the old allocation, so shrinking asks the vector to release the spare
  // memory.
  if (newCapacity < FCapacity) FList.shrink_to_fit();
  FCapacity = newCapacity;
}

void TIntList::Grow() {
  // Growth steps: a capacity of 0 to 8 adds 4 (8 becomes 12), 9 to 64 adds 16 (12 becomes 28), and
  // above 64 adds a quarter (80 becomes 100).
  int32_t delta = 4;
  if (FCapacity > 64)
    delta = FCapacity / 4;
  else if (FCapacity > 8)
    delta = 16;
  // Checked before adding, so the sum cannot overflow int32_t.
  if (FCapacity > std::numeric_limits<int32_t>::max() - delta)
    Error(u"List capacity out of bounds (%d)", FCapacity);
  SetCapacity(FCapacity + delta);
}

int32_t TIntList::Add(int32_t value) {
  // An empty sorted list falls through to a plain append, which is trivially in order; a refused
  // duplicate returns -1 from AddSorted.
  if (FCount > 0 && FSorted) return AddSorted(value, FNoDuplicates);
  if (FCount == FCapacity) Grow();
  FList[static_cast<size_t>(FCount)] = value;
  return FCount++;
}

int32_t TIntList::AddSorted(int32_t value, bool unique) {
  const auto begin = FList.begin();
  // lower_bound gives the first slot not below value, so with [2, 5, 5, 9] and value 5 the index
  // is 1: unique mode returns -1, otherwise the new 5 goes in before the existing ones.
  const auto pos = std::lower_bound(begin, begin + FCount, value);
  const int32_t index = static_cast<int32_t>(pos - begin);
  if (unique && index < FCount && *pos == value) return -1;
  InsertItem(index, value);
  return index;
}

void TIntList::Insert(int32_t index, int32_t value) {
  // A position chosen by the caller could break the order, so a sorted list takes values only
  // through Add.
  if (FSorted) throw EIntListError(u"Operation not allowed on sorted list");
  InsertItem(index, value);
}

void TIntList::InsertItem(int32_t index, int32_t value) {
  // Grow runs before the shift because move_backward writes one slot past the last used one, and
  // that slot must exist in the vector.
  CheckIndex(index, FCount + 1);
  if (FCount == FCapacity) Grow();
  const auto at = FList.begin() + index;
  // Moves the values at index through FCount - 1 up by one, last first, so no value is overwritten
  // before it has moved.
  std::move_backward(at, FList.begin() + FCount, FList.begin() + FCount + 1);
  *at = value;
  ++FCount;
}

void TIntList::Delete(int32_t index) {
  CheckIndex(index, FCount);
  // Shifts the tail down over index; the old last slot keeps a stale copy, and the capacity is
  // unchanged.
  std::move(FList.begin() + index + 1, FList.begin() + FCount, FList.begin() + index);
  --FCount;
}

void TIntList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1, FCount);
  CheckIndex(index2, FCount);
  if (index1 == index2) return;
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  // The callback runs only for a real swap, after the values have moved.
  if (OnExchangeItems) OnExchangeItems(index1, index2);
}

void TIntList::Clear() {
  if (FCount == 0) return;
  FCount = 0;
  // Releases the storage too, so Capacity drops to zero.
  SetCapacity(0);
}

void TIntList::Assign(const TIntList& other) {
  if (this == &other) return;
  FList = other.FList;
  FCount = other.FCount;
  FCapacity = other.FCapacity;
}

int32_t TIntList::GetValue(int32_t index) const {
  CheckIndex(index, FCount);
  return FList[static_cast<size_t>(index)];
}

void TIntList::SetValue(int32_t index, int32_t value) {
  CheckIndex(index, FCount);
  FList[static_cast<size_t>(index)] = value;
}

void TIntList::IncValue(int32_t index, int32_t n) {
  CheckIndex(index, FCount);
  int32_t& v = FList[static_cast<size_t>(index)];
  // Wraps around like 32-bit machine arithmetic.
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(n));
}

void TIntList::DecValue(int32_t index, int32_t n) {
  CheckIndex(index, FCount);
  int32_t& v = FList[static_cast<size_t>(index)];
  // Wraps the same way as IncValue: the minimum int32_t minus 1 gives the maximum.
  v = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(n));
}

int32_t TIntList::IndexOf(int32_t value) const {
  const auto end = FList.begin() + FCount;
  const auto it = std::find(FList.begin(), end, value);
  return it == end ? -1 : static_cast<int32_t>(it - FList.begin());
}

int32_t TIntList::Find(int32_t value) const { return FSorted ? FindSorted(value) : IndexOf(value); }

int32_t TIntList::FindSorted(int32_t value) const {
  const auto begin = FList.begin();
  const auto pos = std::lower_bound(begin, begin + FCount, value);
  // lower_bound yields the lowest of several equal values; a hit needs both a slot below FCount
  // and an equal value in it.
  return pos != begin + FCount && *pos == value ? static_cast<int32_t>(pos - begin) : -1;
}

void TIntList::Sort() {
  if (FCount < 2) return;
  std::sort(FList.begin(), FList.begin() + FCount);
  // std::sort brings equal values together, which RemoveDuplicates needs because it drops only
  // adjacent repeats.
  if (FNoDuplicates) RemoveDuplicates();
}

void TIntList::SortRange(int32_t l, int32_t r) {
  CheckIndex(l, FCount);
  CheckIndex(r, FCount);
  // Both bounds are inclusive, so r + 1 is the end iterator.
  if (l < r) std::sort(FList.begin() + l, FList.begin() + r + 1);
}

void TIntList::RemoveDuplicates() {
  const auto begin = FList.begin();
  // The count shrinks and the capacity stays; the values left past the new count are unspecified.
  FCount = static_cast<int32_t>(std::unique(begin, begin + FCount) - begin);
}

void TIntList::SetSorted(bool value) {
  if (value == FSorted) return;
  // Turning sorting on sorts at once, removing duplicates in no-duplicates mode; turning it off
  // leaves the order as it is.
  if (value) Sort();
  FSorted = value;
}

void TIntList::SetNoDuplicates(bool value) {
  if (value == FNoDuplicates) return;
  // On an unsorted list, duplicates stay until Sort or SetSorted(true) removes them.
  if (value && FSorted && FCount > 1) RemoveDuplicates();
  FNoDuplicates = value;
}

void TIntList::SaveToStream(std::ostream& stream) const {
  std::vector<char> bytes(static_cast<size_t>(FCount) * 4);
  for (int32_t i = 0; i < FCount; ++i) {
    const uint32_t v = static_cast<uint32_t>(FList[static_cast<size_t>(i)]);
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<size_t>(i) * 4 + b] = static_cast<char>(v >> (8 * b));
  }
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TIntList::LoadFromStream(std::istream& stream) {
  const std::streampos start = stream.tellg();
  stream.seekg(0, std::ios::end);
  // Measures from the current position, so data before it is neither counted nor read.
  const std::streamoff size = stream.tellg() - start;
  stream.seekg(start);
  if (!stream || size < 0)
    throw rtl::EFileError(u"Cannot read the integer list: the stream cannot seek");
  // Trailing bytes that do not make a whole value are left unread: 10 bytes give 2 values.
  const int64_t n = size / 4;
  if (n > std::numeric_limits<int32_t>::max())
    Error(u"List capacity out of bounds (%d)", std::numeric_limits<int32_t>::max());
  std::vector<char> bytes(static_cast<size_t>(n) * 4);
  stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (stream.gcount() != static_cast<std::streamsize>(bytes.size()))
    throw rtl::EFileError(u"Cannot read the integer list: the stream ended early");
  std::vector<int32_t> values(static_cast<size_t>(n));
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
    values[i] = static_cast<int32_t>(v);
  }
  // Replaced only once everything is read, so a failed load leaves the list as it was.
  FList = std::move(values);
  // The capacity is set to exactly the number of values read, with no spare slots.
  FCount = FCapacity = static_cast<int32_t>(n);
}

void TIntList::SaveToFile(const rtl::String& fileName) const {
  std::ofstream out(rtl::StringToUtf8(fileName), std::ios::binary | std::ios::trunc);
  if (!out)
    throw rtl::EFileError(u"Cannot create file \"" + fileName + u"\". " +
                          rtl::SystemErrorText(errno));
  SaveToStream(out);
  // close flushes buffered data, so a write error may first appear here.
  out.close();
  if (!out)
    throw rtl::EFileError(u"Cannot write file \"" + fileName + u"\". " +
                          rtl::SystemErrorText(errno));
}

void TIntList::LoadFromFile(const rtl::String& fileName) {
  std::ifstream in(rtl::StringToUtf8(fileName), std::ios::binary);
  if (!in)
    throw rtl::EFileError(u"Cannot open file \"" + fileName + u"\". " +
                          rtl::SystemErrorText(errno));
  try {
    LoadFromStream(in);
  } catch (const rtl::EFileError&) {
    // The reader's message is replaced by one that names the file.
    throw rtl::EFileError(u"Cannot read file \"" + fileName + u"\".");
  }
}
