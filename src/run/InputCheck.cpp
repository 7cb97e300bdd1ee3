#include "run/InputCheck.h"

#include "run/GenerateRun.h"

TPatternCheckInputs PatternCheckInputs(const TGenerateInputs& AInputs) {
  TPatternCheckInputs in;
  in.Columns = AInputs.Columns;
  in.Macroses = AInputs.Macroses;
  in.Rotates = AInputs.Rotates;
  in.RotateRegExp = AInputs.RotateRegExp;
  in.PredefinedMacroses = AInputs.PredefinedMacroses;
  // A database takes the values themselves: no delimiter joins them.
  in.Sql = AInputs.Mode == gmSQL && AInputs.Database == TDatabaseKind::None;
  in.Delimiter = TGenerateRun::ExpandDelimiter(AInputs.Delimiter);
  return in;
}

std::vector<TPatternWarning> CheckGenerateInputs(const TGenerateInputs& AInputs) {
  return CheckPatterns(PatternCheckInputs(AInputs));
}
