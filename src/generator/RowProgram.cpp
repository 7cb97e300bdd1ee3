/*
 * Makes a row's column values in two stages. Stage A draws each column's raw text: a compiled
 * pattern, its pieces, rotate lines, or a unique value ranked by row. Stage B builds the final
 * value from planned steps, such as literal text, pieces of the raw text, predefined and value
 * tags, and copies of other columns; a general tag pass can run over the whole row. TRowState
 * holds one caller's buffers and rotate cursors: Start sizes them, then Generate or
 * GenerateByColumn fills FValues and FNulls for each row. FindByteColumns, FindRandomStages and
 * ColumnsFor analyse the columns so callers can draw some columns straight as bytes, seed
 * per-column random streams, or make only the columns they need.
 */
#include "generator/RowProgram.h"

#include <algorithm>

#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {
// Apart the seeds of a row's columns: an odd number unlike the generator's own seeding step,
// so that no two columns' seeds run into each other's.
constexpr uint64_t kColumnStreamStep = 0xD1B54A32D192ED03ull;
}  // namespace

using rtl::String;
using rtl::StringView;

// Every per-column buffer is sized to the column count, and each rotate list gets a cursor at 0.
// Seek then moves those cursors to where AFirstRow starts, so a range that begins mid-run hands
// out the lines the earlier rows would have left.
void TRowProgram::Start(TRowState& S, int64_t AFirstRow, int64_t ARowCount) const {
  const size_t n = FColumns.size();
  S.FRowCount = ARowCount;
  S.FRaw.resize(n);
  S.FPieces.resize(n);
  S.FFinal.resize(n);
  S.FValues.resize(n);
  S.FNulls.assign(n, 0);
  S.FPassValues.resize(n);
  S.FColumnRandom.resize(n);
  const size_t lists = FRotates ? static_cast<size_t>(FRotates->Count()) : 0;
  S.FCursor.assign(lists, 0);
  Seek(S, AFirstRow);
}

void TRowProgram::Seek(TRowState& S, int64_t AFirstRow) const {
  const size_t lists = S.FCursor.size();
  // Cursors can be placed only when every row takes a fixed number of steps from each list
  // (FRotateUses); otherwise they stay where they are.
  if (!FRotateUsesFixed || lists == 0) return;
  // Row r starts at (r - 1) * uses in each list's cycle.
  for (size_t l = 0; l < lists; ++l) {
    const uint64_t count = static_cast<uint64_t>(FRotates->List(static_cast<int>(l)).Count());
    if (count == 0) continue;
    // Both factors are reduced modulo count first, and the product is taken in 128 bits so it
    // cannot overflow. For count 5, 3 uses per row and AFirstRow 4: 3 × 3 = 9, and 9 mod 5 gives
    // cursor 4, which equals (4 − 1) × 3 mod 5. Rows are numbered from 1.
    const unsigned __int128 step =
        static_cast<unsigned __int128>(static_cast<uint64_t>(AFirstRow - 1) % count) *
        (FRotateUses[l] % count);
    S.FCursor[l] = static_cast<uint64_t>(step % count);
  }
}

void TRowProgram::RunStageA(size_t c, int64_t row, TRowState& s) const {
  const Column& col = FColumns[c];
  String& raw = s.FRaw[c];
  raw.clear();
  switch (col.a) {
    case AKind::Whole:
      if (col.compiled) col.compiled->AppendTo(raw);
      break;
    case AKind::Pieces: {
      // The raw text stays empty here, and stage B writes the literal text straight from FText.
      if (!col.drawsInA) break;  // only literal text that nobody reads as drawn
      // The column is a single rotate line, so no pieces are recorded.
      if (col.lineOnly) {
        const uint32_t list = col.aSteps[0].index;
        FRotates->List(static_cast<int>(list)).AppendLineAt(s.FCursor[list]++, raw);
        return;
      }
      auto& pieces = s.FPieces[c];
      pieces.clear();
      TGenBudget budget = TCompiledPattern::BudgetFor(raw);
      for (const AStep& step : col.aSteps) {
        // Each piece's offset and length are recorded, so that a Piece step in stage B can copy
        // that part alone.
        const uint32_t start = static_cast<uint32_t>(raw.size());
        switch (step.kind) {
          case AStepKind::Lit:
            // A literal never records a piece, so piece indexes count only Gen and Rot steps.
            if (col.rawLiterals) raw.append(FText, step.index, step.length);
            continue;
          case AStepKind::Gen:
            if (step.index == kWholePattern) {
              col.compiled->AppendTo(raw);
            } else {
              col.compiled->AppendPiece(step.index, raw, budget);
            }
            break;
          case AStepKind::Rot:
            // The list's cursor is shared by every column of the row, so each use moves the cycle
            // on for the columns after it.
            FRotates->List(static_cast<int>(step.index)).AppendLineAt(s.FCursor[step.index]++, raw);
            break;
        }
        pieces.push_back(TRowState::Piece{start, static_cast<uint32_t>(raw.size() - start)});
      }
      break;
    }
    case AKind::General:
      if (col.compiled) col.compiled->AppendTo(raw);
      // Rotate names are replaced inside the text the pattern drew.
      FRotates->ReplaceNames(raw, false, s.FCursor, s.FScratch);
      break;
    case AKind::Unique:
      // Rows are numbered from 1; ranks from 0.
      col.unique->Append(static_cast<uint64_t>(row - 1), raw);
      break;
    case AKind::RotateAsPattern:
      // List names in a copy of the pattern become "(line)", or the FPatternLines line for that
      // step where one is kept, and the result is then compiled and drawn.
      s.FPattern = col.pattern;
      FRotates->ReplaceNames(s.FPattern, true, s.FCursor, s.FScratch, &FPatternLines);
      TCompiledPattern::Get(s.FPattern)->AppendTo(raw);
      break;
  }
}

// Keeps the row number's decimal digits right-aligned in FRowDigits, with the first digit at
// FRowBegin. The next row after the cached one is handled by incrementing the digits in place; any
// other row is converted in full.
StringView TRowProgram::RowText(int64_t ARow, TRowState& s) {
  constexpr uint8_t end = TRowState::kRowDigits;
  char16_t* const digits = s.FRowDigits;
  if (ARow != s.FRowTextOf) {
    // A carry runs from the right. "199" becomes "200", and "99" becomes "100", where the digit
    // '1' is written just before FRowBegin once the leftmost nine has turned to zero.
    if (s.FRowTextOf > 0 && ARow == s.FRowTextOf + 1) {
      // The next row: the last digit goes up, carrying over the nines before it.
      for (uint8_t i = end; i-- > 0;) {
        if (digits[i] != u'9') {
          ++digits[i];
          break;
        }
        digits[i] = u'0';
        if (i == s.FRowBegin) {
          digits[--s.FRowBegin] = u'1';
          break;
        }
      }
    } else {
      // A full conversion handles the first row text and any jump.
      auto v = static_cast<uint64_t>(ARow);
      uint8_t i = end;
      do {
        digits[--i] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
      } while (v != 0);
      s.FRowBegin = i;
    }
    s.FRowTextOf = ARow;
  }
  return StringView(digits + s.FRowBegin, end - s.FRowBegin);
}

void TRowProgram::RunStageB(size_t c, int64_t row, TRowState& s) const {
  const Column& col = FColumns[c];
  switch (col.b) {
    case BKind::None:
      s.FValues[c] = s.FRaw[c];
      s.FNulls[c] = 0;
      return;
    case BKind::Planned: {
      String& out = s.FFinal[c];
      out.clear();
      bool isNull = false;
      const String& raw = s.FRaw[c];
      for (const BStep& step : col.bSteps) {
        switch (step.kind) {
          case BStepKind::Lit: out.append(FText, step.index, step.length); break;
          case BStepKind::Piece: {
            const TRowState::Piece& p = s.FPieces[c][step.index];
            out.append(raw, p.start, p.length);
            break;
          }
          case BStepKind::Tag: {
            const TTagPlan& plan = FPlans[step.index];
            // Positive rows of a ptRow tag reuse the cached digits; every other tag goes through
            // AppendTagResult.
            if (plan.kind == ptRow && row > 0) {
              out.append(RowText(row, s));
            } else {
              AppendTagResult(plan, row, out, s.FRowCount);
            }
            break;
          }
          case BStepKind::Value:
            // A value tag may set isNull for the whole value.
            TValueTagTable::Append(FValueTags.Plans()[step.index], out, isNull, row, s.FRowCount);
            break;
          case BStepKind::CopyFinal:
          case BStepKind::CopyRaw: {
            const size_t at = out.size();
            out.append(step.kind == BStepKind::CopyFinal ? s.FValues[step.index]
                                                         : StringView(s.FRaw[step.index]));
            // For copies, step.length holds the text transform flags, and they apply only to the
            // copied text, which starts at at.
            if (step.length != 0) ApplyTextTransforms(TTextTransforms{step.length}, out, at);
            break;
          }
        }
      }
      if (out.size() > kMaxGeneratedValueLength) CutToValueCap(out);
      if (isNull) out.clear();  // a NULL has no text, also for columns that refer to it
      s.FNulls[c] = isNull;
      s.FValues[c] = out;
      return;
    }
    case BKind::UniqueNull: {
      // The NULL is drawn per row; a value that is not NULL is the unique raw text.
      const bool isNull = DrawNull(col.uniqueNull);
      s.FNulls[c] = isNull;
      s.FValues[c] = isNull ? StringView() : StringView(s.FRaw[c]);
      return;
    }
    case BKind::General: {
      String& out = s.FFinal[c];
      // Predefined tags are evaluated first, then value tags, both over the whole value, with the
      // row's other columns visible through FPassValues.
      out = s.FRaw[c];
      // Columns to the left are finished; this one and those to the right are as drawn.
      for (size_t j = 0; j < FColumns.size(); ++j)
        s.FPassValues[j] = j < c ? s.FValues[j] : StringView(s.FRaw[j]);
      TTagRow tagRow;
      tagRow.row = row;
      tagRow.rowCount = s.FRowCount;
      tagRow.allowed = FOptions.allowed;
      tagRow.settings = &FSettings;
      tagRow.names = &FNames;
      tagRow.values = &s.FPassValues;
      EvaluateTags(out, tagRow, s.FScratch);
      bool isNull = false;
      FValueTags.Evaluate(out, isNull, s.FScratch, row, s.FRowCount);
      if (isNull) out.clear();
      s.FNulls[c] = isNull;
      s.FValues[c] = out;
      return;
    }
  }
}

// All stage A work runs before any stage B, so a copy step can read the raw text of any column. A
// column held as bytes writes into its slot in FHeldBytes, and FHeldViews[c] points at the result;
// its FRaw[c] stays empty.
void TRowProgram::Generate(int64_t ARow, TRowState& S) const {
  const size_t n = FColumns.size();
  const uint8_t* held = S.FHeld.empty() ? nullptr : S.FHeld.data();
  for (size_t c = 0; c < n; ++c) {
    const Column& col = FColumns[c];
    if (col.a != AKind::Whole) {
      RunStageA(c, ARow, S);
      continue;
    }
    // The commonest column, a pattern drawn whole, without the call.
    String& raw = S.FRaw[c];
    raw.clear();
    if (held != nullptr && held[c]) {
      char* slot = S.FHeldBytes.data() + S.FHeldAt[c];
      rtl::TLocalRandom random;
      char* end = S.FHeldDraws[c].Draw(slot, random);
      random.Save();
      S.FHeldViews[c] = std::string_view(slot, static_cast<size_t>(end - slot));
      continue;
    }
    if (col.compiled) col.compiled->AppendTo(raw);
  }
  for (size_t c = 0; c < n; ++c) {
    if (FColumns[c].b != BKind::None) {
      RunStageB(c, ARow, S);
      continue;
    }
    S.FValues[c] = S.FRaw[c];
    S.FNulls[c] = 0;
  }
}

// Each column draws from its own stream, seeded with AStreamKey + c × kColumnStreamStep (wrapping
// modulo 2^64), so its values do not depend on which other columns are made. Columns that draw
// nothing skip the seeding. AOnly, when given, limits the work to the flagged columns.
void TRowProgram::GenerateByColumn(int64_t ARow, TRowState& S, uint64_t AStreamKey,
                                   const std::vector<uint8_t>* AOnly) const {
  const size_t n = FColumns.size();
  // Column c draws from stream c: its pattern first, then its tags, from where its pattern
  // left the stream.
  for (size_t c = 0; c < n; ++c) {
    if (AOnly && !(*AOnly)[c]) continue;
    const Column& col = FColumns[c];
    if (col.aRandom || col.bRandom) rtl::RandSeed(AStreamKey + c * kColumnStreamStep);
    RunStageA(c, ARow, S);
    // Other columns reseed the generator between the two stages, so this column's state after
    // stage A is saved here and restored before its stage B.
    if (col.bRandom) S.FColumnRandom[c] = rtl::SaveRandom();
  }
  for (size_t c = 0; c < n; ++c) {
    if (AOnly && !(*AOnly)[c]) continue;
    const Column& col = FColumns[c];
    if (col.b == BKind::None) {
      S.FValues[c] = S.FRaw[c];
      S.FNulls[c] = 0;
      continue;
    }
    if (col.bRandom) rtl::RestoreRandom(S.FColumnRandom[c]);
    RunStageB(c, ARow, S);
  }
}

namespace {
// Longer values are drawn as text: a slot of a state holds the longest value of its column.
constexpr size_t kMaxHeldBytes = 4096;
}  // namespace

// A column is marked for byte drawing only when no general pass runs and the column meets all of
// these: it is a whole flat pattern of at most 4096 bytes, has no stage B, is not unique, is read
// by no copy step, and TByteDraw can draw it. A column that is just the row's number, through a
// valid ptRow or ptRowRange tag alone, is marked rowNumber instead.
void TRowProgram::FindByteColumns() {
  // The general pass reads every value of the row as text.
  bool anyGeneral = FAnyGeneralTags;
  std::vector<bool> read(FColumns.size(), false);
  for (const Column& col : FColumns) {
    if (col.b == BKind::General) anyGeneral = true;
    for (const BStep& step : col.bSteps)
      if (step.kind == BStepKind::CopyFinal || step.kind == BStepKind::CopyRaw)
        read[step.index] = true;
  }
  if (anyGeneral) return;
  for (size_t c = 0; c < FColumns.size(); ++c) {
    Column& col = FColumns[c];
    col.bytes = col.a == AKind::Whole && col.b == BKind::None && !col.unique && !read[c] &&
                col.compiled && col.compiled->IsFlat() &&
                col.compiled->FlatLongest() <= kMaxHeldBytes && TByteDraw::CanDraw(*col.compiled);
    // The row's number alone: stage A writes only the tag's own text, which nobody reads,
    // and stage B is that one tag, which draws nothing.
    const bool literalOnly = std::all_of(col.aSteps.begin(), col.aSteps.end(),
                                         [](const AStep& s) { return s.kind == AStepKind::Lit; });
    if (col.a == AKind::Pieces && literalOnly && !col.lineOnly && col.b == BKind::Planned &&
        col.bSteps.size() == 1 && col.bSteps[0].kind == BStepKind::Tag && !col.unique && !read[c]) {
      const TTagPlan& plan = FPlans[col.bSteps[0].index];
      if (plan.valid && plan.problem.empty() && (plan.kind == ptRow || plan.kind == ptRowRange)) {
        col.rowNumber = true;
        col.rowPlan = col.bSteps[0].index;
      }
    }
  }
}

// A row-number column adds the sequence first + (row − 1) × step; a plain ptRow tag uses 1 and 1.
bool TRowProgram::AddByteColumn(int i, TByteDraw& ADraw) const {
  const Column& col = FColumns[static_cast<size_t>(i)];
  if (col.rowNumber) {
    // %%ROW%% is the row itself: 1 + (row - 1) * 1.
    const TTagPlan& plan = FPlans[col.rowPlan];
    return plan.kind == ptRow ? ADraw.AddRowNumber(1, 1)
                              : ADraw.AddRowNumber(plan.first, plan.step);
  }
  if (!col.bytes) return false;
  ADraw.AddPattern(*col.compiled);
  return true;
}

// The units of a row-number column come from the tag kind's result units, not from a pattern.
bool TRowProgram::CanDrawBytes(int i, TUnitSet& AUnits) const {
  const Column& col = FColumns[static_cast<size_t>(i)];
  if (col.rowNumber) {
    AUnits = TUnitSet();
    AUnits.AddText(TagResultUnits(FPlans[col.rowPlan].kind));
    return true;
  }
  if (!col.bytes) return false;
  AUnits = col.compiled->Units();
  return true;
}

// Slots are laid out back to back, each as long as its draw's longest value. If columns 0 and 2
// are held with longest values of 10 and 36 bytes, their slots start at 0 and 10, and room is 46.
void TRowProgram::HoldBytes(TRowState& S, const std::vector<uint8_t>& AColumns,
                            const TByteEscapes& AEscapes) const {
  const size_t n = FColumns.size();
  S.FHeld.assign(n, 0);
  S.FHeldAt.assign(n, 0);
  S.FHeldViews.assign(n, std::string_view());
  S.FHeldDraws.assign(n, TByteDraw(AEscapes));
  size_t room = 0;
  for (size_t c = 0; c < n && c < AColumns.size(); ++c) {
    if (!AColumns[c] || !FColumns[c].bytes || !AddByteColumn(static_cast<int>(c), S.FHeldDraws[c]))
      continue;
    S.FHeld[c] = 1;
    S.FHeldAt[c] = room;
    room += S.FHeldDraws[c].Longest();
  }
  S.FHeldBytes.assign(room, '\0');
  // When nothing is held, FHeld is emptied, so Generate takes the text path for every column.
  if (room == 0) {
    S.FHeld.clear();
    S.FHeldViews.clear();
    S.FHeldDraws.clear();
  }
}

// Marks whether each stage draws random numbers, so that GenerateByColumn seeds and saves a stream
// only where one is used.
void TRowProgram::FindRandomStages() {
  for (Column& col : FColumns) {
    switch (col.a) {
      case AKind::Whole: {
        // A pattern of literal text alone draws nothing.
        std::vector<TCompiledPattern::TPiece> pieces;
        // A whole pattern draws nothing only when TopPieces succeeds and every top piece is
        // literal.
        col.aRandom = col.compiled && !(col.compiled->TopPieces(pieces) &&
                                        std::all_of(pieces.begin(), pieces.end(),
                                                    [](const auto& p) { return p.literal; }));
        break;
      }
      case AKind::Pieces:
        col.aRandom = std::any_of(col.aSteps.begin(), col.aSteps.end(),
                                  [](const AStep& s) { return s.kind == AStepKind::Gen; });
        break;
      case AKind::General:
      case AKind::RotateAsPattern: col.aRandom = true; break;
      case AKind::Unique: col.aRandom = false; break;
    }
    // A Planned stage B is random when any tag is not a column, row, row range, date, time or
    // datetime tag, or when any value tag is not Parent.
    col.bRandom = col.b == BKind::General || col.b == BKind::UniqueNull;
    if (col.b != BKind::Planned) continue;
    for (const BStep& step : col.bSteps) {
      if (step.kind == BStepKind::Tag) {
        const TPredefinedTagKind k = FPlans[step.index].kind;
        if (k != ptColumn && k != ptRow && k != ptRowRange && k != ptDate && k != ptTime &&
            k != ptDateTime)
          col.bRandom = true;
      } else if (step.kind == BStepKind::Value) {
        if (FValueTags.Plans()[step.index].kind != TValueTagKind::Parent) col.bRandom = true;
      }
    }
  }
}

// Returns a flag for each column that making AColumns requires. When rotate lists or a general
// pass are used, every column is flagged; otherwise the result is the closure over copy steps, so
// a requested column that copies column 3 also flags 3. Duplicate and out-of-range indexes are
// skipped.
std::vector<uint8_t> TRowProgram::ColumnsFor(const std::vector<int>& AColumns) const {
  const size_t n = FColumns.size();
  // Rotate lists go on from column to column, and the general pass reads the whole row.
  bool whole = FAnyGeneralTags;
  for (const Column& col : FColumns) {
    if (col.a == AKind::General || col.a == AKind::RotateAsPattern || col.b == BKind::General ||
        std::any_of(col.aSteps.begin(), col.aSteps.end(),
                    [](const AStep& s) { return s.kind == AStepKind::Rot; }))
      whole = true;
  }
  std::vector<uint8_t> need(n, whole ? 1 : 0);
  if (whole) return need;
  std::vector<size_t> todo;
  for (int c : AColumns) todo.push_back(static_cast<size_t>(c));
  while (!todo.empty()) {
    const size_t c = todo.back();
    todo.pop_back();
    if (c >= n || need[c]) continue;
    need[c] = 1;
    for (const BStep& step : FColumns[c].bSteps)
      if (step.kind == BStepKind::CopyFinal || step.kind == BStepKind::CopyRaw)
        todo.push_back(step.index);
  }
  return need;
}

// Reports the first unique column whose capacity is below ARows. Two cases are told apart: the
// pattern has fewer distinct values than the rows asked for, or it has enough values but can place
// fewer of them without repeats. The result is empty when every column fits or ARows is at most 0.
String TRowProgram::UniqueRowsProblem(int64_t ARows, String& AColumn) const {
  for (size_t c = 0; c < FColumns.size(); ++c) {
    const TUniqueValues* unique = FColumns[c].unique.get();
    if (unique == nullptr || ARows <= 0 ||
        unique->Capacity() >= static_cast<TUniqueValues::TCount>(ARows))
      continue;
    AColumn = FNames[c];
    const String rows = rtl::IntToStr(ARows);
    if (unique->Count() < static_cast<TUniqueValues::TCount>(ARows))
      return u"Column \"" + FNames[c] + u"\": the pattern has " +
             TUniqueValues::CountText(unique->Count()) + u" different values, fewer than the " +
             rows + u" rows asked for.";
    return u"Column \"" + FNames[c] + u"\": " + unique->CapacityProblem() + u" without repeats (" +
           TUniqueValues::CountText(unique->Capacity()) + u" rows at most, " + rows +
           u" asked for).";
  }
  return {};
}
