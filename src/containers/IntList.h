// TIntList: a growable array of 32-bit integers (column widths in pixels), with optional
// sorted and duplicate-free modes and a raw little-endian stream form.
//
//   TIntList widths;
//   widths.Add(120);
//   widths.SetValue(0, 80);   // out-of-range indexes raise EIntListError
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "rtl/SysUtils.h"

class EIntListError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TIntList {
 public:
  using TExchangeItemsEvent = std::function<void(int32_t index1, int32_t index2)>;

  TIntList() = default;
  TIntList(const TIntList& other) { Assign(other); }
  TIntList& operator=(const TIntList& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  // Raises "List capacity out of bounds (%d)" below Count; new places are zero.
  void SetCapacity(int32_t newCapacity);

  // Appends (or, on a non-empty sorted list, places in order) and returns the index;
  // -1 when a sorted duplicate-free list already holds the value.
  int32_t Add(int32_t value);
  int32_t AddSorted(int32_t value, bool unique);
  void Insert(int32_t index, int32_t value);
  void InsertItem(int32_t index, int32_t value);
  void Delete(int32_t index);
  void Exchange(int32_t index1, int32_t index2);
  // Empties the list and releases its storage (an empty list keeps its capacity).
  void Clear();
  void Assign(const TIntList& other);

  // Out-of-range indexes raise "List index out of bounds (%d)".
  int32_t GetValue(int32_t index) const;
  void SetValue(int32_t index, int32_t value);
  int32_t operator[](int32_t index) const { return GetValue(index); }
  void IncValue(int32_t index, int32_t n);
  void DecValue(int32_t index, int32_t n);

  int32_t IndexOf(int32_t value) const;
  int32_t Find(int32_t value) const;
  // The lowest index holding `value` in a sorted list, or -1.
  int32_t FindSorted(int32_t value) const;

  void Sort();
  void SortRange(int32_t l, int32_t r);
  void RemoveDuplicates();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool NoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool value);

  // The values as 4-byte little-endian integers, nothing else.
  void SaveToStream(std::ostream& stream) const;
  // Reads every whole 4-byte value from the current position to the end.
  void LoadFromStream(std::istream& stream);
  // Raise rtl::EFileError naming the file when it cannot be opened, read or written.
  void SaveToFile(const rtl::String& fileName) const;
  void LoadFromFile(const rtl::String& fileName);

  // Called after Exchange has swapped two values.
  TExchangeItemsEvent OnExchangeItems;

 private:
  void Grow();
  void CheckIndex(int32_t index, int32_t count) const;
  [[noreturn]] static void Error(const char16_t* message, int32_t number);

  std::vector<int32_t> FList;  // its size is the capacity
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  bool FSorted = false;
  bool FNoDuplicates = false;
};
