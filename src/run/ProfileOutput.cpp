/*
 * Turns each row into a record that a data profile can count, and reads those records back into
 * the profile. TProfileRecordFormat writes, per row, an optional length-prefixed line from the
 * inner format, then a 32-bit length and the bytes of each profiled column's value. TProfileSink
 * walks these records in a chunk, adds each value to its column, and passes the gathered inner
 * lines to the inner sink in one call.
 */
#include "run/ProfileOutput.h"

#include "generator/RowProgram.h"

using rtl::StringView;

std::vector<uint8_t> TProfileRecordFormat::ByteColumns(const TRowProgram& AProgram) const {
  // The inner line writes the held bytes as drawn, escapes included, while the records need
  // the values themselves: only the inner's columns that can draw no escaped byte are held.
  if (FInner) {
    std::vector<uint8_t> columns = FInner->ByteColumns(AProgram);
    const TByteEscapes escapes = FInner->ByteEscapes();
    bool any = false;
    for (size_t c = 0; c < columns.size(); ++c) {
      TUnitSet units;
      if (columns[c] && AProgram.CanDrawBytes(static_cast<int>(c), units)) {
        // The scan stops as soon as the column is cleared; any escaped ASCII unit the column can
        // draw disqualifies it.
        for (size_t u = 0; u < escapes.before.size() && columns[c]; ++u)
          if (escapes.before[u] != 0 && units.ascii[u]) columns[c] = 0;
      } else {
        columns[c] = 0;
      }
      any = any || columns[c];
    }
    // An empty vector means no column is drawn as bytes, as in the path without an inner format.
    if (!any) columns.clear();
    return columns;
  }
  std::vector<uint8_t> columns(static_cast<size_t>(AProgram.ColumnCount()), 0);
  bool any = false;
  for (const size_t c : FWritten) {
    TUnitSet units;
    // Indexes beyond the program's column count are skipped, not reported.
    if (c >= columns.size() || !AProgram.CanDrawBytes(static_cast<int>(c), units)) continue;
    columns[c] = 1;
    any = true;
  }
  if (!any) columns.clear();
  return columns;
}

void TProfileRecordFormat::AppendRow(int64_t ARow, const std::vector<StringView>& AValues,
                                     const std::vector<uint8_t>& ANulls, TByteBuffer& AOut,
                                     bool AStopsHere, const std::string_view* AHeld) const {
  if (FInner) {
    // Four bytes are committed as a placeholder and overwritten with the inner line's length once
    // it is known. If the inner format writes 12 bytes, the length is Size - at - 4 = 12, which
    // WriteRows reads back with ReadValueLength.
    const size_t at = AOut.Size();
    AOut.Reserve(sizeof(uint32_t));
    AOut.Commit(sizeof(uint32_t));
    FInner->AppendRow(ARow, AValues, ANulls, AOut, AStopsHere, AHeld);
    const auto length = static_cast<uint32_t>(AOut.Size() - at - sizeof(uint32_t));
    AOut.Overwrite(at, &length, sizeof length);
  }
  AppendValueRecords(FWritten, AValues, ANulls, AOut, AHeld);
}

void TProfileSink::WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) {
  const size_t columns = FProfile.ColumnCount();
  FLines.Clear();
  FLineEnds.clear();
  // A row is read, hashed and its sketches' memory asked for one row ahead of being added,
  // so that the fetches of every column overlap with the counting of the row before.
  FValues[0].resize(columns);
  FValues[1].resize(columns);
  size_t start = 0;
  // Runs ACount + 1 times. Step r reads row r into one slot and adds row r - 1 from the other
  // slot. With ACount 2: step 0 reads row 0; step 1 reads row 1 and adds row 0; step 2 only adds
  // row 1.
  for (size_t r = 0; r <= ACount; ++r) {
    std::vector<TPendingValue>& next = FValues[r % 2];
    if (r < ACount) {
      const char* p = ABytes.data() + start;
      if (FInner) {
        const uint32_t line = ReadValueLength(p);
        FLines.Append(std::string_view(p, line));
        FLineEnds.push_back(static_cast<uint32_t>(FLines.Size()));
        p += line;
      }
      for (size_t c = 0; c < columns; ++c) {
        TPendingValue& v = next[c];
        v.Length = ReadValueLength(p);
        if (v.Length == kNullRecordLength) continue;
        v.Bytes = p;
        v.Hash = HashValue(std::string_view(p, v.Length));
        FProfile.Column(c).Prefetch(v.Hash);
        p += v.Length;
      }
      // The next record starts at AEnds[r], not at p.
      start = AEnds[r];
    }
    if (r == 0) continue;
    for (size_t c = 0; c < columns; ++c) {
      const TPendingValue& v = FValues[(r - 1) % 2][c];
      if (v.Length == kNullRecordLength) {
        FProfile.Column(c).AddNull();
      } else {
        FProfile.Column(c).Add(std::string_view(v.Bytes, v.Length), v.Hash);
      }
    }
    FProfile.EndRow();
  }
  if (FInner && !FLineEnds.empty())
    FInner->WriteRows(FLines.View(), FLineEnds.data(), FLineEnds.size());
}
