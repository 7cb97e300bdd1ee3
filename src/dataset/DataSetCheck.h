// The checks of a data set as a whole, once its file has been read: what its tables say
// about each other (parents, %%REF:table.column%%, %%PARENT:column%%), cycles among them,
// and each column pattern's own warnings from the pattern check. Also the order tables are
// made in, and the relations of one table as the engine follows them.
//
//   std::vector<TDataSetProblem> problems = CheckDataSet(dataSet);
//   for (size_t t : DataSetOrder(dataSet)) make(dataSet.tables[t]);   // parents and targets first
#pragma once

#include <cstddef>
#include <vector>

#include "rtl/Strings.h"
#include "run/DataSetDescription.h"

enum class TRelationKind {
  Ref,     // %%REF:table.column%%: that column of a random row of the table
  Parent,  // %%PARENT:column%%: that column of the parent row
};

inline constexpr size_t kNoTable = static_cast<size_t>(-1);

// One %%REF%% or %%PARENT%% tag in a column's pattern.
struct TTableRelation {
  TRelationKind kind = TRelationKind::Ref;
  rtl::String tag;         // the tag as the pattern writes it: "%%REF:customers.id%%"
  int holderColumn = 0;    // the column whose pattern holds it (an index of the table's columns)
  rtl::String holderName;  // that column's name
  rtl::String table;       // the table it names (for a parent: the table's parent)
  rtl::String column;      // the column it names in that table (empty: none given)
  size_t tableIndex = kNoTable;  // that table in ADataSet.tables (the first of that name)
  int columnIndex = -1;          // that column in that table; -1 when the table has none
};

// The %%REF%% and %%PARENT%% tags of each column of ADataSet.tables[ATable], in the order of the
// columns and, within one, of the pattern, read from the pattern as the generator reads it:
// with the macro tags expanded (a pattern too long to expand is read as it stands), tag
// names in any ASCII case. Names are looked up exactly as written. %%REF:a.b.c%% names the
// longest table name followed by a dot (a table name has at most two parts, schema.table),
// else the text before its last dot.
std::vector<TTableRelation> TableRelations(const TDataSetDescription& ADataSet, size_t ATable);

// Every problem of the tables' relations, their cycles and their patterns, with the table
// (its line in the file) and column it belongs to.
std::vector<TDataSetProblem> CheckDataSet(const TDataSetDescription& ADataSet);

// The tables' indexes in an order where each table comes after its parent and the tables it
// refers to, otherwise in the file's order. The tables on a cycle, and those that need one,
// come last, in the file's order (CheckDataSet reports the cycle).
std::vector<size_t> DataSetOrder(const TDataSetDescription& ADataSet);
