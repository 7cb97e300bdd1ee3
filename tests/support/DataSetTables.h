// A table of a data set described in a line, for the tests that build data sets in code.
#pragma once

#include <cstdint>
#include <vector>

#include "run/DataSetDescription.h"

namespace test_support {

inline TTableDescription Table(const char16_t* name, std::vector<rtl::String> columns,
                               int64_t rows = 0, const char16_t* parent = u"",
                               TChildCount perParent = {}) {
  TTableDescription t;
  t.name = name;
  for (const rtl::String& c : columns) t.columns.Add(c);
  t.rows = rows;
  t.parent = parent;
  t.perParent = perParent;
  return t;
}

}  // namespace test_support
