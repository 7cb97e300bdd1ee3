// The relation tags of a data set's tables: %%REF:Table.Column%% (that column of a random
// row of another table) and %%PARENT:Column%% (that column of the row's parent row). The
// generator knows only their form: while columns are compiled a TRelationNames of the table
// says which relation a tag's parameters name, and while rows are made the calling thread's
// TRelationValues (set with TRelationScope around each row) gives their values. Outside a
// data set there is neither, and a column that holds such a tag is refused.
//
//   TRowProgramOptions o;  o.relations = &namesOfThisTable;   // compiling
//   TRelationScope scope(cursorOfThisTable);                   // around each row
#pragma once

#include "generator/ValueTagSteps.h"
#include "rtl/Strings.h"

// Which relations a table's tags name.
class TRelationNames {
 public:
  virtual ~TRelationNames() = default;
  // The number of the relation that a tag of AKind (Ref or Parent) with parameters AParams
  // names, or -1 with AProblem saying why none (a missing table or column, ...).
  virtual int Resolve(TValueTagKind AKind, rtl::StringView AParams,
                      rtl::String& AProblem) const = 0;
};

// The values of the relations for the row being made.
class TRelationValues {
 public:
  virtual ~TRelationValues() = default;
  // The names this row's relations are numbered by.
  virtual const TRelationNames& Names() const = 0;
  // Appends the value of relation AId for the row being made, or sets ANull when that
  // value is a NULL.
  virtual void Append(int AId, rtl::String& AOut, bool& ANull) = 0;
};

// The relation values of the calling thread's row, or null outside a data set's row.
TRelationValues* CurrentRelationValues();

// Makes AValues the calling thread's relation values while it lives (nested scopes restore
// the outer one).
class TRelationScope {
 public:
  explicit TRelationScope(TRelationValues& AValues);
  ~TRelationScope();
  TRelationScope(const TRelationScope&) = delete;
  TRelationScope& operator=(const TRelationScope&) = delete;

 private:
  TRelationValues* FOuter;
};

// What a relation tag says where no data set gives its tables.
inline constexpr char16_t kRelationOutsideDataSet[] =
    u"refers to another table: it works only in a table of a data set";
