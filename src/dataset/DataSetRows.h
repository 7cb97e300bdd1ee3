// TDataSetRows: the tables of a data set compiled into row programs that refer to each
// other, and the row sources that make their rows. Every row of a table is made from a
// stream of its own (the seed, the table's name and the row number), so any row can be made
// again anywhere and always comes out the same: a %%REF%% draws a row number of its table and
// makes that row (the row is never stored), a per-parent row makes its parent row first. The
// rows of a per-parent table follow their parents in order: the rows of parent 1, then those
// of parent 2, ...; how many each parent gets is drawn from a stream of its own too, so the
// table's row count is known before a row is made.
//
//   TDataSetRows rows;
//   rows.Prepare(dataSet, generator, seed);      // raises EDataSetError naming table and column
//   rows.Table(i).rows;                       // the row count of table i
//   run with rows.Table(i).program and rows.RowsOf(i)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dataset/DataSetCheck.h"
#include "generator/ValueTagSteps.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "run/DataSetDescription.h"

class TRowProgram;
class TRowSource;
class TRowValueGenerator;

// A data set that cannot be made as described, before anything is written.
class EDataSetError : public rtl::Exception {
 public:
  EDataSetError(const rtl::String& AMessage, rtl::String ATable, rtl::String AColumn = {})
      : rtl::Exception(AMessage), FTable(std::move(ATable)), FColumn(std::move(AColumn)) {}
  const rtl::String& Table() const { return FTable; }
  const rtl::String& Column() const { return FColumn; }

 private:
  rtl::String FTable, FColumn;
};

// A per-parent table's index keeps the first row of every k-th parent: k is 64, or more for
// a parent table so large that the index would pass this many entries (8 MB). Finding the
// parent of any row takes at most k counts drawn again.
constexpr int64_t kParentsPerIndexEntry = 64;
constexpr int64_t kMaxIndexEntries = int64_t{1} << 20;
// The most rows a parent table may have: its rows' counts are all drawn before the first
// row is written (about 100 seconds for this many: 20,000,000 take 0.2 s).
constexpr int64_t kMaxParentRows = 10'000'000'000;

// A value a table's tag refers to: a column of another table's random row, or of the parent.
struct TRelation {
  TRelationKind kind = TRelationKind::Ref;
  int table = -1;  // the table the value comes from
  int column = -1;
};

struct TDataSetTable {
  TTableDescription description;
  std::shared_ptr<const TRowProgram> program;
  int parent = -1;         // the parent table's index, or -1
  int64_t rows = 0;        // the table's row count
  uint64_t rowSeed = 0;    // row r's draws come from stream (rowSeed, r)
  uint64_t countSeed = 0;  // parent p's count of rows from stream (countSeed, p)
  int64_t parentsPerEntry = kParentsPerIndexEntry;
  std::vector<int64_t> firstRows;  // per parent: rows before parent k*parentsPerEntry+1
  std::vector<TRelation> uses;     // the relations its tags use (each once)
  // A table other tables refer to (as parent or by reference) makes each column from a
  // stream of its own, so the rows it makes for them hold only the columns they read
  // (relationColumns, with what those columns copy).
  bool byColumn = false;
  std::vector<uint8_t> relationColumns;
};

class TDataSetRows {
 public:
  TDataSetRows();
  ~TDataSetRows();
  TDataSetRows(const TDataSetRows&) = delete;
  TDataSetRows& operator=(const TDataSetRows&) = delete;

  // Compiles every table of ADataSet with the generator's macro tags and rotate lists (loaded
  // by the caller) and counts the rows of the per-parent tables. Raises EDataSetError for a
  // relation that cannot be honoured (a missing table or column, a cycle, a parent without
  // rows to refer to, a referred table whose rows depend on the rows before them), and the
  // generator's errors for a column (EBadTagParameters, EMacroExpansionTooLong), naming it.
  void Prepare(const TDataSetDescription& ADataSet, const TRowValueGenerator& AGenerator,
               uint64_t ASeed);

  int TableCount() const { return static_cast<int>(FTables.size()); }
  const TDataSetTable& Table(int i) const { return *FTables[static_cast<size_t>(i)]; }
  // The table of that name, or -1.
  int FindTable(rtl::StringView AName) const;
  // The tables in an order where each comes after its parent and the tables it refers to.
  const std::vector<int>& Order() const { return FOrder; }
  // Makes the rows of table i, each from its own stream; any number of threads take cursors.
  std::shared_ptr<const TRowSource> RowsOf(int i) const;

  // The rows table i's parent row APrent gets (a per-parent table), drawn again each call.
  int64_t ChildCount(int i, int64_t AParent) const;
  // The parent row of row ARow of per-parent table i, and the first row of that parent's.
  void FindParent(int i, int64_t ARow, int64_t& AParent, int64_t& AFirstRow) const;

 private:
  class TTableNames;
  class TCursor;
  class TSource;

  // The tables after those they need (FOrder); raises EDataSetError for a cycle.
  void OrderTables();
  void CountRows(int i);

  std::vector<std::unique_ptr<TDataSetTable>> FTables;
  std::vector<std::unique_ptr<TTableNames>> FNames;
  std::vector<int> FOrder;
};
