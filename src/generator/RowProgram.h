// The row program: a run's columns compiled once, before the first row, into an immutable
// plan that any number of threads share. Each thread keeps its own TRowState (buffers and
// where each rotate list stands) and asks for the values of one row at a time.
//
// A column's value is made in two stages, exactly as the value rules say: first the
// pattern is drawn and rotate names in it are replaced by lines (stage A), then the
// predefined %%...%% tags of every column are evaluated in column order (stage B). Where
// the compiler can prove from the pattern where every rotate name and tag stands, a stage
// is a short list of steps (draw this piece, copy this line, append the row number, copy
// that column); where text the generator draws could itself form a name or a tag, the
// stage falls back to the general text pass for that column only.
//
//   auto program = TRowProgram::Compile(columns, macros, rotates, options);
//   TRowState state;  program->Start(state, firstRow);
//   program->Generate(row, state);   // state.Values()[i] is column i's value
//
// The compiler (Compile, Describe, TagReadingSettings; RowProgramCompiler.cpp) draws a
// picture of each value (ValuePicture.h) and plans its rotate names and tags; the runner
// (Start, Generate and the two stages; RowProgram.cpp) only follows the plan, once per row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/ByteDraw.h"
#include "generator/ColumnType.h"
#include "generator/CompiledPattern.h"
#include "generator/MacroTags.h"
#include "generator/PredefinedTags.h"
#include "generator/RotateLists.h"
#include "generator/UniqueValues.h"
#include "generator/ValueTagSteps.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TRelationNames;

struct TRowProgramOptions {
  // Expand macro tags into the column patterns while compiling (a run's columns are given
  // unexpanded). Raises EMacroExpansionTooLong when a pattern grows past the value cap.
  bool expandMacros = true;
  bool rotateAsPatterns = false;  // rotate lines are patterns
  bool predefined = true;         // evaluate predefined tags
  TPredefinedTagSet allowed = kAllPredefinedTags;
  // Which relations the %%REF%% and %%PARENT%% tags name (a table of a data set); null:
  // a column holding one is refused. Outlives the program.
  const TRelationNames* relations = nullptr;
  // Plan the columns where their text is known. Off, every column takes the general text
  // passes (rotate names, then the tags of its whole text): the same values from the same
  // draws, slower. For comparing the two.
  bool plan = true;
  // The run's seed: with the column, the key of a unique column's permutation.
  uint64_t uniqueSeed = 0;
  // Columns made unique by name, as if their patterns held %%UNIQUE%% (may be null).
  const std::vector<rtl::String>* uniqueColumns = nullptr;
};

class TRowProgram;

// What one thread changes while it makes rows.
class TRowState {
 public:
  // The values of the last row, one per column (valid until the next Generate).
  const std::vector<rtl::StringView>& Values() const { return FValues; }
  // Which values of the last row are NULL (1) rather than text; a NULL value's text is empty.
  const std::vector<uint8_t>& Nulls() const { return FNulls; }
  const TRotateCursor& Cursor() const { return FCursor; }
  // The values of the columns drawn as bytes (TRowProgram::HoldBytes), by column; empty when
  // no column is. Such a column's entry in Values() is empty.
  const std::string_view* HeldBytes() const {
    return FHeldViews.empty() ? nullptr : FHeldViews.data();
  }

 private:
  friend class TRowProgram;
  struct Piece {
    uint32_t start;
    uint32_t length;
  };
  std::vector<rtl::String> FRaw;            // stage A text of each column
  std::vector<std::vector<Piece>> FPieces;  // where each drawn piece lies in FRaw
  std::vector<rtl::String> FFinal;          // stage B text, when it differs from FRaw
  std::vector<rtl::StringView> FValues;
  std::vector<uint8_t> FNulls;
  std::vector<rtl::StringView> FPassValues;      // what the general pass sees of the row
  std::vector<rtl::TRandomState> FColumnRandom;  // by column: its stream after stage A
  TRotateCursor FCursor;
  int64_t FRowCount = 0;  // the run's rows, for ordered ranges (0: not known)
  rtl::String FPattern;   // a pattern with rotate lines spliced in
  // The decimal text of row FRowTextOf (0: none yet) at FRowDigits[FRowBegin ..], counted on
  // by one from row to row rather than converted again.
  int64_t FRowTextOf = 0;
  uint8_t FRowBegin = kRowDigits;
  static constexpr uint8_t kRowDigits = 20;
  char16_t FRowDigits[kRowDigits] = {};
  rtl::String FScratch;
  // Columns drawn as bytes: a slot each in FHeldBytes, as long as the longest value.
  std::vector<uint8_t> FHeld;
  std::vector<size_t> FHeldAt;
  std::string FHeldBytes;
  std::vector<std::string_view> FHeldViews;
  std::vector<TByteDraw> FHeldDraws;  // by column: how a held column is drawn
};

class TRowProgram {
 public:
  // --- Compiling ---
  // Compiles the columns (lines Name=Pattern, every line a column; a line without '='
  // yields the empty string). The rotate lists are shared, read-only, with the program.
  // Raises rtl::EFileError when a %%LIST:Name%% names a file that cannot be read.
  static std::shared_ptr<const TRowProgram> Compile(const rtl::TStringList& AColumns,
                                                    const TMacroTags& AMacros,
                                                    std::shared_ptr<const TRotateLists> ARotates,
                                                    const TRowProgramOptions& AOptions);

  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  const rtl::String& ColumnName(int i) const { return FNames[static_cast<size_t>(i)]; }
  const std::vector<rtl::String>& ColumnNames() const { return FNames; }
  // The column's pattern after macro expansion.
  const rtl::String& ColumnPattern(int i) const { return FColumns[static_cast<size_t>(i)].pattern; }
  // The type of every value of the column (InferColumnType of its expanded pattern; Text
  // without predefined tags, or when a rotate list's name stands in the pattern).
  TColumnType ColumnType(int i) const { return FTypes[static_cast<size_t>(i)]; }
  const std::vector<TColumnType>& ColumnTypes() const { return FTypes; }

  // Whether column i's values can be drawn straight as bytes, each unit one ASCII byte: a
  // column drawn whole from a flat pattern of ASCII units, with no tags, not unique, and read by
  // no other column; or one that is the row's number alone, read by no other column and not
  // unique (a line drawn whole writes it; HoldBytes leaves it as text). AUnits receives what its
  // values may hold, so that an output can tell whether it writes them as they stand.
  bool CanDrawBytes(int i, TUnitSet& AUnits) const;
  // Adds column i's value (CanDrawBytes) to a program that draws a line's bytes; false when it
  // cannot be drawn as bytes. Drawing the columns' values in column order takes the draws
  // Generate takes.
  bool AddByteColumn(int i, TByteDraw& ADraw) const;

  // --- Running ---
  // True when every row takes a fixed number of lines from each rotate list, so where the
  // lists stand at any row can be computed (and rows can be made in any order).
  bool RotateUsesFixed() const { return FRotateUsesFixed; }
  // Prepares a state to make rows from AFirstRow on (1-based). With fixed rotate uses the
  // lists' positions are computed for that row; otherwise they start at the first line.
  // ARowCount is the run's (or table's) count of rows, which places the values of ordered
  // ranges: row k of ARowCount draws from the k-th of ARowCount slices of the range. With 0
  // (not known: a single value) an ordered range draws from its whole range.
  void Start(TRowState& AState, int64_t AFirstRow, int64_t ARowCount = 0) const;
  // Puts the rotate lists of a state Start prepared where row ARow finds them (fixed rotate
  // uses): rows can then be made from there on.
  void Seek(TRowState& AState, int64_t ARow) const;
  // Puts the rotate lists at the given steps (a run whose rows go on from another state).
  void SetCursor(TRowState& AState, const TRotateCursor& ACursor) const {
    AState.FCursor = ACursor;
  }
  // Makes the values of row ARow into AState, which Start prepared (rows of one state in
  // increasing order when the rotate uses are not fixed).
  void Generate(int64_t ARow, TRowState& AState) const;
  // From now on Generate draws the pattern columns marked 1 in AColumns (each one CanDrawBytes
  // allows; a row number stays text) as bytes into AState.HeldBytes(), leaving their text empty:
  // the same draws and values, with the characters AEscapes names escaped as they are written.
  void HoldBytes(TRowState& AState, const std::vector<uint8_t>& AColumns,
                 const TByteEscapes& AEscapes = {}) const;

  // Makes row ARow as Generate does, but with each stage of each column drawing from a
  // stream of its own (of AStreamKey), so that a column's value does not depend on which
  // other columns are made: with AOnly (null: every column) only the marked columns are
  // made, and the others' values are left as they were. AOnly must hold what ColumnsFor
  // gives for the columns wanted.
  void GenerateByColumn(int64_t ARow, TRowState& AState, uint64_t AStreamKey,
                        const std::vector<uint8_t>* AOnly) const;
  // The columns that making AColumns by column takes (1 for each): those, the columns their
  // values copy, and every column when rotate lists or the general text pass tie the columns
  // of a row together.
  std::vector<uint8_t> ColumnsFor(const std::vector<int>& AColumns) const;

  // Whether column i's values are unique (%%UNIQUE%%, or named unique), and its values.
  const TUniqueValues* UniqueValues(int i) const {
    return FColumns[static_cast<size_t>(i)].unique.get();
  }
  // Why a run of ARows rows cannot give every unique column different values (a message
  // naming the column, which AColumn receives), or the empty text when it can.
  rtl::String UniqueRowsProblem(int64_t ARows, rtl::String& AColumn) const;

  // The plan of column i as text, for tests and diagnostics: "whole", "general" or the
  // steps of each stage, e.g. "A: lit(x) gen rot(0) | B: piece(0) tag(%%ROW%%) copy(1)".
  rtl::String Describe(int i) const;

 private:
  // The plan: written by the compiler, read by the runner.
  static constexpr uint32_t kWholePattern = 0xFFFFFFFFu;  // a Gen step of the whole pattern
  // Unique: the value of the row's rank (UniqueValues.h); UniqueNull: NULL by a draw, else
  // the unique value.
  enum class AKind : uint8_t { Whole, Pieces, General, RotateAsPattern, Unique };
  enum class BKind : uint8_t { None, Planned, General, UniqueNull };
  enum class AStepKind : uint8_t { Lit, Gen, Rot };
  enum class BStepKind : uint8_t { Lit, Piece, Tag, Value, CopyFinal, CopyRaw };
  struct AStep {
    AStepKind kind;
    uint32_t index;   // Lit: offset in FText; Gen: the pattern's item; Rot: the list
    uint32_t length;  // Lit: length
  };
  struct BStep {
    BStepKind kind;
    uint32_t index;   // Lit: offset in FText; Piece: the piece; Tag, Value: the plan; Copy*: column
    uint32_t length;  // Lit: length; Copy*: the transforms (TTextTransforms::Steps)
  };
  struct Column {
    rtl::String pattern;
    std::shared_ptr<const TCompiledPattern> compiled;  // null for the empty pattern
    AKind a = AKind::Whole;
    BKind b = BKind::None;
    bool rawLiterals = true;  // stage A writes its literal text too (someone reads it)
    bool lineOnly = false;    // the value is one rotate line as it is: no pieces to keep
    bool drawsInA = true;     // stage A has something to do (pieces only: see RunStageA)
    // A stage may take random draws (false only where it provably takes none): a column
    // made by column seeds its stream only when it draws.
    bool aRandom = true, bRandom = true;
    std::vector<AStep> aSteps;
    std::vector<BStep> bSteps;
    bool bytes = false;  // its pattern may be drawn as bytes (CanDrawBytes)
    // Its value is the row's number alone (%%ROW%% or %%ROW:First,Increment%%), read by no
    // other column: a line drawn as bytes writes it from a counter. FPlans[rowPlan] says how.
    bool rowNumber = false;
    uint32_t rowPlan = 0;
    std::shared_ptr<const TUniqueValues> unique;  // a unique column's values
    TNullChance uniqueNull;                       // its %%NULL%% chance (UniqueNull)
  };
  class Compiler;

  void RunStageA(size_t c, int64_t row, TRowState& s) const;
  // Which stages of each column may draw (Column::aRandom, bRandom).
  void FindRandomStages();
  // Which columns may be drawn as bytes (Column::bytes).
  void FindByteColumns();
  void RunStageB(size_t c, int64_t row, TRowState& s) const;
  // The decimal text of row ARow (1 or more), from the state's count.
  static rtl::StringView RowText(int64_t ARow, TRowState& s);

  std::vector<Column> FColumns;
  std::vector<rtl::String> FNames;
  std::vector<TColumnType> FTypes;
  std::vector<TTagPlan> FPlans;
  TValueTagTable FValueTags;
  rtl::String FText;  // literal texts of the steps
  std::shared_ptr<const TRotateLists> FRotates;
  TRotateLineTable FPatternLines;  // rotate lines read as patterns, their value tags marked
  TRowProgramOptions FOptions;
  rtl::TFormatSettings FSettings;     // how tags read dates and times
  std::vector<uint64_t> FRotateUses;  // lines each row takes from each list
  bool FRotateUsesFixed = true;
  bool FAnyGeneralTags = false;
};

// The settings predefined tags read dates and times with: the user's locale with
// year-month-day dates separated by '-' and times by ':'.
rtl::TFormatSettings TagReadingSettings();
