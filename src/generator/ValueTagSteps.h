// The value tags of a run (%%NUM:Min,Max%%, %%NULL:Percent%%, %%LIST:Name%%, %%UUID%%,
// %%PICK:Value=Weight,...%%) as
// steps. Their parameters are read as they stand, never as pattern text: when a run is
// compiled each tag in a column's pattern is replaced by a mark (two units the pattern
// language passes through as literals and no text holds: U+FDD0 and a number), so the
// generated value carries the mark wherever the pattern put the tag; the mark is then
// evaluated with the predefined tags. Where the pattern would not draw the mark whole (a
// repeat after the tag, or the tag inside a class), the tag stays text, as a predefined tag
// does: %%UUID%%{3} draws %%UUID%%%%%% and so yields a UUID and %%. Tags that reach a value
// as text (from a rotate line, a referenced column, or text the pattern draws) are
// evaluated from that text by the same table, on every path.
//
//   TValueTagTable table;
//   table.MarkTags(pattern);             // while compiling; may raise rtl::EFileError (%%LIST%%)
//   table.Append(plan, out, isNull);     // per row, one draw
//   table.Evaluate(value, isNull, scratch);   // the general pass over a value's text
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "generator/ValueTags.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

enum class TValueTagKind : uint8_t { Num, Null, List, Uuid, Pick, Ref, Parent };

class TRelationNames;

// The first unit of a mark; the second is kValueTagMarkBase + the plan's index.
constexpr char16_t kValueTagMark = 0xFDD0;
constexpr char16_t kValueTagMarkBase = 0xE000;
constexpr size_t kMaxValueTagPlans = 0x1900;  // the private-use units after the base

struct TValueTagPlan {
  TValueTagKind kind = TValueTagKind::Uuid;
  bool valid = true;  // false: the tag yields the empty string
  TNumRange num;
  TNullChance chance;
  // List: the values (null until resolved), the transforms written after the name, and the
  // parameters as written. A weighted file whose weights cannot be drawn leaves problem
  // saying why, and a draw raises EBadTagParameters with it.
  std::shared_ptr<const TListValues> list;
  TTextTransforms transforms;
  rtl::String listName;
  // Pick: the table, or null when the parameters cannot be read; then problem says why
  // (the tag and its fault) and a draw raises EBadTagParameters with it. Num: a shape that
  // cannot be read leaves the plan not valid with its problem, and a draw raises as well.
  std::shared_ptr<const TPickTable> pick;
  // Ref, Parent: the relation the parameters name (-1: none; then problem says why and a
  // draw raises EBadTagParameters with it).
  int relation = -1;
  rtl::String problem;
};

class TValueTagTable {
 public:
  TValueTagTable();
  ~TValueTagTable();
  TValueTagTable(const TValueTagTable&) = delete;
  TValueTagTable& operator=(const TValueTagTable&) = delete;

  // What is searched for (ASCII case ignored) and whether parameters follow up to "%%".
  static rtl::StringView Prefix(TValueTagKind AKind);
  static bool HasParams(TValueTagKind AKind);

  // Replaces each value tag in APattern by a mark and keeps its plan; a tag the pattern
  // would not draw whole stays text. Names of %%LIST%% tags that are marked are resolved
  // now (built-in lists, else files read once): a missing file raises rtl::EFileError.
  void MarkTags(rtl::String& APattern);
  // Resolves the %%LIST%% names and reads the %%PICK%% tags written in AText (rotate lines
  // that bring tags as text), so the general pass finds them without reading files or
  // building tables while rows are made. A %%PICK%% tag that cannot be read, a list file
  // whose weights cannot be drawn, or a %%NUM%% tag whose shape cannot be read, raises
  // EBadTagParameters for AWhere (the column or rotate list: its message starts with AWhat,
  // "Column \"c\"", its Where is AWhere).
  void ResolveTagsIn(rtl::StringView AText, rtl::StringView AWhat, rtl::StringView AWhere);
  // Raises EBadTagParameters as ResolveTagsIn does when a plan from AFirst on is a
  // %%PICK%% tag whose parameters cannot be read, a %%LIST%% file whose weights cannot be
  // drawn, a %%NUM%% tag whose shape cannot be read, or a relation tag that names no relation.
  void RefuseBadTags(size_t AFirst, rtl::StringView AWhat, rtl::StringView AWhere) const;
  // The relations the %%REF%% and %%PARENT%% tags name (set before the tags are marked;
  // null: they name none, outside a data set). Outlives the table.
  void SetRelationNames(const TRelationNames* ANames) { FRelations = ANames; }
  // Plans a tag that the text a pattern draws forms where the row program knows it stands;
  // returns the plan's index. A %%LIST%% file is read now (may raise rtl::EFileError).
  uint32_t PlanText(TValueTagKind AKind, rtl::StringView AParams);

  const std::vector<TValueTagPlan>& Plans() const { return FPlans; }
  // The plan a mark's second unit names, or null.
  const TValueTagPlan* PlanOfMark(char16_t AUnit) const;

  // One draw of a plan: its text appended to AOut, or ANull set (%%NULL%% drew a NULL, or a
  // relation's value is a NULL). A %%PICK%% plan without a table, a %%LIST%% plan whose
  // weights cannot be drawn, a %%NUM%% plan whose shape cannot be read, and a relation tag
  // without a relation or outside a data set's row, raise EBadTagParameters.
  // ARow of ARowCount (0: not known) places the value of an ordered %%NUM%% range.
  static void Append(const TValueTagPlan& APlan, rtl::String& AOut, bool& ANull, int64_t ARow = 1,
                     int64_t ARowCount = 0);
  // The general pass over a value's text: value tags written as text (each kind over the
  // whole text, in the order NUM, NULL, LIST, UUID, PICK), then the marks. Linear in the length
  // of S. ANull is set when a %%NULL%% drew a NULL. A %%LIST%% name (or %%PICK%% tag) that
  // only drawn text forms is read the first time it is met (once for all threads); a file
  // that cannot be read raises rtl::EFileError, a %%PICK%% tag that cannot be read
  // EBadTagParameters.
  void Evaluate(rtl::String& S, bool& ANull, rtl::String& AScratch, int64_t ARow = 1,
                int64_t ARowCount = 0) const;

  // The characters a result of the plan may hold (for the row program's analysis).
  rtl::String ResultUnits(const TValueTagPlan& APlan) const;

 private:
  // A plan of the parameters; a %%LIST%% name is kept, not yet resolved.
  static TValueTagPlan Plan(TValueTagKind AKind, rtl::StringView AParams);
  // Plan, with a relation tag's relation resolved by ANames (may be null).
  static TValueTagPlan PlanWith(TValueTagKind AKind, rtl::StringView AParams,
                                const TRelationNames* ANames);
  void ResolveList(TValueTagPlan& APlan);
  // The list of a %%LIST%% tag's parameters met as text while rows are made.
  const TListTag& TextList(rtl::StringView AParams) const;
  // The table of a %%PICK%% tag's parameters met as text while rows are made.
  const TPickTable& TextPick(rtl::StringView AParams) const;

  std::vector<TValueTagPlan> FPlans;
  const TRelationNames* FRelations = nullptr;
  // The lists read while compiling, by their names as written: the general pass finds them
  // here without a lock (nothing is added while rows are made).
  TListTagSources FSources;
  // The %%PICK%% tables of the rotate lines, by their parameters as written (read-only
  // while rows are made, as FSources).
  std::map<rtl::String, std::shared_ptr<const TPickTable>, std::less<>> FPicks;
  // Lists named only by text drawn while rows are made, read under a lock the first time
  // and found without it after that.
  struct TLateLists;
  std::unique_ptr<TLateLists> FLate;
};
