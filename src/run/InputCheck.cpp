#include "run/InputCheck.h"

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
  in.Delimiter = TGenerateRun::ExpandDelimiter(AInputs.Delimiter);
  return in;
}

std::vector<TPatternWarning> CheckGenerateInputs(const TGenerateInputs& AInputs) {
  const TPatternCheckInputs in = PatternCheckInputs(AInputs);
  std::vector<TPatternWarning> warnings = CheckPatterns(in);
  // Delimited text whose quote is its delimiter: every quote also splits the line, so no
  // reader can tell where a value ends.
  const bool delimited = AInputs.Mode != gmSQL &&
                         !(AInputs.Mode == gmFile && AInputs.FileRows == TFileRows::JSONLines);
  if (delimited && AInputs.QuoteValues && !AInputs.QuoteChar.empty() &&
      AInputs.QuoteChar == in.Delimiter)
    warnings.push_back({TPatternFinding::pfQuoteIsDelimiter, u"quote",
                        u"the quote \"" +
                            rtl::StringReplace(AInputs.QuoteChar, u"\t", u"^t", rtl::rfReplaceAll) +
                            u"\" is also the delimiter, so a reader cannot tell where a value ends",
                        u"use another quote or delimiter, such as \" and ,"});
  return warnings;
}
