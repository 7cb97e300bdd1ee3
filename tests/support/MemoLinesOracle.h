// The memo block reader that visits every number from 1 to the block's count, as it was
// before the numbers were taken from the keys: slow for a huge count, plainly right for a
// small one, so the tests and the settings fuzz target hold LoadMemoLines to it.
//
//   rtl::TStringList expected, actual;
//   test_support::LoadMemoLinesEveryNumber(lst, expected, u"Columns");
//   LoadMemoLines(lst, actual, u"Columns");             // must give the same lines
#pragma once

#include "containers/VHashedStringList.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"

namespace test_support {

inline void LoadMemoLinesEveryNumber(const TVHashedStringList& lst, rtl::TStringList& memo,
                                     const rtl::String& prefix) {
  const int k = rtl::StrToIntDef(lst.GetValue(prefix + u"N"), -1);
  rtl::TStringList lines;
  int pos = -1;
  for (int j = 1; j <= k; ++j) {
    const rtl::String key = prefix + rtl::IntToStr(j);
    int found;
    if (pos >= 0 && pos < lst.Count() - 1 && rtl::SameText(lst.Names(pos + 1), key))
      found = pos + 1;
    else
      found = lst.IndexOfName(key);
    pos = found;
    if (found >= 0 && !lst.ValueFromIndex(found).empty()) lines.Add(lst.ValueFromIndex(found));
  }
  memo.Assign(lines);
}

}  // namespace test_support
