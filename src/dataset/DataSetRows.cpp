#include "dataset/DataSetRows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <queue>

#include "generator/MacroTags.h"
#include "generator/RelationTags.h"
#include "generator/RowProgram.h"
#include "generator/RowValueGenerator.h"
#include "generator/ValueTags.h"
#include "rtl/AsciiText.h"
#include "rtl/Random.h"
#include "run/RowSource.h"

using rtl::String;
using rtl::StringView;

namespace {

// A relation's number: a %%PARENT%% column, or a table and a column of a %%REF%%.
constexpr int kParentRelation = 1 << 30;
constexpr int kColumnBits = 20;
constexpr int kColumnMask = (1 << kColumnBits) - 1;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A table's streams follow its name, so adding or moving a table leaves the others' rows
// as they were.
uint64_t NameHash(StringView AName) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char16_t c : AName) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

// The columns of a table: the lines that name one.
rtl::TStringList NamedColumns(const rtl::TStringList& ALines) {
  rtl::TStringList columns;
  for (int i = 0; i < ALines.Count(); ++i) {
    const String& line = ALines.Get(i);
    const size_t eq = line.find(u'=');
    if (eq != String::npos && eq > 0) columns.Add(line);
  }
  return columns;
}

// Names are matched exactly, as the data set file's check matches them.
int FindColumn(const rtl::TStringList& AColumns, StringView AName) {
  for (int i = 0; i < AColumns.Count(); ++i) {
    const String& line = AColumns.Get(i);
    if (StringView(line).substr(0, line.find(u'=')) == AName) return i;
  }
  return -1;
}

constexpr char16_t kNotInColumns[] =
    u"is formed while rows are made, and no column's pattern names that table: write the "
    u"relation in a column's pattern";

String Quoted(StringView AText) { return u"\"" + String(AText) + u"\""; }

}  // namespace

// The relations one table's tags name, numbered so that the number alone says where the
// value comes from (nothing is stored while rows are made).
class TDataSetRows::TTableNames final : public TRelationNames {
 public:
  TTableNames(const TDataSetRows& ASet, int ATable) : FSet(ASet), FTable(ATable) {}

  int Resolve(TValueTagKind AKind, StringView AParams, String& AProblem) const override {
    const TDataSetTable& me = FSet.Table(FTable);
    if (AKind == TValueTagKind::Parent) {
      if (me.parent < 0) {
        AProblem = u"needs a parent row, and table " + Quoted(me.description.name) +
                   u" is not made per parent";
        return -1;
      }
      const int column = FindColumn(FSet.Table(me.parent).description.columns, AParams);
      if (column < 0) {
        AProblem = u"names no column of the parent table " +
                   Quoted(FSet.Table(me.parent).description.name);
        return -1;
      }
      if (!Note(TRelationKind::Parent, me.parent, column)) {
        AProblem = kNotInColumns;
        return -1;
      }
      return kParentRelation | column;
    }
    const int t = RefTableIndex(AParams, FSet.TableCount(), [&](int i) -> const String& {
      return FSet.Table(i).description.name;
    });
    if (t >= 0) {
      const String& name = FSet.Table(t).description.name;
      const int column =
          FindColumn(FSet.Table(t).description.columns, AParams.substr(name.size() + 1));
      if (column < 0) {
        AProblem = u"names no column of table " + Quoted(name);
        return -1;
      }
      if (!Note(TRelationKind::Ref, t, column)) {
        AProblem = kNotInColumns;
        return -1;
      }
      return (t << kColumnBits) | column;
    }
    AProblem = u"names no table of the data set (write %%REF:Table.Column%%)";
    return -1;
  }

  // Keeps the relations named while the table compiles (only then: rows are made by
  // several threads, which must not change the list).
  void SetRecording(bool AOn) { FRecording = AOn; }

 private:
  // Keeps a relation named while compiling. While rows are made (a tag formed by a rotate
  // line or drawn text) only the relations the columns name may be used: another would be
  // an order between tables that nobody checked. False then.
  bool Note(TRelationKind AKind, int ATable, int AColumn) const {
    std::vector<TRelation>& uses = FSet.FTables[static_cast<size_t>(FTable)]->uses;
    for (const TRelation& r : uses) {
      if (r.kind == AKind && r.table == ATable && (r.column == AColumn || !FRecording)) return true;
    }
    if (!FRecording) return false;
    uses.push_back(TRelation{AKind, ATable, AColumn});
    return true;
  }

  const TDataSetRows& FSet;
  int FTable;
  bool FRecording = false;
};

// Makes rows of one table on one thread: its parent rows and the rows its references draw
// come from cursors of their own, kept for the next row (consecutive rows mostly share
// their parent).
class TDataSetRows::TCursor final : public TRowCursor, public TRelationValues {
 public:
  // AForRelations: the cursor makes rows for other tables' relations, only the columns they
  // read; otherwise whole rows.
  TCursor(const TDataSetRows& ASet, int ATable, bool AForRelations)
      : FSet(ASet),
        FTable(ATable),
        T(ASet.Table(ATable)),
        FProgram(*T.program),
        FOnly(AForRelations && T.byColumn ? &T.relationColumns : nullptr) {
    FProgram.Start(FState, 1, T.rows);
  }

  void Start(int64_t AFirstRow) override {
    FProgram.Start(FState, AFirstRow, T.rows);
    FNext = AFirstRow;
    FMade = 0;
  }

  const TRowState& Make(int64_t ARow) override {
    if (ARow == FMade) return FState;
    // The row's draws come from its own stream; whoever asked for it goes on with its own.
    const rtl::TRandomState outer = rtl::SaveRandom();
    FMade = 0;
    if (T.parent >= 0) MoveToParentOf(ARow);
    if (ARow != FNext) FProgram.Seek(FState, ARow);
    {
      const TRelationScope scope(*this);
      FMaking = ARow;
      if (T.byColumn) {
        FProgram.GenerateByColumn(ARow, FState, Mix(T.rowSeed ^ Mix(static_cast<uint64_t>(ARow))),
                                  FOnly);
      } else {
        rtl::SeedStream(T.rowSeed, static_cast<uint64_t>(ARow));
        FProgram.Generate(ARow, FState);
      }
    }
    FMade = ARow;
    FNext = ARow + 1;
    rtl::RestoreRandom(outer);
    return FState;
  }

  const TRelationNames& Names() const override { return *FSet.FNames[static_cast<size_t>(FTable)]; }

  void Append(int AId, String& AOut, bool& ANull) override {
    const size_t column = static_cast<size_t>(AId & kColumnMask);
    const TRowState* row;
    if ((AId & kParentRelation) != 0) {
      row = &FParent->FState;
    } else {
      const int table = AId >> kColumnBits;
      // One row of each table per row: every reference of the row to that table reads it
      // (a key of several columns, or a key and a value that belongs with it). It is drawn
      // from this row's stream, so it is the same row every time this row is made.
      if (FRefRows.empty()) {
        FRefs.resize(static_cast<size_t>(FSet.TableCount()));
        FRefRows.resize(static_cast<size_t>(FSet.TableCount()));
        FRefCache.resize(static_cast<size_t>(FSet.TableCount()));
      }
      TRefRow& pick = FRefRows[static_cast<size_t>(table)];
      if (pick.forRow != FMaking) {
        pick.forRow = FMaking;
        pick.row = 1 + rtl::RandomInt64(FSet.Table(table).rows);
      }
      const TCachedRow& cached = CachedRow(table, pick.row);
      if (cached.nulls[column]) {
        ANull = true;
      } else {
        AOut.append(cached.values[column]);
      }
      return;
    }
    if (row->Nulls()[column]) {
      ANull = true;
    } else {
      AOut.append(row->Values()[column]);
    }
  }

 private:
  void MoveToParentOf(int64_t ARow) {
    const bool sameParent =
        FParentRow > 0 && ARow >= FFirstOfParent && ARow - FFirstOfParent < FCountOfParent;
    if (!sameParent) {
      if (FParentRow > 0 && ARow == FFirstOfParent + FCountOfParent) {
        // The next row in order: the next parent that has rows.
        const int64_t parents = FSet.Table(T.parent).rows;
        int64_t count = 0;
        do {
          ++FParentRow;
          if (FParentRow > parents) throw rtl::Exception(u"A row past the last parent's rows.");
          count = FSet.ChildCount(FTable, FParentRow);
        } while (count == 0);
        FFirstOfParent = ARow;
        FCountOfParent = count;
      } else {
        FSet.FindParent(FTable, ARow, FParentRow, FFirstOfParent);
        FCountOfParent = FSet.ChildCount(FTable, FParentRow);
      }
    }
    if (!FParent) FParent = std::make_unique<TCursor>(FSet, T.parent, true);
    FParent->Make(FParentRow);
  }

  // The columns other tables read of row ARow of table ATable, from a small cache of the
  // rows made last (a table of few rows, as products are to order items, is made again
  // rarely; the cache's size does not grow with the rows).
  struct TCachedRow {
    int64_t row = 0;  // 0: empty
    std::vector<String> values;
    std::vector<uint8_t> nulls;
  };
  static constexpr size_t kCachedRows = 1024;

  const TCachedRow& CachedRow(int ATable, int64_t ARow) {
    std::vector<TCachedRow>& cache = FRefCache[static_cast<size_t>(ATable)];
    if (cache.empty()) cache.resize(kCachedRows);
    TCachedRow& slot = cache[static_cast<uint64_t>(ARow) % kCachedRows];
    if (slot.row == ARow) return slot;
    const TRowState& made = RefCursor(ATable).Make(ARow);
    const std::vector<uint8_t>& read = FSet.Table(ATable).relationColumns;
    slot.values.resize(made.Values().size());
    slot.nulls.assign(made.Values().size(), 0);
    for (size_t c = 0; c < read.size(); ++c) {
      if (!read[c]) continue;
      slot.values[c].assign(made.Values()[c]);
      slot.nulls[c] = made.Nulls()[c];
    }
    slot.row = ARow;
    return slot;
  }

  TCursor& RefCursor(int ATable) {
    std::unique_ptr<TCursor>& c = FRefs[static_cast<size_t>(ATable)];
    if (!c) c = std::make_unique<TCursor>(FSet, ATable, true);
    return *c;
  }

  const TDataSetRows& FSet;
  const int FTable;
  const TDataSetTable& T;
  const TRowProgram& FProgram;
  const std::vector<uint8_t>* FOnly;  // the columns made (null: all)
  TRowState FState;
  int64_t FMade = 0;  // the row FState holds (0: none)
  int64_t FNext = 1;  // the row the rotate lists stand at
  std::unique_ptr<TCursor> FParent;
  int64_t FParentRow = 0, FFirstOfParent = 0, FCountOfParent = 0;
  // The row of each table the row being made refers to.
  struct TRefRow {
    int64_t forRow = 0;  // the row it was drawn for
    int64_t row = 0;
  };
  int64_t FMaking = 0;                             // the row being made
  std::vector<std::unique_ptr<TCursor>> FRefs;     // by table, made when first used
  std::vector<TRefRow> FRefRows;                   // by table
  std::vector<std::vector<TCachedRow>> FRefCache;  // by table
};

class TDataSetRows::TSource final : public TRowSource {
 public:
  TSource(const TDataSetRows& ASet, int ATable) : FSet(ASet), FTable(ATable) {}
  bool InAnyOrder() const override { return FSet.Table(FTable).program->RotateUsesFixed(); }
  std::unique_ptr<TRowCursor> NewCursor() const override {
    return std::make_unique<TCursor>(FSet, FTable, false);
  }

 private:
  const TDataSetRows& FSet;
  int FTable;
};

TDataSetRows::TDataSetRows() = default;
TDataSetRows::~TDataSetRows() = default;

int TDataSetRows::FindTable(StringView AName) const {
  for (size_t i = 0; i < FTables.size(); ++i)
    if (FTables[i]->description.name == AName) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const TRowSource> TDataSetRows::RowsOf(int i) const {
  return std::make_shared<TSource>(*this, i);
}

int64_t TDataSetRows::ChildCount(int i, int64_t AParent) const {
  const TDataSetTable& t = Table(i);
  const TChildCount& k = t.description.perParent;
  if (k.min >= k.max) return k.min;
  rtl::SeedStream(t.countSeed, static_cast<uint64_t>(AParent));
  if (k.mean <= 0) return k.min + rtl::RandomInt64(k.max - k.min + 1);
  for (;;) {
    // Poisson by inversion: walk the distribution function until it passes a uniform draw
    // (the mean is at most a few hundred, so the walk is short and exp(-mean) stays above 0).
    const double u = rtl::RandomUnit();
    double p = std::exp(-k.mean), sum = p;
    int64_t n = 0;
    while (sum <= u && n < k.max) {
      ++n;
      p *= k.mean / static_cast<double>(n);
      sum += p;
    }
    // Outside min..max: drawn again, so the counts within keep their proportions.
    if (n >= k.min && sum > u) return n;
  }
}

void TDataSetRows::FindParent(int i, int64_t ARow, int64_t& AParent, int64_t& AFirstRow) const {
  const std::vector<int64_t>& firsts = Table(i).firstRows;
  const auto after = std::upper_bound(firsts.begin(), firsts.end(), ARow - 1);
  const int64_t k = (after - firsts.begin()) - 1;
  int64_t parent = k * Table(i).parentsPerEntry + 1;
  int64_t before = firsts[static_cast<size_t>(k)];
  for (;;) {
    const int64_t count = ChildCount(i, parent);
    if (ARow - before <= count) break;
    before += count;
    ++parent;
  }
  AParent = parent;
  AFirstRow = before + 1;
}

void TDataSetRows::CountRows(int i) {
  TDataSetTable& t = *FTables[static_cast<size_t>(i)];
  if (t.parent < 0) {
    t.rows = std::max<int64_t>(0, t.description.rows);
    return;
  }
  const int64_t parents = Table(t.parent).rows;
  if (parents > kMaxParentRows)
    throw EDataSetError(
        u"Table " + Quoted(t.description.name) + u" is made per parent row of table " +
            Quoted(Table(t.parent).description.name) + u", whose " + rtl::IntToStr(parents) +
            u" rows are more than a parent table may have (" + rtl::IntToStr(kMaxParentRows) +
            u").",
        t.description.name);
  t.parentsPerEntry = std::max(kParentsPerIndexEntry, parents / kMaxIndexEntries + 1);
  t.firstRows.clear();
  t.firstRows.reserve(static_cast<size_t>(parents / t.parentsPerEntry + 1));
  int64_t total = 0;
  for (int64_t p = 1; p <= parents; ++p) {
    if ((p - 1) % t.parentsPerEntry == 0) t.firstRows.push_back(total);
    const int64_t count = ChildCount(i, p);
    if (count > INT64_MAX - total)
      throw EDataSetError(
          u"Table " + Quoted(t.description.name) + u" would have more than 2^63-1 rows.",
          t.description.name);
    total += count;
  }
  t.rows = total;
}

void TDataSetRows::OrderTables() {
  // A table needs its parent and the tables it refers to.
  const size_t n = FTables.size();
  std::vector<std::vector<int>> needs(n), neededBy(n);
  std::vector<size_t> waiting(n, 0);
  for (size_t t = 0; t < n; ++t) {
    const TDataSetTable& table = *FTables[t];
    if (table.parent >= 0) needs[t].push_back(table.parent);
    for (const TRelation& r : table.uses) needs[t].push_back(r.table);
    std::sort(needs[t].begin(), needs[t].end());
    needs[t].erase(std::unique(needs[t].begin(), needs[t].end()), needs[t].end());
    waiting[t] = needs[t].size();
    for (int need : needs[t]) neededBy[static_cast<size_t>(need)].push_back(static_cast<int>(t));
  }
  // The first table in the file's order whose needs are made comes next.
  std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
  for (size_t t = 0; t < n; ++t)
    if (waiting[t] == 0) ready.push(static_cast<int>(t));
  FOrder.clear();
  while (!ready.empty()) {
    const int t = ready.top();
    ready.pop();
    FOrder.push_back(t);
    for (int user : neededBy[static_cast<size_t>(t)])
      if (--waiting[static_cast<size_t>(user)] == 0) ready.push(user);
  }
  if (FOrder.size() == n) return;
  // A cycle: follow unmade needs from an unmade table until a table comes round again.
  std::vector<int> path;
  std::vector<bool> onPath(n, false);
  int t = 0;
  while (waiting[static_cast<size_t>(t)] == 0) ++t;
  while (!onPath[static_cast<size_t>(t)]) {
    onPath[static_cast<size_t>(t)] = true;
    path.push_back(t);
    for (int need : needs[static_cast<size_t>(t)]) {
      if (waiting[static_cast<size_t>(need)] > 0) {
        t = need;
        break;
      }
    }
  }
  String tables;
  for (auto it = std::find(path.begin(), path.end(), t); it != path.end(); ++it)
    tables += Quoted(Table(*it).description.name) + u" -> ";
  tables += Quoted(Table(t).description.name);
  throw EDataSetError(u"Tables refer to each other in a cycle: " + tables +
                          u". A table can refer only to tables that do not refer back to it.",
                      Table(t).description.name);
}

void TDataSetRows::Prepare(const TDataSetDescription& ADataSet,
                           const TRowValueGenerator& AGenerator, uint64_t ASeed) {
  FTables.clear();
  FNames.clear();
  FOrder.clear();
  for (const TTableDescription& described : ADataSet.tables) {
    auto t = std::make_unique<TDataSetTable>();
    t->description = described;
    t->description.columns = NamedColumns(described.columns);
    const uint64_t name = NameHash(described.name);
    t->rowSeed = Mix(ASeed ^ Mix(name));
    t->countSeed = Mix(t->rowSeed ^ 0x636F756E74ull);
    FTables.push_back(std::move(t));
  }
  for (size_t i = 0; i < FTables.size(); ++i) {
    TDataSetTable& t = *FTables[i];
    FNames.push_back(std::make_unique<TTableNames>(*this, static_cast<int>(i)));
    if (!t.description.PerParent()) continue;
    t.parent = FindTable(t.description.parent);
    if (t.parent < 0)
      throw EDataSetError(u"Table " + Quoted(t.description.name) + u": its parent table " +
                              Quoted(t.description.parent) + u" is not in the data set.",
                          t.description.name);
  }
  for (size_t i = 0; i < FTables.size(); ++i) {
    TDataSetTable& t = *FTables[i];
    const String where = u"Table " + Quoted(t.description.name) + u": ";
    FNames[i]->SetRecording(true);
    try {
      t.program = AGenerator.Compile(t.description.columns, true, FNames[i].get(), t.rowSeed,
                                     &t.description.unique);
    } catch (const EBadTagParameters& e) {
      throw EDataSetError(where + e.Message(), t.description.name, e.Where());
    } catch (const EMacroExpansionTooLong& e) {
      throw EDataSetError(where + e.Message(), t.description.name);
    } catch (const rtl::Exception& e) {
      throw EDataSetError(where + e.Message(), t.description.name);
    }
    FNames[i]->SetRecording(false);
  }
  OrderTables();
  // The columns other tables read of each table.
  std::vector<std::vector<int>> read(FTables.size());
  for (const auto& t : FTables) {
    if (t->parent >= 0) FTables[static_cast<size_t>(t->parent)]->byColumn = true;
    for (const TRelation& r : t->uses) read[static_cast<size_t>(r.table)].push_back(r.column);
  }
  for (size_t i = 0; i < FTables.size(); ++i) {
    TDataSetTable& t = *FTables[i];
    if (!read[i].empty()) t.byColumn = true;
    if (t.byColumn) t.relationColumns = t.program->ColumnsFor(read[i]);
  }
  for (int i : FOrder) {
    const TDataSetTable& t = Table(i);
    for (const TRelation& r : t.uses) {
      const TDataSetTable& target = Table(r.table);
      const String column = target.program->ColumnName(r.column);
      if (!target.program->RotateUsesFixed())
        throw EDataSetError(u"Table " + Quoted(t.description.name) + u" refers to column " +
                                Quoted(column) + u" of table " + Quoted(target.description.name) +
                                u", whose rows depend on the rows before them (a rotate list "
                                u"used a varying number of times in a row): such a row cannot "
                                u"be made again on its own.",
                            t.description.name);
      if (r.kind == TRelationKind::Ref && target.rows == 0)
        throw EDataSetError(u"Table " + Quoted(t.description.name) + u" refers to column " +
                                Quoted(column) + u" of table " + Quoted(target.description.name) +
                                u", which has no rows.",
                            t.description.name);
    }
    if (t.parent >= 0 && !Table(t.parent).program->RotateUsesFixed())
      throw EDataSetError(u"Table " + Quoted(t.description.name) +
                              u" is made per parent of table " +
                              Quoted(Table(t.parent).description.name) +
                              u", whose rows depend on the rows before them (a rotate list used "
                              u"a varying number of times in a row).",
                          t.description.name);
    CountRows(i);
    String uniqueColumn;
    const String uniqueProblem = t.program->UniqueRowsProblem(Table(i).rows, uniqueColumn);
    if (!uniqueProblem.empty())
      throw EDataSetError(u"Table " + Quoted(t.description.name) + u": " + uniqueProblem,
                          t.description.name, uniqueColumn);
  }
}
