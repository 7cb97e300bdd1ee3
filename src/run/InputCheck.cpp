/*
 * Builds the pattern check's view of the window's generate inputs and adds two findings of its own
 * to what CheckPatterns reports. PatternCheckInputs copies the memos and switches, decides Sql and
 * expands the delimiter. CheckGenerateInputs runs the pattern check on that view. It then warns
 * when delimited output quotes with its own delimiter, and when predefined tags are evaluated and
 * a column holds a Ref or Parent tag.
 */
#include "run/InputCheck.h"

#include "generator/ValueTagSteps.h"
#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"
#include "run/GenerateRun.h"

TPatternCheckInputs PatternCheckInputs(const TGenerateInputs& AInputs) {
  TPatternCheckInputs in;
  in.Columns = AInputs.Columns;
  in.MacroTagLines = AInputs.MacroTagLines;
  in.Rotates = AInputs.Rotates;
  in.RotateAsPatterns = AInputs.RotateAsPatterns;
  in.EvaluatePredefinedTags = AInputs.EvaluatePredefinedTags;
  // A database takes the values themselves: no delimiter joins them.
  in.Sql = AInputs.Mode == gmSQL && AInputs.Database == TDatabaseKind::None;
  in.Delimiter = ExpandDelimiter(AInputs.Delimiter);
  return in;
}

std::vector<TPatternWarning> CheckGenerateInputs(const TGenerateInputs& AInputs) {
  const TPatternCheckInputs in = PatternCheckInputs(AInputs);
  std::vector<TPatternWarning> warnings = CheckPatterns(in);
  // Delimited text whose quote is its delimiter: every quote also splits the line, so no
  // reader can tell where a value ends.
  const bool delimited = AInputs.Mode != gmSQL &&
                         !(AInputs.Mode == gmFile && AInputs.FileRows == TFileRows::JSONLines);
  // The quote is compared with the expanded delimiter, not the typed one. An empty quote never
  // warns, and SQL and JSON Lines output are never checked here.
  if (delimited && AInputs.QuoteValues && !AInputs.QuoteChar.empty() &&
      AInputs.QuoteChar == in.Delimiter)
    warnings.push_back({TPatternFinding::pfQuoteIsDelimiter, u"quote",
                        u"the quote \"" +
                            rtl::StringReplace(AInputs.QuoteChar, u"\t", u"^t", rtl::rfReplaceAll) +
                            u"\" is also the delimiter, so a reader cannot tell where a value ends",
                        u"use another quote or delimiter, such as \" and ,"});
  // The relation tags name other tables, which only a data set has: the run refuses them.
  for (int i = 0; in.EvaluatePredefinedTags && i < AInputs.Columns.Count(); ++i) {
    const rtl::String& line = AInputs.Columns.Get(i);
    const size_t eq = line.find(u'=');
    // A line with no = or one starting with = has no column name to report, so it is skipped.
    if (eq == rtl::String::npos || eq == 0) continue;
    // Each kind is searched for once per line, so a line yields at most two warnings, one per
    // kind, each naming its first occurrence.
    for (const TValueTagKind kind : {TValueTagKind::Ref, TValueTagKind::Parent}) {
      const rtl::StringView prefix = TValueTagTable::Prefix(kind);
      // The search starts just after the =, so the column name itself can never hold a match.
      const size_t at = rtl::FindAsciiText(prefix, line, eq + 1);
      if (at == rtl::String::npos) continue;
      // The quoted tag runs through its closing %%. For example, at=2 and end=10 give substr(2,
      // 10), which covers indexes 2..11. With no closing %% the rest of the line is quoted.
      const size_t end = line.find(u"%%", at + prefix.size());
      const rtl::String tag =
          end == rtl::String::npos ? line.substr(at) : line.substr(at, end + 2 - at);
      warnings.push_back({TPatternFinding::pfRelationOutsideDataSet,
                          u"column " + line.substr(0, eq),
                          tag + u" refers to another table: it works only in a data set",
                          u"make the tables with qvrn --dataset FILE"});
    }
  }
  return warnings;
}
