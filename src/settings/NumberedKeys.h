// The numbers in the numbered keys of a settings list (Columns1, StoredColumns3.Name,
// StoredColumns3.Column12, ...). A count in the file says how far such keys go, but a
// file may claim any count (ColumnsN=2000000000): readers visit only the numbers that
// some key in the list holds, which bounds their work by the size of the file.
//
//   TNumberedKeys numbered(lst);                      // keys ending in a number
//   for (int j : numbered.Numbers(u"Columns", count)) ... lst.GetValue(u"Columns" + j) ...
#pragma once

#include <unordered_map>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TNumberedKeys {
 public:
  // Collects the numbers of every line's name that ends in ASuffix (compared by
  // UnicodeUpper) preceded by a decimal number.
  explicit TNumberedKeys(const rtl::TStringList& lst, rtl::StringView ASuffix = {});

  // Ascending and without repeats: every J in 1..ALast for which some name may read
  // APrefix + J in decimal + the suffix, names compared without regard to case (the
  // list's own lookup decides; a number outside this result has no key in the list).
  std::vector<int> Numbers(rtl::StringView APrefix, int ALast) const;

 private:
  // Upper-cased text before the number -> the numbers, ascending, without repeats.
  std::unordered_map<rtl::String, std::vector<int>> FNumbers;
};
