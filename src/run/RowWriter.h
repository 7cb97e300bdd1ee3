// The row loop of a generation run: the run's settings record and GenerateRows, which
// makes the rows of the run's row program on several threads in fixed blocks and writes
// their lines, in row order, through the run's line writer.
//
// Block b holds rows b*kBlockRows+1 .. (b+1)*kBlockRows; its random draws come from the
// stream (seed, b), so the bytes depend on the seed alone, never on the thread count or on
// which thread made which block.
//
//   TGenerateRowsSettings grs;  ... filled by TGenerateRun::Prepare ...
//   GenerateRows(grs, progress);   // on the run's worker thread
#pragma once

#include <cstdint>
#include <memory>

#include "run/RowFormat.h"

class TLineWriter;
class TProgress;
class TRowProgram;

// Rows per block: part of what a seed means, so it never changes with the machine.
constexpr int64_t kBlockRows = 4096;

// The settings of one run. The writer, the program and the format are owned by the run
// (TGenerateRun); the record only refers to them while the run lasts.
struct TGenerateRowsSettings {
  TGenerateMode mode = gmList;
  TLineWriter* outLines = nullptr;
  std::shared_ptr<const TRowProgram> program;
  const TRowFormat* format = nullptr;
  int64_t nRows = 0;      // rows of the whole run
  int64_t firstRow = 1;   // the rows this run writes: firstRow .. firstRow + partRows - 1
  int64_t partRows = 0;
  uint64_t seed = 0;
  int threads = 1;        // threads that make rows (the writer is the calling thread)
  // Filled while the rows are written: rows the target has taken in full (handed to the
  // system for a file; a failure after that loses only what a temporary file held).
  int64_t rowsFlushed = 0;
};

// The rows of [firstRow, firstRow + partRows) in the row range of the whole run. K-th of N
// consecutive slices of ARows rows (1 <= K <= N).
void PartRange(int64_t ARows, int64_t AK, int64_t AN, int64_t& AFirstRow, int64_t& ACount);

// Writes the rows (fewer after a Break: complete lines only, always a prefix of the rows
// in order). Counts them on AProgress as they are written and checks its Terminated flag
// after every row on every thread. Errors of the rows or the writer propagate after every
// thread has stopped; the rows written before them stay written and counted.
void GenerateRows(TGenerateRowsSettings& AGRS, TProgress& AProgress);
