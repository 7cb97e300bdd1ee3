/*
 * Checks a data set's tables against each other and orders them for making. For each table,
 * Relations reads the %%REF%% and %%PARENT%% tags from every column pattern, after expanding macro
 * tags. A TNameIndex built once resolves the names in those tags to table and column indexes.
 * CheckDataSet turns unresolved names into problems. It then builds each table's needs and runs
 * Order, a topological sort over a min-heap. Cycles walks the tables Order left unplaced, and the
 * pattern check's own warnings come last. DataSetOrder and TableRelations reuse the same Relations
 * pass but collect no problems.
 */
#include "dataset/DataSetCheck.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "generator/MacroTags.h"
#include "generator/PatternCheck.h"
#include "rtl/AsciiText.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

String Quoted(StringView AText) { return u"\"" + String(AText) + u"\""; }

// The text before the first '='. With no '=', find gives npos and substr keeps the whole line.
StringView ColumnName(const String& ALine) { return StringView(ALine).substr(0, ALine.find(u'=')); }

// The text after the first '=', for example "%%REF:a.b%%" from "id=%%REF:a.b%%"; empty when the
// line has no '='.
StringView ColumnPattern(const String& ALine) {
  const size_t eq = ALine.find(u'=');
  return eq == String::npos ? StringView() : StringView(ALine).substr(eq + 1);
}

// The tables of a data set and their columns by name as written (the first of a name), so
// that a data set of many tables is checked in time linear in its size.
class TNameIndex {
 public:
  // emplace keeps the first entry of a repeated table or column name, so lookups return the first
  // one. FColumns has one map per table, at the table's own index.
  explicit TNameIndex(const TDataSetDescription& ADataSet)
      : FDataSet(ADataSet), FColumns(ADataSet.tables.size()) {
    for (size_t t = 0; t < ADataSet.tables.size(); ++t) {
      FTables.emplace(ADataSet.tables[t].name, t);
      const rtl::TStringList& columns = ADataSet.tables[t].columns;
      for (int c = 0; c < columns.Count(); ++c)
        FColumns[t].emplace(String(ColumnName(columns[c])), c);
    }
  }
  // An exact, case-sensitive lookup; kNoTable when no table has that name.
  size_t Table(StringView AName) const {
    const auto found = FTables.find(String(AName));
    return found == FTables.end() ? kNoTable : found->second;
  }
  const String& TableName(size_t ATable) const { return FDataSet.tables[ATable].name; }
  // The table a %%REF%% tag's parameters name (RefTableIndex), or kNoTable.
  size_t RefTable(StringView AParameters) const {
    const std::vector<TTableDescription>& tables = FDataSet.tables;
    const int t = RefTableIndex(AParameters, static_cast<int>(tables.size()),
                                [&](int i) -> const String& { return tables[size_t(i)].name; });
    // RefTableIndex reports no match as a negative index, which becomes kNoTable here.
    return t < 0 ? kNoTable : static_cast<size_t>(t);
  }
  // ATable must be a valid table index, because FColumns[ATable] is not range-checked. Returns -1
  // when the table has no column of that name.
  int Column(size_t ATable, StringView AName) const {
    const auto found = FColumns[ATable].find(String(AName));
    return found == FColumns[ATable].end() ? -1 : found->second;
  }

 private:
  // Held by reference, so the data set must outlive the index.
  const TDataSetDescription& FDataSet;
  std::unordered_map<String, size_t> FTables;
  std::vector<std::unordered_map<String, int>> FColumns;
};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameChar(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

// The kind of a relation tag's name (REF, PARENT in any ASCII case); false for other names.
bool RelationKind(StringView AName, TRelationKind& AKind) {
  if (rtl::SameAsciiText(AName, u"REF")) {
    AKind = TRelationKind::Ref;
    return true;
  }
  if (rtl::SameAsciiText(AName, u"PARENT")) {
    AKind = TRelationKind::Parent;
    return true;
  }
  return false;
}

// Calls AFound(kind, tag, parameters) for each %%REF...%% and %%PARENT...%% tag of AText,
// stepping over the other tags whole (as the generator reads them: %%Name%%, %%Name:...%%
// and %%=Column%%), so the closing %% of one tag never opens the next.
template <class TFound>
void ForEachRelationTag(StringView AText, TFound&& AFound) {
  constexpr size_t npos = StringView::npos;
  size_t i = 0;
  // Each pass starts at the next "%%" at or after i; the scan ends when none is left.
  while ((i = AText.find(u"%%", i)) != npos) {
    const size_t j = i + 2;
    // "%%=Column%%" is skipped up to its closing "%%". If that tag is unclosed, nothing after it
    // can be a tag, so the scan ends.
    if (j < AText.size() && AText[j] == u'=') {
      const size_t close = AText.find(u"%%", j + 1);
      if (close == npos) return;
      i = close + 2;
      continue;
    }
    size_t k = j;
    while (k < AText.size() && IsNameChar(AText[k])) ++k;
    // No name, or a name that starts with a digit or '_': move on by one character. For
    // "%%%%REF:a.b%%" this finds the tag at index 2 after two such steps.
    if (k == j || !IsAsciiLetter(AText[j])) {
      ++i;
      continue;
    }
    size_t end;
    StringView parameters;
    if (AText.substr(k, 2) == u"%%") {
      // A tag without parameters: no relation tag for the generator, which leaves it as
      // text (the pattern check says so).
      i = k + 2;
      continue;
    } else if (k < AText.size() && AText[k] == u':') {
      const size_t close = AText.find(u"%%", k + 1);
      // No closing "%%": scan on from the end of the name instead of dropping the rest of the
      // text.
      if (close == npos) {
        i = k;
        continue;
      }
      parameters = AText.substr(k + 1, close - k - 1);
      end = close + 2;
    } else {
      // A name followed by something other than "%%" or ':' is no tag; scan on from after the
      // opening "%%".
      i = j;
      continue;
    }
    TRelationKind kind;
    // Tags with other names are skipped whole as well, through i = end.
    if (RelationKind(AText.substr(j, k - j), kind))
      AFound(kind, AText.substr(i, end - i), parameters);
    i = end;
  }
}

// The table and column %%REF:AParameters%% names: the longest table name followed by a dot,
// else (a missing table, for the message) the text before the last dot.
void ResolveRef(const TNameIndex& AIndex, StringView AParameters, TTableRelation& ARelation) {
  // A found table's name length gives the split. With a table "sales.orders", "sales.orders.id"
  // gives dot = 12, so the table is "sales.orders" and the column is "id".
  if (const size_t t = AIndex.RefTable(AParameters); t != kNoTable) {
    const size_t dot = AIndex.TableName(t).size();
    ARelation.table = String(AParameters.substr(0, dot));
    ARelation.column = String(AParameters.substr(dot + 1));
    return;
  }
  // Fallback for an unknown table: "x.y.z" gives table "x.y" and column "z". Without a dot the
  // whole text is the table and the column stays empty, which CheckDataSet reports as a malformed
  // %%REF%%.
  if (const size_t dot = AParameters.rfind(u'.'); dot != StringView::npos) {
    ARelation.table = String(AParameters.substr(0, dot));
    ARelation.column = String(AParameters.substr(dot + 1));
  } else {
    ARelation.table = String(AParameters);
  }
}

// A column whose pattern grew past the value cap when its macro tags were expanded.
struct TExpansionFailure {
  int column;
  String message;
};

// The relations of one table, in column order. AFailures may be null; expansion failures are then
// dropped without notice.
std::vector<TTableRelation> Relations(const TDataSetDescription& ADataSet, size_t ATable,
                                      const TMacroTags& AMacros, const TNameIndex& AIndex,
                                      std::vector<TExpansionFailure>* AFailures) {
  const TTableDescription& table = ADataSet.tables[ATable];
  std::vector<TTableRelation> relations;
  String pattern;
  for (int c = 0; c < table.columns.Count(); ++c) {
    const String& line = table.columns[c];
    // pattern is reused from column to column and refilled here from the column's own line.
    pattern = ColumnPattern(line);
    if (!AMacros.Empty()) {
      try {
        AMacros.Expand(pattern, true);
      } catch (const EMacroExpansionTooLong& e) {
        if (AFailures) AFailures->push_back({c, e.Message()});
        // After a too-long expansion, the pattern is read as written, so its relation tags are
        // still found.
        pattern = ColumnPattern(line);
      }
    }
    ForEachRelationTag(pattern, [&](TRelationKind AKind, StringView ATag, StringView AParameters) {
      TTableRelation r;
      r.kind = AKind;
      r.tag = String(ATag);
      r.holderColumn = c;
      r.holderName = String(ColumnName(line));
      if (AKind == TRelationKind::Ref) {
        ResolveRef(AIndex, AParameters, r);
      } else {
        // A %%PARENT%% tag always points at the holder table's parent. Its whole parameter text is
        // the column name.
        r.table = table.parent;
        r.column = String(AParameters);
      }
      // An empty table name is never looked up. columnIndex stays -1 unless the table is found and
      // a column is given.
      r.tableIndex = r.table.empty() ? kNoTable : AIndex.Table(r.table);
      if (r.tableIndex != kNoTable && !r.column.empty())
        r.columnIndex = AIndex.Column(r.tableIndex, r.column);
      relations.push_back(std::move(r));
    });
  }
  return relations;
}

// For each table, the tables it needs made before it: its parent and the tables it refers
// to (those that exist; a table may appear more than once).
using TDependencies = std::vector<std::vector<size_t>>;

// A parent counts only for a per-parent table. A %%REF%% to the table itself, or a parent naming
// itself, puts t in its own needs, so the table can never be placed.
TDependencies Dependencies(const TDataSetDescription& ADataSet, const TNameIndex& AIndex,
                           const std::vector<std::vector<TTableRelation>>& ARelations) {
  TDependencies needs(ADataSet.tables.size());
  for (size_t t = 0; t < ADataSet.tables.size(); ++t) {
    const TTableDescription& table = ADataSet.tables[t];
    if (table.PerParent())
      if (const size_t parent = AIndex.Table(table.parent); parent != kNoTable)
        needs[t].push_back(parent);
    // Refs to a missing table add nothing, so a broken name never blocks the order.
    for (const TTableRelation& r : ARelations[t])
      if (r.kind == TRelationKind::Ref && r.tableIndex != kNoTable)
        needs[t].push_back(r.tableIndex);
  }
  return needs;
}

// The order (each table after those it needs, the lowest index first among those ready) and
// which tables it placed; the unplaced ones follow in index order.
std::vector<size_t> Order(const TDependencies& ANeeds, std::vector<bool>& APlaced) {
  // A repeated need is counted once in waiting and once in neededBy, so the decrements still
  // balance.
  const size_t n = ANeeds.size();
  std::vector<size_t> waiting(n);
  std::vector<std::vector<size_t>> neededBy(n);
  for (size_t t = 0; t < n; ++t) {
    waiting[t] = ANeeds[t].size();
    for (size_t d : ANeeds[t]) neededBy[d].push_back(t);
  }
  // A min-heap, so among ready tables the lowest index goes first. Example: needs {1}, {}, {} give
  // the order 1, 0, 2.
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
  for (size_t t = 0; t < n; ++t)
    if (waiting[t] == 0) ready.push(t);
  std::vector<size_t> order;
  order.reserve(n);
  APlaced.assign(n, false);
  while (!ready.empty()) {
    const size_t t = ready.top();
    ready.pop();
    order.push_back(t);
    APlaced[t] = true;
    for (size_t x : neededBy[t])
      if (--waiting[x] == 0) ready.push(x);
  }
  // The tables left unplaced sit on a cycle or need one; they keep their index order at the end.
  for (size_t t = 0; t < n; ++t)
    if (!APlaced[t]) order.push_back(t);
  return order;
}

// The cycles among the tables Order could not place, each once: every such table needs
// another such table, so following those needs from one of them ends on a cycle.
std::vector<std::vector<size_t>> Cycles(const TDependencies& ANeeds,
                                        const std::vector<bool>& APlaced) {
  enum : char { kUnseen, kOnWalk, kDone };
  std::vector<char> state(ANeeds.size(), kUnseen);
  std::vector<std::vector<size_t>> cycles;
  std::vector<size_t> walk;
  for (size_t start = 0; start < ANeeds.size(); ++start) {
    // Placed tables and tables already walked are skipped, so each cycle is found from only one
    // start.
    if (APlaced[start] || state[start] != kUnseen) continue;
    walk.clear();
    size_t t = start;
    while (state[t] == kUnseen) {
      state[t] = kOnWalk;
      walk.push_back(t);
      size_t next = t;
      // The walk follows the first unplaced need of each table.
      for (size_t d : ANeeds[t])
        if (!APlaced[d]) {
          next = d;
          break;
        }
      t = next;
    }
    // A walk that ends on a table of this same walk has closed a cycle, which runs from that
    // table's first place in walk. A walk ending on a table marked kDone leads into a cycle found
    // before.
    if (state[t] == kOnWalk) {
      std::vector<size_t> cycle(std::find(walk.begin(), walk.end(), t), walk.end());
      // Starting each cycle at its lowest index gives a fixed order for the message. Example:
      // needs 0→1, 1→2, 2→1 give the walk 0, 1, 2 and the cycle [1, 2].
      std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
      cycles.push_back(std::move(cycle));
    }
    // Marks the whole walk as done, so later walks stop when they reach it.
    for (size_t w : walk) state[w] = kDone;
  }
  return cycles;
}

// Runs the pattern check once per table on that table's columns, with the data set's macro and
// rotate settings.
void CheckPatternsOf(const TDataSetDescription& ADataSet, std::vector<TDataSetProblem>& AOut) {
  TPatternCheckInputs in;
  in.MacroTagLines = ADataSet.macroTagLines;
  in.Rotates = ADataSet.rotates;
  in.RotateAsPatterns = ADataSet.rotateAsPatterns;
  const StringView columnWhere = u"column ";
  std::unordered_set<String> shared;  // the warnings of macro and rotate tags, reported once
  for (const TTableDescription& table : ADataSet.tables) {
    in.Columns = table.columns;
    for (const TPatternWarning& w : CheckPatterns(in)) {
      // A warning at "column X" belongs to this table's column X.
      if (w.Where.starts_with(columnWhere)) {
        AOut.push_back({ADataSet.file, table.line, table.name, w.Where.substr(columnWhere.size()),
                        u"Table " + Quoted(table.name) + u": " + w.Text()});
      } else if (shared.insert(w.Text()).second) {
        AOut.push_back({ADataSet.file, 0, {}, {}, w.Text()});
      }
    }
  }
}

}  // namespace

// Builds its own macros and index on every call. ATable must be a valid index.
std::vector<TTableRelation> TableRelations(const TDataSetDescription& ADataSet, size_t ATable) {
  TMacroTags macros;
  macros.Set(ADataSet.macroTagLines);
  return Relations(ADataSet, ATable, macros, TNameIndex(ADataSet), nullptr);
}

std::vector<TDataSetProblem> CheckDataSet(const TDataSetDescription& ADataSet) {
  std::vector<TDataSetProblem> out;
  TMacroTags macros;
  macros.Set(ADataSet.macroTagLines);
  const TNameIndex index(ADataSet);
  std::vector<std::vector<TTableRelation>> relations(ADataSet.tables.size());
  for (size_t t = 0; t < ADataSet.tables.size(); ++t) {
    const TTableDescription& table = ADataSet.tables[t];
    // Every problem of the table carries the table's line and a "Table "name": " prefix.
    const auto problem = [&](const String& AColumn, const String& AWhat) {
      out.push_back({ADataSet.file, table.line, table.name, AColumn,
                     u"Table " + Quoted(table.name) + u": " + AWhat});
    };
    // Remembered so that a missing parent is reported once, with no further problem for each
    // %%PARENT%% column.
    const bool parentFound = table.PerParent() && index.Table(table.parent) != kNoTable;
    if (table.PerParent() && !parentFound)
      problem({}, u"parent " + Quoted(table.parent) + u" is no table of the data set.");

    std::vector<TExpansionFailure> failures;
    relations[t] = Relations(ADataSet, t, macros, index, &failures);
    for (const TExpansionFailure& f : failures) {
      const String name(ColumnName(table.columns[f.column]));
      problem(name, u"column " + Quoted(name) + u": " + f.message);
    }
    // At most one problem per %%REF%% tag, tried in order: no column given (which includes no
    // dot), an unknown table, then an unknown column.
    for (const TTableRelation& r : relations[t]) {
      const String where = u"column " + Quoted(r.holderName) + u": " + r.tag;
      if (r.kind == TRelationKind::Ref) {
        if (r.column.empty())
          problem(r.holderName,
                  where + u" must name a table and one of its columns: %%REF:table.column%%.");
        else if (r.tableIndex == kNoTable)
          problem(r.holderName,
                  where + u" names no table " + Quoted(r.table) + u" of the data set.");
        else if (r.columnIndex < 0)
          problem(r.holderName, where + u" names no column " + Quoted(r.column) + u" of table " +
                                    Quoted(r.table) + u".");
      } else if (!table.PerParent()) {
        // A %%PARENT%% tag is only allowed in a per-parent table.
        problem(r.holderName, where +
                                  u" is in a table that is not made for each parent row: give "
                                  u"the table parent and per_parent.");
      } else if (r.column.empty()) {
        problem(r.holderName,
                where + u" must name a column of the parent table: %%PARENT:column%%.");
      } else if (parentFound && r.columnIndex < 0) {
        problem(r.holderName, where + u" names no column " + Quoted(r.column) +
                                  u" of the parent table " + Quoted(r.table) + u".");
      }
    }
  }

  // Only the placed flags are needed here; the order itself is dropped.
  const TDependencies needs = Dependencies(ADataSet, index, relations);
  std::vector<bool> placed;
  Order(needs, placed);
  for (const std::vector<size_t>& cycle : Cycles(needs, placed)) {
    const TTableDescription& first = ADataSet.tables[cycle.front()];
    String message;
    // A cycle of one table is a table that needs itself.
    if (cycle.size() == 1) {
      message = u"Table " + Quoted(first.name) + u" refers to itself";
    } else {
      message = u"Tables ";
      for (size_t t : cycle) message += Quoted(ADataSet.tables[t].name) + u" -> ";
      message += Quoted(first.name) + u" form a cycle";
    }
    message += u" (through parent and %%REF%%): a table can only use tables made before it.";
    out.push_back({ADataSet.file, first.line, first.name, {}, message});
  }

  // Pattern warnings follow the relation and cycle problems.
  CheckPatternsOf(ADataSet, out);
  return out;
}

// The same relations as CheckDataSet, with no problems collected. Broken names add no needs, so
// the order is complete even for a data set with problems.
std::vector<size_t> DataSetOrder(const TDataSetDescription& ADataSet) {
  TMacroTags macros;
  macros.Set(ADataSet.macroTagLines);
  const TNameIndex index(ADataSet);
  std::vector<std::vector<TTableRelation>> relations(ADataSet.tables.size());
  for (size_t t = 0; t < ADataSet.tables.size(); ++t)
    relations[t] = Relations(ADataSet, t, macros, index, nullptr);
  std::vector<bool> placed;
  return Order(Dependencies(ADataSet, index, relations), placed);
}
