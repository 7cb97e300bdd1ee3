// A table of a data set described in a line, for the tests that build data sets in code, and
// the rows of the CSV files they make.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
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

// The rows of CSV bytes without their header line, values unquoted (none may hold a comma).
inline std::vector<std::vector<std::string>> CsvRows(const std::string& bytes) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(bytes);
  std::string line;
  for (bool header = true; std::getline(in, line); header = false) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) continue;
    std::vector<std::string> values;
    std::string v;
    std::istringstream fields(line);
    while (std::getline(fields, v, ',')) {
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      values.push_back(v);
    }
    rows.push_back(values);
  }
  return rows;
}

}  // namespace test_support
