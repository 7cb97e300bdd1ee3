// The row value generator's configuration and its one-call interfaces: the macro tags, the
// rotate lists, the switches and the date settings of a run. A run compiles them with its
// columns into a TRowProgram (generator/RowProgram.h), which makes the rows; the calls
// here serve single values and templates.
//
//   TRowValueGenerator q;
//   q.SetMacroTagLines(tags);  q.LoadRotates(rotates);        // once per run
//   auto program = q.Compile(columns);                   // then rows from the program
//   q.GenerateValues(row, columns, values, false);       // or one row, compiled per call
#pragma once

#include <cstdint>
#include <memory>

#include "generator/MacroTags.h"
#include "generator/PredefinedTags.h"
#include "generator/RotateLists.h"
#include "generator/RowProgram.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TRowValueGenerator : public rtl::TObject {
 public:
  TRowValueGenerator();
  ~TRowValueGenerator() override;
  TRowValueGenerator(const TRowValueGenerator&) = delete;
  TRowValueGenerator& operator=(const TRowValueGenerator&) = delete;

  TPredefinedTagSet AllowedPredefinedTags() const { return FAllowedPredefinedTags; }
  void SetAllowedPredefinedTags(TPredefinedTagSet v) { FAllowedPredefinedTags = v; }
  bool RotateAsPatterns() const { return FRotateAsPatterns; }
  void SetRotateAsPatterns(bool v) { FRotateAsPatterns = v; }
  bool EvaluatePredefinedTags() const { return FEvaluatePredefinedTags; }
  void SetEvaluatePredefinedTags(bool v) { FEvaluatePredefinedTags = v; }
  const rtl::TFormatSettings& FmtStngs() const { return FFmtStngs; }

  // Replaces the macro tags (lines TagName=Pattern); a tag used in another tag's pattern
  // is stored before the first tag that uses it. Lines without a name are skipped.
  void SetMacroTagLines(const rtl::TStringList& AMacroTagLines);
  // The macro tags in their stored order.
  rtl::TStringList MacroTagLines() const { return FMacros.Lines(); }
  const TMacroTags& MacroTags() const { return FMacros; }
  // Replaces the rotate lists (lines TagName=FilePath) and loads their files, shuffled by
  // the calling thread's random source. A file that cannot be read raises rtl::EFileError;
  // the lists before it stay loaded.
  void LoadRotates(const rtl::TStringList& ARotates);
  int RotateCount() const { return FRotates->Count(); }
  const TRotateList& Rotate(int index) const { return FRotates->List(index); }
  std::shared_ptr<const TRotateLists> Rotates() const { return FRotates; }

  // Replaces macro tag names in S (case of ASCII letters ignored): by "(" + pattern + ")"
  // when AAsPattern, else by a value generated from the pattern. Raises EMacroExpansionTooLong
  // when S would grow past the value cap.
  void ExpandMacroTags(rtl::String& S, bool AAsPattern) const { FMacros.Expand(S, AAsPattern); }

  // The row program of these columns (lines Name=Pattern) under the current configuration.
  // With AExpandMacros the macro tags are expanded into the patterns first.
  // ARelations names the relations of a data set's table (may be null: none). AUniqueSeed
  // keys the unique columns' values (the run's seed); AUniqueColumns names columns made
  // unique without %%UNIQUE%% in their patterns (may be null).
  std::shared_ptr<const TRowProgram> Compile(
      const rtl::TStringList& AColumns, bool AExpandMacros = false,
      const TRelationNames* ARelations = nullptr, uint64_t AUniqueSeed = 0,
      const std::vector<rtl::String>* AUniqueColumns = nullptr) const;

  // One value per line of AColumns into AValues, at the same indexes: the columns are
  // compiled for this call; the rotate lists go on where the previous call left them.
  void GenerateValues(int64_t ARow, const rtl::TStringList& AColumns, rtl::TStringList& AValues,
                      bool AExpandMacroTags);

  // Fills the template APattern (it is not read as a pattern): macro tags by generated
  // values, rotate tags, group tags %!Name!% and predefined tags. AAsPattern has no effect.
  void GenerateValue(const rtl::String& APattern, bool AAsPattern, rtl::String& AValue,
                     int64_t ARow, const rtl::TStringList* AColumns,
                     const rtl::TStringList* AValues, bool AExpandMacroTags);
  // Forgets the remembered group values.
  void StartGroup();

 private:
  void ProcessGroups(rtl::String& S);

  TMacroTags FMacros;
  std::shared_ptr<TRotateLists> FRotates;
  TRotateCursor FCursor;  // where the lists stand for the one-call interfaces
  TRowState FState;
  TPredefinedTagSet FAllowedPredefinedTags = kAllPredefinedTags;
  bool FRotateAsPatterns = false;
  bool FEvaluatePredefinedTags = true;
  rtl::TFormatSettings FFmtStngs;
  std::unique_ptr<rtl::TStringList> FGroupValues;
};
