/*
 * Reads a data set file written in TOML into a TDataSetDescription, collecting every problem it
 * finds with its line instead of stopping at the first one. ReadDataSetFile reads the bytes and
 * ReadDataSetText strips a byte-order mark and parses with toml++. TReader then walks the root
 * keys and each [[table]] section. ReadTable points the per-table state (FTable, FLabel and the
 * column sets) at the table being read, so TableProblem and the column checks only work during
 * that call. Columns are read before key, types and unique, which are checked against them.
 * Problems added by one read are sorted by line at the end.
 */
#include "dataset/DataSetFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"
#include "run/InputsSettings.h"
#include "run/RowFormat.h"
#include "settings/StoredSettings.h"

using rtl::String;
using rtl::StringView;

namespace {

String U(std::string_view AUtf8) { return rtl::Utf8ToString(AUtf8); }
String Quoted(StringView AText) { return u"\"" + String(AText) + u"\""; }

// toml++ gives the line where a node or key begins, counted from 1.
int LineOf(const toml::source_region& ARegion) { return static_cast<int>(ARegion.begin.line); }
int LineOf(const toml::node& ANode) { return LineOf(ANode.source()); }

// The folder relative paths are read from: APath's folder, or none when APath has no
// folder part (the paths then stay relative to the working folder).
String FolderOf(const String& APath) {
  // Only '/' is taken as a separator: "data/set.toml" gives "data/", and "set.toml" gives an empty
  // folder.
  const size_t slash = APath.rfind(u'/');
  return slash == String::npos ? String() : APath.substr(0, slash + 1);
}

bool Known(std::string_view AKey, std::initializer_list<std::string_view> AKnown) {
  return std::find(AKnown.begin(), AKnown.end(), AKey) != AKnown.end();
}

const String kTypeNames = u"text, integer, numeric, numeric(S), date, timestamp, uuid or boolean";

class TReader {
 public:
  // FPath is held by reference, so APath must outlive the reader.
  TReader(const String& APath, bool AReadColumnSets, TDataSetDescription& ADataSet,
          std::vector<TDataSetProblem>& AProblems)
      : FPath(APath),
        FFolder(FolderOf(APath)),
        FReadColumnSets(AReadColumnSets),
        FDataSet(ADataSet),
        FProblems(AProblems) {}

  void Read(const toml::table& ARoot) {
    // Each root key is handled on its own; an unknown key is reported and reading goes on.
    for (auto&& [key, node] : ARoot) {
      const std::string_view name = key.str();
      if (name == "seed") {
        ReadSeed(node);
      } else if (name == "macros") {
        ReadTagLines(node, u"macros", u"TagName=Pattern", false, FDataSet.macroTagLines);
      } else if (name == "rotates") {
        ReadTagLines(node, u"rotates", u"TagName=FilePath", true, FDataSet.rotates);
      } else if (name == "rotate_as_patterns") {
        if (const auto* b = node.as_boolean())
          FDataSet.rotateAsPatterns = b->get();
        else
          Problem(LineOf(node), u"rotate_as_patterns must be true or false.");
      } else if (name == "table") {
        ReadTables(node);
      } else {
        Problem(LineOf(key.source()),
                u"Unknown key " + Quoted(U(name)) +
                    u": a data set file knows seed, macros, rotates, rotate_as_patterns and "
                    u"[[table]] sections.");
      }
    }
    // When a table key exists but was malformed, ReadTables has already said so; this problem is
    // only for a file with no table key at all.
    if (FDataSet.tables.empty() && !ARoot.contains("table"))
      Problem(0, u"The data set has no tables: add a [[table]] section for each table.");
  }

 private:
  void Problem(int ALine, const String& AMessage, const String& ATable = {},
               const String& AColumn = {}) {
    FProblems.push_back({FPath, ALine, ATable, AColumn, AMessage});
  }

  // An empty path, an absolute path (a leading '/') or a file with no folder is kept as given.
  // Otherwise the folder goes in front: "data/" and "names.txt" give "data/names.txt".
  String Resolved(const String& APath) const {
    if (APath.empty() || APath[0] == u'/' || FFolder.empty()) return APath;
    return FFolder + APath;
  }

  // A negative or non-integer seed is reported, and FDataSet.seed keeps its earlier value.
  void ReadSeed(const toml::node& ANode) {
    const auto* i = ANode.as_integer();
    if (i && i->get() >= 0)
      FDataSet.seed = static_cast<uint64_t>(i->get());
    else
      Problem(LineOf(ANode), u"seed must be a whole number >= 0.");
  }

  // A list of lines Name=Value, each with a name and (for paths) a value: macro tags and
  // rotate lists. A rotate list's relative path is read from the data set file's folder.
  void ReadTagLines(const toml::node& ANode, const String& AKey, const String& AForm, bool APaths,
                    rtl::TStringList& ALines) {
    const toml::array* items = ANode.as_array();
    if (!items) {
      Problem(LineOf(ANode), AKey + u" must be a list of lines " + AForm + u".");
      return;
    }
    for (const toml::node& item : *items) {
      const auto* text = item.as_string();
      const String line = text ? U(text->get()) : String();
      const size_t eq = line.find(u'=');
      // Rejects an entry that is not text, has no '=' or has an empty name ("=x"). For paths it
      // also rejects an empty value. A macro may have an empty pattern.
      if (!text || eq == String::npos || eq == 0 || (APaths && eq + 1 == line.size())) {
        Problem(LineOf(item), AKey + u": " + (text ? Quoted(line) : String(u"an entry")) +
                                  u" is no line " + AForm + u".");
        continue;
      }
      // Only the path part is resolved: with folder "data/", "Names=lists/n.txt" becomes
      // "Names=data/lists/n.txt".
      ALines.Add(APaths ? line.substr(0, eq + 1) + Resolved(line.substr(eq + 1)) : line);
    }
  }

  void ReadTables(const toml::node& ANode) {
    const toml::array* tables = ANode.as_array();
    if (!tables || !tables->is_array_of_tables()) {
      Problem(LineOf(ANode), u"table must be written as [[table]] sections, one for each table.");
      return;
    }
    for (size_t i = 0; i < tables->size(); ++i) ReadTable(*tables->get(i)->as_table(), i + 1);
  }

  // Reads one [[table]] section; ANumber counts the sections from 1.
  void ReadTable(const toml::table& ATable, size_t ANumber) {
    // table is local until the end, where it is moved into FDataSet.tables. It is added even when
    // it has problems, and FTable and FLabel are cleared afterwards so they never point at it.
    TTableDescription table;
    table.line = LineOf(ATable);
    // Without a usable name, problems cite the section's number, such as "Table 3".
    String label = u"Table " + rtl::IntToStr(static_cast<int64_t>(ANumber));
    if (const toml::node* name = ATable.get("name")) {
      if (const auto* text = name->as_string()) {
        table.name = U(text->get());
        label = u"Table " + Quoted(table.name);
        CheckTableName(table.name, LineOf(*name), table.line);
      } else {
        Problem(LineOf(*name), label + u": name must be text.");
      }
    } else {
      Problem(table.line, label + u" has no name: add name = \"...\".");
    }
    FTable = &table;
    FLabel = &label;
    // Resets the per-table column state before this table's columns are read.
    FColumnsKnown = true;
    FColumns.clear();
    FColumnsInCase.clear();

    ReadRowCount(ATable);
    ReadColumns(ATable);
    // After ReadColumns, because key, types and unique look names up in FColumns.
    if (const toml::node* key = ATable.get("key")) ReadKey(*key);
    if (const toml::node* types = ATable.get("types")) ReadTypes(*types);
    if (const toml::node* unique = ATable.get("unique")) ReadUnique(*unique);
    // Every key is checked against the known ones, including keys already read.
    for (auto&& [key, node] : ATable)
      if (!Known(key.str(), {"name", "rows", "parent", "per_parent", "key", "columns",
                             "columns_from", "types", "unique"}))
        TableProblem(LineOf(key.source()),
                     u"unknown key " + Quoted(U(key.str())) +
                         u": a table knows name, rows, parent, per_parent, key, columns, "
                         u"columns_from, types and unique.");

    FDataSet.tables.push_back(std::move(table));
    FTable = nullptr;
    FLabel = nullptr;
  }

  // Only valid inside ReadTable, while FTable and FLabel are set.
  void TableProblem(int ALine, const String& AWhat, const String& AColumn = {}) {
    Problem(ALine, *FLabel + u": " + AWhat, FTable->name, AColumn);
  }

  // A table's name is a database table's name and the name of its file (<name>.csv).
  void CheckTableName(const String& AName, int ALine, int ATableLine) {
    // Name rules come first. A name that fails them is not recorded, so it raises no duplicate
    // problem later.
    String problem = SQLNameProblem(AName, true, TNameTarget::Database);
    if (problem.empty() && AName.find_first_of(u"/\\") != String::npos)
      problem = u"Table name " + Quoted(AName) + u" holds / or \\, which a file name cannot.";
    if (!problem.empty()) {
      Problem(ALine, problem, AName);
      return;
    }
    // Names are compared as SameText compares them (ASCII case ignored).
    const auto [earlier, added] = FTableLines.emplace(rtl::UpperCase(AName), ATableLine);
    if (!added)
      Problem(ALine,
              u"Table " + Quoted(AName) + u" is given twice (first at line " +
                  rtl::IntToStr(earlier->second) + u"); each table needs a name of its own.",
              AName);
  }

  void ReadRowCount(const toml::table& ATable) {
    const toml::node* rows = ATable.get("rows");
    const toml::node* parent = ATable.get("parent");
    const toml::node* perParent = ATable.get("per_parent");
    // Mixing both forms is reported, but every value given is still read and checked.
    if (rows && (parent || perParent)) {
      TableProblem(LineOf(*rows),
                   u"give rows for a table of its own, or parent and per_parent for a table "
                   u"made for each parent row, not both.");
    } else if (!rows && !parent && !perParent) {
      TableProblem(FTable->line,
                   u"give rows (a table of its own) or parent and per_parent (rows made for "
                   u"each row of the parent table).");
    }
    if (rows) {
      const auto* count = rows->as_integer();
      // rows is a 64-bit integer in TOML, so only negative values are out of range.
      if (count && count->get() >= 0)
        FTable->rows = count->get();
      else
        TableProblem(LineOf(*rows), u"rows must be a whole number from 0 to 9223372036854775807.");
    }
    if (parent) {
      const auto* name = parent->as_string();
      if (name && !name->get().empty())
        FTable->parent = U(name->get());
      else
        TableProblem(LineOf(*parent), u"parent must be the name of a table.");
      // A parent without per_parent is reported, and the parent name is still kept.
      if (!perParent)
        TableProblem(LineOf(*parent),
                     u"a table made for each parent row needs per_parent: a whole number or "
                     u"[min, max].");
    }
    if (perParent) {
      if (!parent)
        TableProblem(LineOf(*perParent),
                     u"per_parent needs parent: the table whose rows each get rows of this one.");
      ReadPerParent(*perParent);
    }
  }

  // Three forms: an integer n gives min = max = n, an inline table is a Poisson count, and a
  // two-integer array such as [2, 5] is a range.
  void ReadPerParent(const toml::node& ANode) {
    TChildCount count;
    bool good = false;
    if (const auto* n = ANode.as_integer()) {
      count.min = count.max = n->get();
      good = true;
    } else if (const toml::table* poisson = ANode.as_table()) {
      ReadPoisson(*poisson);
      return;
    } else if (const toml::array* range = ANode.as_array(); range && range->size() == 2) {
      const auto* min = range->get(0)->as_integer();
      const auto* max = range->get(1)->as_integer();
      if (min && max) {
        count.min = min->get();
        count.max = max->get();
        good = true;
      }
    }
    // A range is kept only within 0 <= min <= max <= kMaxRowsPerParent; [5, 2] or a negative n is
    // reported.
    if (good && 0 <= count.min && count.min <= count.max && count.max <= kMaxRowsPerParent) {
      FTable->perParent = count;
      return;
    }
    TableProblem(LineOf(ANode),
                 u"per_parent must be a whole number or [min, max] with 0 <= min "
                 u"<= max <= " +
                     rtl::IntToStr(kMaxRowsPerParent) + u".");
  }

  // { mean = M } or { mean = M, min = A, max = B }: Poisson of mean M within A..B.
  void ReadPoisson(const toml::table& ANode) {
    // min and max default to the full range 0..kMaxRowsPerParent.
    TChildCount count;
    count.min = 0;
    count.max = kMaxRowsPerParent;
    bool good = true;
    for (const auto& [key, value] : ANode) {
      if (key.str() == "mean") {
        const std::optional<double> mean = value.value<double>();
        // mean must be a number and not a boolean.
        good = good && mean.has_value() && !value.is_boolean();
        if (mean) count.mean = *mean;
      } else if (key.str() == "min" || key.str() == "max") {
        const auto* n = value.as_integer();
        good = good && n != nullptr;
        if (n) (key.str() == "min" ? count.min : count.max) = n->get();
      } else {
        // Any key other than mean, min or max makes the whole distribution invalid.
        good = false;
      }
    }
    // Example: { mean = 3, min = 1, max = 6 } is kept, while { mean = 3, min = 4 } is refused
    // because min exceeds mean.
    good = good && count.mean > 0 && count.mean <= kMaxPerParentMean && 0 <= count.min &&
           count.min <= count.mean && count.mean <= count.max && count.max <= kMaxRowsPerParent;
    if (good) {
      FTable->perParent = count;
      return;
    }
    TableProblem(LineOf(ANode),
                 u"per_parent as a distribution is { mean = M } or { mean = M, min = A, max = B }: "
                 u"a Poisson count of mean M (0 < M <= " +
                     rtl::IntToStr(static_cast<int64_t>(kMaxPerParentMean)) +
                     u") kept within A..B, 0 <= A <= M <= B <= " +
                     rtl::IntToStr(kMaxRowsPerParent) + u".");
  }

  void ReadColumns(const toml::table& ATable) {
    const toml::node* columns = ATable.get("columns");
    const toml::node* from = ATable.get("columns_from");
    // Until they are known, the key and types are not held against the columns: a second
    // problem about what could not be read would only repeat the first.
    FColumnsKnown = false;
    // With both given, no columns are read, and key and types go unchecked for this table.
    if (columns && from) {
      TableProblem(LineOf(*from), u"give columns or columns_from, not both.");
    } else if (columns) {
      const toml::array* lines = columns->as_array();
      if (!lines) {
        TableProblem(LineOf(*columns), u"columns must be a list of lines Name=Pattern.");
        return;
      }
      FColumnsKnown = true;
      for (const toml::node& line : *lines) {
        if (const auto* text = line.as_string())
          AddColumn(U(text->get()), LineOf(line));
        else
          TableProblem(LineOf(line), u"columns: an entry is no line Name=Pattern.");
      }
      // An empty list still counts as known columns, so every key or type name is then reported.
      if (lines->empty()) TableProblem(LineOf(*columns), u"columns is empty: give the columns.");
    } else if (from) {
      ReadColumnsFrom(*from);
    } else {
      TableProblem(FTable->line,
                   u"has no columns: add columns = [\"Name=Pattern\", ...] or columns_from.");
    }
  }

  // Lines without '=', with a bad name or with a name repeated in any ASCII case are reported and
  // left out. Example: "ID=..." after "Id=..." is given twice.
  void AddColumn(const String& ALine, int ASourceLine) {
    const size_t eq = ALine.find(u'=');
    if (eq == String::npos) {
      TableProblem(ASourceLine, u"column " + Quoted(ALine) + u" has no '=': write Name=Pattern.");
      return;
    }
    const String name = ALine.substr(0, eq);
    if (const String problem = SQLNameProblem(name, false, TNameTarget::Database);
        !problem.empty()) {
      TableProblem(ASourceLine, problem, name);
      return;
    }
    if (!FColumnsInCase.insert(rtl::UpperCase(name)).second) {
      TableProblem(ASourceLine, u"column " + Quoted(name) + u" is given twice.", name);
      return;
    }
    // FColumns keeps the exact spelling, so key, types and unique must write a name as the columns
    // write it.
    FColumns.insert(name);
    FTable->columns.Add(ALine);
  }

  // True when AName is a column of the table, or its columns are not known.
  bool HasColumn(const String& AName) const { return !FColumnsKnown || FColumns.contains(AName); }

  // columns_from = { settings = "file.ini", set = "Name" }: the lines of a column set the
  // window stored in a settings file.
  void ReadColumnsFrom(const toml::node& ANode) {
    const toml::table* from = ANode.as_table();
    const int line = LineOf(ANode);
    const String form = u"columns_from must be { settings = \"file.ini\", set = \"Name\" }.";
    if (!from) {
      TableProblem(line, form);
      return;
    }
    bool good = true;
    // Unknown keys are all reported, and the required keys are still checked before the set is
    // skipped.
    for (auto&& [key, node] : *from)
      if (!Known(key.str(), {"settings", "set"})) {
        TableProblem(LineOf(key.source()),
                     u"columns_from: unknown key " + Quoted(U(key.str())) + u"; " + form);
        good = false;
      }
    const auto* file = from->get_as<std::string>("settings");
    const auto* set = from->get_as<std::string>("set");
    if (!file || file->get().empty() || !set || set->get().empty()) {
      TableProblem(line, form);
      return;
    }
    // Without column-set reading, the columns stay unknown and key and types are not held against
    // them.
    if (!good || !FReadColumnSets) return;
    const String path = Resolved(U(file->get()));
    const String setName = U(set->get());
    TGenerateInputs inputs;
    TStoredSettingsList sets;
    try {
      // A false result means the settings file is missing. A thrown error becomes a problem with
      // its text instead of ending the read.
      if (!LoadSettings(path, inputs, sets)) {
        TableProblem(line,
                     u"columns_from: the settings file " + Quoted(path) + u" does not exist.");
        return;
      }
    } catch (const std::exception& e) {
      TableProblem(line, u"columns_from: " + rtl::ErrorText(e));
      return;
    }
    const TStoredSettings* stored = sets.GetSettingsByName(setName);
    if (!stored) {
      TableProblem(line, u"columns_from: the settings file " + Quoted(path) +
                             u" has no column set " + Quoted(setName) + u".");
      return;
    }
    const rtl::TStringList& lines = stored->Settings();
    const int before = FTable->columns.Count();
    // Empty lines of the set are skipped. Each column's problems carry the columns_from line.
    for (int i = 0; i < lines.Count(); ++i)
      if (!lines[i].empty()) AddColumn(lines[i], line);
    if (FTable->columns.Count() == before)
      TableProblem(line, u"columns_from: the column set " + Quoted(setName) + u" has no columns.");
    FColumnsKnown = true;
  }

  // Names are gathered first, so a list with any entry that is not text adds no key column at all.
  // An empty list is refused.
  void ReadKey(const toml::node& ANode) {
    const String form = u"key must be a column name or a list of column names.";
    std::vector<std::pair<String, int>> names;
    if (const auto* one = ANode.as_string()) {
      names.emplace_back(U(one->get()), LineOf(ANode));
    } else if (const toml::array* list = ANode.as_array(); list && !list->empty()) {
      for (const toml::node& item : *list) {
        const auto* text = item.as_string();
        if (!text) {
          TableProblem(LineOf(item), form);
          return;
        }
        names.emplace_back(U(text->get()), LineOf(item));
      }
    } else {
      TableProblem(LineOf(ANode), form);
      return;
    }
    for (const auto& [name, line] : names) AddColumnName(name, line, u"key column ", FTable->key);
  }

  // Adds a column of the table to AList, or says (after AWhat) that it is no column or is
  // already there.
  void AddColumnName(const String& AName, int ALine, const String& AWhat,
                     std::vector<String>& AList) {
    // Looked up with exact case through HasColumn, which accepts any name while the columns are
    // unknown.
    if (!HasColumn(AName)) {
      TableProblem(ALine, AWhat + Quoted(AName) + u" is no column of the table.", AName);
    } else if (std::find(AList.begin(), AList.end(), AName) != AList.end()) {
      TableProblem(ALine, AWhat + Quoted(AName) + u" is given twice.", AName);
    } else {
      AList.push_back(AName);
    }
  }

  // unique = ["email", "code"]: columns whose values are all different.
  void ReadUnique(const toml::node& ANode) {
    // Unlike key, an entry that is not text is skipped alone, and an empty list is accepted.
    const toml::array* list = ANode.as_array();
    if (!list) {
      TableProblem(LineOf(ANode), u"unique must be a list of column names, such as [\"email\"].");
      return;
    }
    for (const toml::node& item : *list) {
      const auto* text = item.as_string();
      if (!text) {
        TableProblem(LineOf(item), u"unique: an entry is no column name.");
        continue;
      }
      AddColumnName(U(text->get()), LineOf(item), u"unique: ", FTable->unique);
    }
  }

  void ReadTypes(const toml::node& ANode) {
    const toml::table* types = ANode.as_table();
    if (!types) {
      TableProblem(LineOf(ANode),
                   u"types must be a table of column = \"type\", such as "
                   u"{ signed_up = \"date\" }.");
      return;
    }
    // Each key must first be a column, then its value must be a type ParseColumnType accepts.
    // Types are added in the order the keys are visited.
    for (auto&& [key, node] : *types) {
      const String column = U(key.str());
      const auto* text = node.as_string();
      TColumnType type;
      if (!HasColumn(column)) {
        TableProblem(LineOf(key.source()),
                     u"types: " + Quoted(column) + u" is no column of the table.", column);
      } else if (!text || !ParseColumnType(U(text->get()), type)) {
        TableProblem(LineOf(node),
                     u"types: the type of column " + Quoted(column) + u" must be one of " +
                         kTypeNames + u".",
                     column);
      } else {
        FTable->types.emplace_back(column, type);
      }
    }
  }

  const String& FPath;
  const String FFolder;
  const bool FReadColumnSets;
  TDataSetDescription& FDataSet;
  std::vector<TDataSetProblem>& FProblems;
  // Points at ReadTable's local table; null outside that call.
  TTableDescription* FTable = nullptr;  // the table being read
  bool FColumnsKnown = true;  // its columns were read (key and types are held against them)
  std::unordered_set<String> FColumns;          // the names of its columns
  // Finds duplicates that differ only in ASCII case.
  std::unordered_set<String> FColumnsInCase;    // the same in upper case
  std::unordered_map<String, int> FTableLines;  // the tables' names in upper case: their lines
  // Points at ReadTable's local label; null outside that call.
  const String* FLabel = nullptr;
};

}  // namespace

// Builds into a local description that is moved into ADataSet even on a syntax error, which then
// leaves only the file set. Returns true only when this call added no problem.
bool ReadDataSetText(std::string_view AText, const String& APath, TDataSetDescription& ADataSet,
                     std::vector<TDataSetProblem>& AProblems, bool AReadColumnSets) {
  TDataSetDescription dataSet;
  dataSet.file = APath;
  const size_t first = AProblems.size();
  // A byte-order mark is no part of the text.
  if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
  try {
    // toml::parse throws parse_error on bad syntax. The path names the source in toml++'s
    // locations.
    const toml::table root = toml::parse(AText, rtl::StringToUtf8(APath));
    TReader(APath, AReadColumnSets, dataSet, AProblems).Read(root);
  } catch (const toml::parse_error& e) {
    AProblems.push_back(
        {APath, LineOf(e.source()), {}, {}, u"TOML syntax: " + U(e.description()) + u"."});
  }
  // The keys of a TOML table are visited in name order: the problems in the file's order.
  std::stable_sort(
      AProblems.begin() + static_cast<std::ptrdiff_t>(first), AProblems.end(),
      [](const TDataSetProblem& a, const TDataSetProblem& b) { return a.line < b.line; });
  ADataSet = std::move(dataSet);
  return AProblems.size() == first;
}

bool ReadDataSetFile(const String& APath, TDataSetDescription& ADataSet,
                     std::vector<TDataSetProblem>& AProblems) {
  std::string bytes;
  try {
    rtl::ReadFileBytes(APath, kDataSetFileLimit, bytes);
  } catch (const std::exception& e) {
    ADataSet = TDataSetDescription();
    ADataSet.file = APath;
    AProblems.push_back({APath, 0, {}, {}, rtl::ErrorText(e)});
    return false;
  }
  return ReadDataSetText(bytes, APath, ADataSet, AProblems);
}

// Gives "file:line: message", for example "shop.toml:7: ...". A line of 0 is left out, and with no
// file and no line only the message remains.
String DataSetProblemText(const TDataSetProblem& AProblem) {
  String text = AProblem.file;
  if (AProblem.line > 0) {
    if (!text.empty()) text += u':';
    text += rtl::IntToStr(AProblem.line);
  }
  return text.empty() ? AProblem.message : text + u": " + AProblem.message;
}
