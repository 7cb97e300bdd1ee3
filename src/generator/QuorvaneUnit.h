// The row value generator: for every column line Name=Pattern it expands macro tags and
// rotate lists, draws a value from the pattern and then evaluates the predefined %%...%%
// tags (row numbers, dates and times, other columns of the row).
//
//   TQuorvane q;
//   q.SetMacroses(tags);  q.LoadRotates(rotates);        // once per run
//   for (int64_t row = 1; row <= n; ++row) q.GenerateValues(row, columns, values, false);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TCompiledPattern;

// The kinds of predefined tag, in the order they are evaluated.
enum TPMacrosIndex : uint8_t {
  pmiColumn,
  pmiRow,
  pmiRowRange,
  pmiDate,
  pmiDateRange,
  pmiTime,
  pmiTimeRange,
  pmiDateTime,
  pmiDateTimeRange,
  pmiFormatDT,
};
constexpr int kPMacrosCount = 10;

// A set of kinds: bit i stands for kind i.
using TPMacrosIndexSet = uint16_t;
constexpr TPMacrosIndexSet kAllPMacroses = 1023;
constexpr TPMacrosIndexSet PMacrosBit(TPMacrosIndex k) {
  return static_cast<TPMacrosIndexSet>(1u << k);
}

// The text shown to the user for each kind; it also defines what is searched for.
inline constexpr std::array<std::u16string_view, kPMacrosCount> PMacrosTemplates = {
    u"%%=Name%%",
    u"%%ROW%%",
    u"%%ROW:First,Increment%%",
    u"%%DATE%%",
    u"%%DATE:Start,End%%",
    u"%%TIME%%",
    u"%%TIME:Start,End%%",
    u"%%DATETIME%%",
    u"%%DATETIME:Start,End%%",
    u"%%FORMATDT:yyyy-mm-dd hh:nn:ss,Start,End%%",
};

// What is searched for in a value ("%%ROW:" or the whole "%%ROW%%"), and whether the kind
// reads parameters up to the next "%%".
rtl::StringView PMacrosPrefix(TPMacrosIndex k);
bool PMacrosHasParams(TPMacrosIndex k);

// One rotate list: the lines of a file in a random order, handed out in turn, repeating.
class TRotateList : public rtl::TObject {
 public:
  explicit TRotateList(const rtl::String& AName);

  const rtl::String& Name() const { return FName; }
  // Replaces the lines with those of the file, shuffled; the next line is the first.
  // Raises rtl::EFileError naming the file when it cannot be read.
  void LoadFromFile(const rtl::String& FileName);
  // The next line, wrapping around; the empty string when there are no lines.
  const rtl::String& NextLine();
  const rtl::TStringList& Lines() const { return *FList; }

 private:
  rtl::String FName;
  std::unique_ptr<rtl::TStringList> FList;
  int FCurrent = 0;
};

class TQuorvane : public rtl::TObject {
 public:
  TQuorvane();
  ~TQuorvane() override;
  TQuorvane(const TQuorvane&) = delete;
  TQuorvane& operator=(const TQuorvane&) = delete;

  TPMacrosIndexSet AllowedPMacroses() const { return FAllowedPMacroses; }
  void SetAllowedPMacroses(TPMacrosIndexSet v) { FAllowedPMacroses = v; }
  bool RotateRegExp() const { return FRotateRegExp; }
  void SetRotateRegExp(bool v) { FRotateRegExp = v; }
  bool PredefinedMacroses() const { return FPredefinedMacroses; }
  void SetPredefinedMacroses(bool v) { FPredefinedMacroses = v; }
  const rtl::TFormatSettings& FmtStngs() const { return FFmtStngs; }

  // Replaces the macro tags (lines TagName=Pattern); a tag used in another tag's pattern
  // is stored before the first tag that uses it. Lines without a name are skipped.
  void SetMacroses(const rtl::TStringList& AMacroses);
  // The macro tags in their stored order.
  const rtl::TStringList& Macroses() const { return *FMacroses; }
  // Replaces the rotate lists (lines TagName=FilePath) and loads their files. A file that
  // cannot be read raises rtl::EFileError; the lists before it stay loaded.
  void LoadRotates(const rtl::TStringList& ARotates);
  int RotateCount() const { return static_cast<int>(FRotates.size()); }
  TRotateList& Rotate(int index) { return *FRotates[static_cast<size_t>(index)]; }

  // Replaces macro tag names in S (case of ASCII letters ignored): by "(" + pattern + ")"
  // when ARegExp, else by a value generated from the pattern.
  void ProcessMacroses(rtl::String& S, bool ARegExp);

  // One value per line of AColumns into AValues, at the same indexes. AValues' lines are
  // overwritten in place when it already has one per column, so a row costs no list work.
  void GenerateValues(int64_t ARow, const rtl::TStringList& AColumns, rtl::TStringList& AValues,
                      bool AProcessMacroses);

  // Fills the template APattern (it is not read as a pattern): macro tags by generated
  // values, rotate tags, group tags %!Name!% and predefined tags. ARegExp has no effect.
  void GenerateValue(const rtl::String& APattern, bool ARegExp, rtl::String& AValue,
                     int64_t ARow, const rtl::TStringList* AColumns,
                     const rtl::TStringList* AValues, bool AProcessMacroses);
  // Forgets the remembered group values.
  void StartGroup();

 private:
  struct Macro {
    rtl::String name;
    rtl::String pattern;
    rtl::String group;  // "(" + pattern + ")"
  };
  // The parameters of a %%DATE:Start,End%% tag, read.
  struct DateRange {
    bool valid = false;
    rtl::TDateTime start = 0;
    int64_t span = 0;
    // The start is a whole day and the range stays within years 1899 to 9999: a draw is
    // start day + offset, decoded directly.
    bool wholeDays = false;
    int64_t startDay = 0;
  };
  // A value that is one predefined tag and nothing else (%%ROW%%, %%DATE:a,b%%, %%=Name%%),
  // its parameters read once, so each row costs a few direct steps instead of the search of
  // every kind. Valid for the value text it was made from (ColumnProgram::tagText).
  struct SingleTag {
    bool planned = false;  // the value is such a tag of a kind listed below
    TPMacrosIndex kind = pmiColumn;
    int64_t first = 0;     // pmiRowRange
    int64_t step = 1;
    DateRange dates;       // pmiDateRange
    rtl::String name;      // pmiColumn: the referenced column's name
    // pmiColumn: the referenced column's index (-1: none) in the column list of this id
    // and text version; resolved again when the list changes.
    int column = -1;
    uint64_t columnsId = 0;
    uint64_t columnsVersion = 0;
  };
  struct ColumnProgram {
    rtl::String text;
    std::shared_ptr<const TCompiledPattern> program;
    bool mayHoldTag = false;  // this row's value may contain a '%'
    // The kinds of tag found in the value tagText (valid when tagKindsKnown).
    bool tagKindsKnown = false;
    TPMacrosIndexSet tagKinds = 0;
    rtl::String tagText;
    SingleTag single;  // valid with tagKinds
    // A value text that holds no rotate name (a lone %%ROW%% and the like repeats every
    // row), for the rotate names of FRotatesVersion.
    rtl::String rotateFreeText;
    uint64_t rotateFreeVersion = 0;
    bool IsRotateFree(rtl::StringView value, uint64_t version) const;
    void SetRotateFree(rtl::StringView value, uint64_t version) {
      rotateFreeText.assign(value);
      rotateFreeVersion = version;
    }
  };

  // True when some rotate tag was replaced.
  bool ProcessRotates(rtl::String& S, bool ARegExp);
  // False when no value of the column's pattern can hold the start of a rotate tag name.
  bool MayHoldRotateTag(const ColumnProgram& cp) const;
  void ProcessGroups(rtl::String& S);
  void ProcessPredefinedMacroses(rtl::String& S, int64_t ARow, const rtl::TStringList* AColumns,
                                 const rtl::TStringList* AValues, rtl::TFormatSettings& Settings);
  // The same, with the kinds of tag present in S (a superset) already known.
  void ProcessPredefinedMacroses(rtl::String& S, TPMacrosIndexSet AKinds, int64_t ARow,
                                 const rtl::TStringList* AColumns, const rtl::TStringList* AValues,
                                 rtl::TFormatSettings& Settings);
  // Reads the parameters of %%DATE:Start,End%%.
  DateRange ReadDateRange(rtl::StringView P) const;
  // Appends a draw from the range (nothing when it is not valid).
  static void AppendDateFromRange(const DateRange& range, rtl::String& R);
  // The plan of a value whose possible tag kinds are AKinds.
  SingleTag PlanSingleTag(rtl::StringView V, TPMacrosIndexSet AKinds) const;
  // Appends the result of a planned tag that reads nothing of the row (all but pmiColumn).
  static void AppendSingleTag(const SingleTag& plan, int64_t ARow, rtl::String& R);
  // The index of the column a planned %%=Name%% refers to (-1: none), found again when the
  // column list has changed.
  static int ResolveColumn(SingleTag& plan, const rtl::TStringList& AColumns);
  // Evaluates a planned tag into FTagBuf, as the general pass would.
  void EvaluateSingleTag(SingleTag& plan, int64_t ARow, const rtl::TStringList& AColumns,
                         const rtl::TStringList& AValues);
  // The result of one predefined tag into R (cleared first).
  void PredefinedResult(TPMacrosIndex k, rtl::StringView P, int64_t ARow,
                        const rtl::TStringList* AColumns, const rtl::TStringList* AValues,
                        rtl::TFormatSettings& Settings, rtl::String& R);

  std::unique_ptr<rtl::TStringList> FMacroses;
  std::vector<Macro> FMacroList;  // FMacroses split once into name and pattern
  std::vector<std::unique_ptr<TRotateList>> FRotates;
  uint64_t FRotatesVersion = 1;  // changes with every LoadRotates
  TPMacrosIndexSet FAllowedPMacroses = kAllPMacroses;
  bool FRotateRegExp = false;
  bool FPredefinedMacroses = true;
  rtl::TFormatSettings FFmtStngs;
  std::unique_ptr<rtl::TStringList> FGroupValues;

  // The first character of each rotate tag name in either case (ASCII only); with a name
  // starting elsewhere (Wide) every value is searched.
  std::array<bool, 128> FRotateLeads{};
  std::vector<char16_t> FRotateLeadChars;  // the characters set in FRotateLeads
  bool FRotateLeadsWide = false;
  // The parameters of the last %%DATE:Start,End%% tag of the general path, read.
  rtl::String FDateRangeParams;
  bool FDateRangeKnown = false;
  DateRange FDateRange;

  // Buffers reused from row to row.
  std::vector<ColumnProgram> FColumnPrograms;
  // The column list FColumnPrograms were made from (ListId 0: none, or made per row).
  uint64_t FColumnsId = 0;
  uint64_t FColumnsVersion = 0;
  rtl::TFormatSettings FRowSettings;  // the row's copy of FFmtStngs
  rtl::String FPatternBuf;
  rtl::String FTagBuf;
  rtl::String FResultBuf;
  rtl::String FSpliceBuf;
  rtl::String FTagParams;
};
