// The value tags of a run (%%NUM:Min,Max%%, %%NULL:Percent%%, %%LIST:Name%%, %%UUID%%) as
// steps. Their parameters are read as they stand, never as pattern text: when a run is
// compiled each tag in a column's pattern is replaced by a mark (two units the pattern
// language passes through as literals and no text holds: U+FDD0 and a number), so the
// generated value carries the mark wherever the pattern put the tag; the mark is then
// evaluated with the predefined tags. Tags that reach a value only as text (from a rotate
// line or a referenced column) are evaluated from that text by the same table.
//
//   TValueTagTable table;
//   table.MarkTags(pattern);             // while compiling; may raise rtl::EFileError (%%LIST%%)
//   table.Append(plan, out, isNull);     // per row, one draw
//   table.Evaluate(value, isNull, scratch);   // the general pass over a value's text
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/ValueTags.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

enum class TValueTagKind : uint8_t { Num, Null, List, Uuid };

// The first unit of a mark; the second is kValueTagMarkBase + the plan's index.
constexpr char16_t kValueTagMark = 0xFDD0;
constexpr char16_t kValueTagMarkBase = 0xE000;
constexpr size_t kMaxValueTagPlans = 0x1900;  // the private-use units after the base

struct TValueTagPlan {
  TValueTagKind kind = TValueTagKind::Uuid;
  bool valid = true;  // false: the tag yields the empty string
  TNumRange num;
  TNullChance chance;
  std::shared_ptr<const rtl::TUtf8Lines> lines;
};

class TValueTagTable {
 public:
  // Replaces each value tag in APattern by a mark and keeps its plan. Names of %%LIST%% are
  // resolved now (built-in lists, else files read once): a missing file raises
  // rtl::EFileError naming it.
  void MarkTags(rtl::String& APattern);
  // Resolves the %%LIST%% names written in AText (rotate lines that bring tags as text), so
  // the general pass finds them without reading files while rows are made.
  void ResolveListsIn(rtl::StringView AText);

  const std::vector<TValueTagPlan>& Plans() const { return FPlans; }
  // The plan a mark's second unit names, or null.
  const TValueTagPlan* PlanOfMark(char16_t AUnit) const;

  // One draw of a plan: its text appended to AOut, or ANull set (%%NULL%% drew a NULL).
  static void Append(const TValueTagPlan& APlan, rtl::String& AOut, bool& ANull);
  // The general pass over a value's text: value tags written as text (each kind over the
  // whole text, in the order NUM, NULL, LIST, UUID), then the marks. Linear in the length
  // of S. ANull is set when a %%NULL%% drew a NULL.
  void Evaluate(rtl::String& S, bool& ANull, rtl::String& AScratch) const;

  // The characters a result of the plan may hold (for the row program's analysis).
  rtl::String ResultUnits(const TValueTagPlan& APlan) const;

 private:
  TValueTagPlan Plan(TValueTagKind AKind, rtl::StringView AParams);

  std::vector<TValueTagPlan> FPlans;
  TListTagSources FSources;
  // Lists resolved for tags written as text: name (as written) and lines.
  std::vector<std::pair<rtl::String, std::shared_ptr<const rtl::TUtf8Lines>>> FTextLists;
};
