// Fuzz target: the data set file reader and the data set check. The input is the file's
// text; no settings file of a columns_from is read, so the input alone decides what is
// read. Whatever it holds: a read without problems gives a dataSet that keeps every bound the
// file format sets, each problem says what is wrong, the check and the relations of every
// table end, and the order holds each table once, after its parent and the tables it
// refers to when the check finds no cycle. A small data set that reads and checks cleanly is
// then made: every row of every table comes out the same made in order and made again in
// reverse order (as references and parents make rows again, on any thread).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "dataset/DataSetCheck.h"
#include "dataset/DataSetFile.h"
#include "dataset/DataSetRows.h"
#include "generator/RowProgram.h"
#include "generator/RowValueGenerator.h"
#include "rtl/Strings.h"
#include "run/RowSource.h"

namespace {

bool NamesAColumn(const TTableDescription& ATable, const rtl::String& AName) {
  for (int i = 0; i < ATable.columns.Count(); ++i) {
    const rtl::String& line = ATable.columns[i];
    if (rtl::StringView(line).substr(0, line.find(u'=')) == AName) return true;
  }
  return false;
}

void CheckReadDescription(const TDataSetDescription& ADataSet) {
  for (const TTableDescription& t : ADataSet.tables) {
    QUORVANE_FUZZ_CHECK(
        !t.name.empty() && t.name.find_first_of(u"/\\") == rtl::String::npos && t.name[0] != u'.',
        "a table name no file can take was read without a problem");
    // No columns: a columns_from, whose set is not read here (nor its key and types held
    // against it).
    if (t.columns.Count() == 0) continue;
    for (int i = 0; i < t.columns.Count(); ++i)
      QUORVANE_FUZZ_CHECK(t.columns[i].find(u'=') != rtl::String::npos,
                          "a column line without '=' was read");
    QUORVANE_FUZZ_CHECK(t.rows >= 0, "a negative row count was read");
    if (t.PerParent())
      QUORVANE_FUZZ_CHECK(0 <= t.perParent.min && t.perParent.min <= t.perParent.max &&
                              t.perParent.max <= kMaxRowsPerParent,
                          "per_parent out of its bounds was read");
    for (const rtl::String& k : t.key)
      QUORVANE_FUZZ_CHECK(NamesAColumn(t, k), "a key naming no column was read");
    for (const auto& [column, type] : t.types)
      QUORVANE_FUZZ_CHECK(NamesAColumn(t, column), "a type naming no column was read");
  }
}

// Small enough to make whole on every input.
bool SmallDataSet(const TDataSetDescription& ADataSet) {
  if (ADataSet.tables.size() > 6 || ADataSet.rotates.Count() > 0) return false;
  for (const TTableDescription& t : ADataSet.tables)
    if ((!t.PerParent() && t.rows > 60) || (t.PerParent() && t.perParent.max > 3)) return false;
  return true;
}

std::vector<std::vector<rtl::String>> RowsOf(const TRowSource& ASource, int64_t ARows,
                                             bool AReversed) {
  std::vector<std::vector<rtl::String>> rows(static_cast<size_t>(ARows));
  auto cursor = ASource.NewCursor();
  cursor->Start(AReversed ? ARows : 1);
  for (int64_t k = 0; k < ARows; ++k) {
    const int64_t row = AReversed ? ARows - k : k + 1;
    const TRowState& made = cursor->Make(row);
    std::vector<rtl::String>& values = rows[static_cast<size_t>(row - 1)];
    for (size_t c = 0; c < made.Values().size(); ++c)
      values.push_back(made.Nulls()[c] ? rtl::String(u"\u0000NULL")
                                       : rtl::String(made.Values()[c]));
  }
  return rows;
}

void MakeDataSet(const TDataSetDescription& ADataSet) {
  TRowValueGenerator generator;
  TDataSetRows rows;
  try {
    generator.SetMacroTagLines(ADataSet.macroTagLines);
    rows.Prepare(ADataSet, generator, 5);
  } catch (const rtl::Exception&) {
    return;  // refused or unreadable (a list file): said, not made
  }
  for (int i : rows.Order()) {
    const TDataSetTable& t = rows.Table(i);
    QUORVANE_FUZZ_CHECK(t.rows <= 60 * 27, "more rows than the file allows");
    const auto source = rows.RowsOf(i);
    try {
      const auto forward = RowsOf(*source, t.rows, false);
      if (source->InAnyOrder())
        QUORVANE_FUZZ_CHECK(RowsOf(*source, t.rows, true) == forward,
                            "a row made again differs from the row made in order");
    } catch (const rtl::Exception&) {
      // A tag refused while rows are made (a %%PICK%% formed by drawn text): said, not made.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  const bool read = ReadDataSetText(text, u"fuzz/set.toml", dataSet, problems, false);
  QUORVANE_FUZZ_CHECK(read == problems.empty(), "the result disagrees with the problems");
  for (const TDataSetProblem& p : problems) {
    QUORVANE_FUZZ_CHECK(!p.message.empty(), "a problem without a message");
    QUORVANE_FUZZ_CHECK(p.file == u"fuzz/set.toml" && p.line >= 0, "a problem in no place");
  }
  if (read) CheckReadDescription(dataSet);

  const std::vector<TDataSetProblem> found = CheckDataSet(dataSet);
  bool cycle = false;
  for (const TDataSetProblem& p : found) {
    QUORVANE_FUZZ_CHECK(!p.message.empty(), "a check problem without a message");
    cycle = cycle || p.message.find(u"(through parent and %%REF%%)") != rtl::String::npos;
  }

  const size_t n = dataSet.tables.size();
  const std::vector<size_t> order = DataSetOrder(dataSet);
  std::vector<size_t> position(n, n);
  QUORVANE_FUZZ_CHECK(order.size() == n, "the order does not hold every table");
  for (size_t i = 0; i < order.size(); ++i) {
    QUORVANE_FUZZ_CHECK(order[i] < n && position[order[i]] == n, "a table ordered twice");
    position[order[i]] = i;
  }
  for (size_t t = 0; t < n; ++t)
    for (const TTableRelation& r : TableRelations(dataSet, t)) {
      QUORVANE_FUZZ_CHECK(r.holderColumn >= 0 && r.holderColumn < dataSet.tables[t].columns.Count(),
                          "a relation held by no column");
      QUORVANE_FUZZ_CHECK(r.tableIndex == kNoTable || r.tableIndex < n,
                          "a relation past the tables");
      if (!cycle && r.tableIndex != kNoTable &&
          (r.kind == TRelationKind::Ref || dataSet.tables[t].PerParent()))
        QUORVANE_FUZZ_CHECK(position[r.tableIndex] < position[t],
                            "a table ordered before a table it needs");
    }
  if (read && found.empty() && SmallDataSet(dataSet)) MakeDataSet(dataSet);
  return 0;
}
