// Patterns that make data like a real table's: each column's profile and shape
// (TSourceTable, fed row by row) become a Name=Pattern line that reproduces its kind, range,
// NULL share and look, and the tables become a data set (row counts, primary keys, foreign
// keys as %%REF%% relations, column types) or a settings file of stored column sets.
//
// Privacy: no value is copied into a pattern but a value of a column with few distinct
// values that occurs at least TInferOptions::minCount times (into a %%PICK%%). Everything else
// is described: number and date ranges rounded outward (numbers to two significant digits of
// the larger bound, dates to whole months, moments to whole days, times to whole hours),
// lengths, character classes, the punctuation of a shape met at least minCount times, and a
// distribution's mean and deviation.
//
//   TSourceTable t;  t.name = "people";  t.Start({"id", "email"});
//   t.AddRow(values, nulls);  ...
//   TDataSetDescription set = InferDataSet({&t}, TInferOptions{});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/TableSources.h"
#include "generator/ColumnType.h"
#include "infer/ColumnShape.h"
#include "profile/DataProfile.h"
#include "run/DataSetDescription.h"

struct TInferOptions {
  // The fewest times a value must occur to be copied into a pattern.
  uint64_t minCount = 10;
};

// A table read for inference: its schema (from a database, or names alone from a file) and
// the profile and shape of each column.
class TSourceTable {
 public:
  TSourceTableSchema schema;

  // Starts the columns of a file (a database's Schema sets schema first, then Start()).
  void Start(const std::vector<std::string>& AColumns);
  void Start() { Start(schema.columns); }
  void AddRow(const std::vector<std::string_view>& AValues, const std::vector<uint8_t>& ANulls);

  uint64_t Rows() const { return FProfile.Rows(); }
  const TColumnShape& Shape(size_t AColumn) const { return FShapes[AColumn]; }
  // The profile's figures, with as many top values as a categorical column may have.
  TProfileReport Report() const;

 private:
  TDataProfile FProfile;
  std::vector<TColumnShape> FShapes;
};

// What a database says about a column beyond its values.
struct TColumnFacts {
  std::string declaredType;  // empty: a file's column
  bool unique = false;       // the table's whole primary key
};

struct TInferredColumn {
  std::string pattern;              // UTF-8, without the name
  std::optional<TColumnType> type;  // when not text
};

// The most distinct values a column taken as categorical may have.
inline constexpr uint64_t kMaxCategories = 50;

TInferredColumn InferColumn(const TColumnReport& AReport, const TColumnShape& AShape,
                            const TColumnFacts& AFacts, const TInferOptions& AOptions);

// The type a database's declared type name stands for, if any ("bigint", "NUMERIC(10,2)",
// "timestamp without time zone", "uuid", "boolean"); numbers without a scale take AScale.
std::optional<TColumnType> DeclaredColumnType(std::string_view ADeclared, int AScale);

// A data set of the tables (in their order; each table's rows its row count). A foreign key
// to a table of the set becomes %%REF:table.column%% in each of its columns, which the data
// set declares as a foreign key again.
TDataSetDescription InferDataSet(const std::vector<const TSourceTable*>& ATables,
                                 const TInferOptions& AOptions);

// The Name=Pattern lines (UTF-8) of one table alone, as the columns of a single run: a
// foreign key column is described by its own values.
std::vector<std::string> InferColumnLines(const TSourceTable& ATable,
                                          const TInferOptions& AOptions);

// A settings file (qvrn.ini lines, UTF-8) with a stored column set per table, named as the
// table; the first table's columns and row count are also the file's columns and rows.
// Relations are not kept there: a foreign key column is described by its own values.
std::string InferSettingsText(const std::vector<const TSourceTable*>& ATables,
                              const TInferOptions& AOptions);
