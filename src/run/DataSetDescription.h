// TDataSetDescription: a data set as its file describes it: several tables made in one run, each
// of columns written as Name=Pattern lines, with the macro tags, rotate lists and seed they
// share. A table has a row count of its own, or is made per parent: each row of its parent
// table gets a number of rows of it. Columns refer to other tables with %%REF:table.column%%
// (that column of a random row of the table) and %%PARENT:column%% (that column of the
// parent row).
//
//   TDataSetDescription dataSet;                         // usually read by ReadDataSetFile
//   dataSet.tables.push_back(TTableDescription{...});
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "generator/ColumnType.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

// How many rows of a per-parent table each parent row gets: a whole number drawn uniformly
// from min..max (min == max: always that many), or, with a mean, from the Poisson
// distribution of that mean kept within min..max (a count outside is drawn again).
struct TChildCount {
  int64_t min = 1;
  int64_t max = 1;
  double mean = 0;  // > 0: Poisson (min <= mean <= max)
};

// The largest mean of a Poisson count of rows per parent.
inline constexpr double kMaxPerParentMean = 500;

struct TTableDescription {
  rtl::String name;
  rtl::TStringList columns;      // Name=Pattern lines, in the order of the table's columns
  int64_t rows = 0;              // a table of its own: its row count
  rtl::String parent;            // per parent: the parent table (empty: a table of its own)
  TChildCount perParent;         // per parent: the rows each parent row gets
  std::vector<rtl::String> key;  // the primary key's columns (none: no primary key)
  // Types given by the file, by column name; the other columns take the inferred type.
  std::vector<std::pair<rtl::String, TColumnType>> types;
  // Columns whose values are all different, as if their patterns held %%UNIQUE%%.
  std::vector<rtl::String> unique;
  int line = 0;  // where the table starts in its file (1-based); 0: not read from a file

  bool PerParent() const { return !parent.empty(); }
};

struct TDataSetDescription {
  rtl::String file;                       // the file it was read from (empty: built in code)
  std::vector<TTableDescription> tables;  // in the file's order
  rtl::TStringList macroTagLines;         // TagName=Pattern lines shared by every table
  rtl::TStringList rotates;               // TagName=FilePath lines shared by every table
  bool rotateAsPatterns = false;
  std::optional<uint64_t> seed;
};

// The table %%REF:AParameters%% names among ACount tables whose names ANameOf(i) gives: the
// longest name that AParameters starts with, followed by a dot (table "a.b" of schema "a"
// before table "a"); -1 when none. The column's name follows that dot.
template <class TNameOf>
int RefTableIndex(rtl::StringView AParameters, int ACount, const TNameOf& ANameOf) {
  int found = -1;
  size_t foundSize = 0;
  for (int i = 0; i < ACount; ++i) {
    const rtl::String& name = ANameOf(i);
    if (AParameters.size() > name.size() && AParameters[name.size()] == u'.' &&
        AParameters.substr(0, name.size()) == name && (found < 0 || name.size() > foundSize)) {
      found = i;
      foundSize = name.size();
    }
  }
  return found;
}

// One thing wrong with a data set, where it was found: the file and line when known, the
// table and column when the problem belongs to one.
struct TDataSetProblem {
  rtl::String file;
  int line = 0;
  rtl::String table;
  rtl::String column;
  rtl::String message;
};
