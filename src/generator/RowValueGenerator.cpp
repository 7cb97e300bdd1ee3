/*
 * Keeps a generator's configuration and serves it two ways. Compile packs the switches into
 * TRowProgramOptions and passes them, the macros and the shared rotate lists to
 * TRowProgram::Compile. GenerateValues compiles its columns on every call and runs the program on
 * the kept FState, carrying the rotate positions in FCursor from one call to the next.
 * GenerateValue fills a template in a fixed order: macro tags, rotate names, group tags, then
 * predefined tags.
 */
#include "generator/RowValueGenerator.h"

#include "generator/TextSearch.h"
#include "rtl/SysUtils.h"

TRowValueGenerator::TRowValueGenerator()
    : FRotates(std::make_shared<TRotateLists>()),
      FFmtStngs(TagReadingSettings()),
      FGroupValues(std::make_unique<rtl::TStringList>()) {}

TRowValueGenerator::~TRowValueGenerator() = default;

void TRowValueGenerator::SetMacroTagLines(const rtl::TStringList& AMacroTagLines) {
  FMacros.Set(AMacroTagLines);
}

void TRowValueGenerator::LoadRotates(const rtl::TStringList& ARotates) {
  // A fresh set: programs compiled before keep the lists they were made with.
  FRotates = std::make_shared<TRotateLists>();
  // The old positions index lists that are gone; once emptied, the next GenerateValues starts
  // every new list at position 0.
  FCursor.clear();
  FRotates->Load(ARotates);
}

std::shared_ptr<const TRowProgram> TRowValueGenerator::Compile(
    const rtl::TStringList& AColumns, bool AExpandMacros, const TRelationNames* ARelations,
    uint64_t AUniqueSeed, const std::vector<rtl::String>* AUniqueColumns) const {
  TRowProgramOptions options;
  options.uniqueSeed = AUniqueSeed;
  options.uniqueColumns = AUniqueColumns;
  options.relations = ARelations;
  options.expandMacros = AExpandMacros;
  options.rotateAsPatterns = FRotateAsPatterns;
  options.predefined = FEvaluatePredefinedTags;
  options.allowed = FAllowedPredefinedTags;
  return TRowProgram::Compile(AColumns, FMacros, FRotates, options);
}

void TRowValueGenerator::GenerateValues(int64_t ARow, const rtl::TStringList& AColumns,
                                        rtl::TStringList& AValues, bool AExpandMacroTags) {
  const auto program = Compile(AColumns, AExpandMacroTags);
  // Start comes before SetCursor and Generate, and after Generate the cursor is copied back, so
  // the next call goes on from where this one stopped.
  program->Start(FState, 1);
  FCursor.resize(static_cast<size_t>(FRotates->Count()), 0);
  program->SetCursor(FState, FCursor);
  program->Generate(ARow, FState);
  FCursor = FState.Cursor();
  const auto& values = FState.Values();
  const int n = static_cast<int>(values.size());
  // AValues is rebuilt only when its count differs; otherwise its lines are overwritten in place.
  if (AValues.Count() != n) {
    AValues.Clear();
    for (int i = 0; i < n; ++i) AValues.Add(rtl::String());
  }
  for (int i = 0; i < n; ++i) {
    AValues.EditLine(i, [&](rtl::String& line) { line.assign(values[static_cast<size_t>(i)]); });
  }
}

void TRowValueGenerator::GenerateValue(const rtl::String& APattern, bool /*AAsPattern*/,
                                       rtl::String& AValue, int64_t ARow,
                                       const rtl::TStringList* AColumns,
                                       const rtl::TStringList* AValues, bool AExpandMacroTags) {
  AValue = APattern;
  if (AExpandMacroTags) FMacros.Expand(AValue, false);
  rtl::String scratch;
  FRotates->ReplaceNames(AValue, FRotateAsPatterns, FCursor, scratch);
  ProcessGroups(AValue);
  if (!FEvaluatePredefinedTags) return;
  std::vector<rtl::String> names;
  std::vector<rtl::StringView> values;
  // Names are the parts before '=' of each column line (empty when a line has no '='), at the same
  // indexes as AValues; the values are views into AValues, which lives past EvaluateTags.
  if (AColumns != nullptr && AValues != nullptr) {
    for (int i = 0; i < AColumns->Count(); ++i) {
      const rtl::String& line = AColumns->Get(i);
      const size_t eq = line.find(u'=');
      names.push_back(eq == rtl::String::npos ? rtl::String() : line.substr(0, eq));
    }
    for (int i = 0; i < AValues->Count(); ++i) values.push_back(AValues->Get(i));
  }
  TTagRow row;
  row.row = ARow;
  row.allowed = FAllowedPredefinedTags;
  row.settings = &FFmtStngs;
  if (AColumns != nullptr && AValues != nullptr) {
    row.names = &names;
    row.values = &values;
  }
  EvaluateTags(AValue, row, scratch);
}

void TRowValueGenerator::ProcessGroups(rtl::String& S) {
  int p = 1;
  for (;;) {
    const int open = PosTextEx(u"%!", S, p);
    if (open == 0) return;
    const int close = PosTextEx(u"!%", S, open + 2);
    if (close == 0) return;
    // Positions are 1-based: for "a%!X!%b", open is 2 and close is 5, so the name is substr(3, 1)
    // = "X", and the replace starts at index 1 for 5 characters, covering "%!X!%".
    const rtl::String group =
        S.substr(static_cast<size_t>(open + 1), static_cast<size_t>(close - open - 2));
    rtl::String value;
    int found = -1;
    for (int i = 0; i < FGroupValues->Count(); ++i) {
      const rtl::String& line = FGroupValues->Get(i);
      const size_t eq = line.find(u'=');
      if (eq != rtl::String::npos && rtl::SameText(rtl::StringView(line).substr(0, eq), group)) {
        found = i;
        value = line.substr(eq + 1);
        break;
      }
    }
    // A group seen for the first time is read as a macro tag name, expanded and rotated, then
    // remembered, so later uses of the same name (case ignored) get the same value until
    // StartGroup.
    if (found < 0) {
      value = u"%" + group + u"%";
      FMacros.Expand(value, false);
      rtl::String scratch;
      FRotates->ReplaceNames(value, FRotateAsPatterns, FCursor, scratch);
      FGroupValues->Add(group + u"=" + value);
    }
    S.replace(static_cast<size_t>(open - 1), static_cast<size_t>(close + 2 - open), value);
    // Searching again from just after the inserted value keeps a value that holds %! from being
    // read as a group.
    p = open + static_cast<int>(value.size());
  }
}

void TRowValueGenerator::StartGroup() { FGroupValues->Clear(); }
