// The row loop of a generation run: the run's settings record and GenerateRows, which
// makes the rows of the run's row program on several threads in fixed blocks, turns them
// into bytes with the run's row format, and hands them, in row order, to the run's sink (a
// line writer, or a database).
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
class TRowSink;
class TRowProgram;
class TRowSource;

// Rows per block: part of what a seed means, so it never changes with the machine.
constexpr int64_t kBlockRows = 4096;

// The settings of one run. The writer, the program and the format are owned by the run
// (TGenerateRun); the record only refers to them while the run lasts.
struct TGenerateRowsSettings {
  TLineWriter* outLines = nullptr;  // the text outputs' writer (the sink when sink is null)
  TRowSink* sink = nullptr;         // where the rows go
  std::shared_ptr<const TRowProgram> program;
  // Makes the rows instead of the program's blocks, when set: each row from its own stream
  // (a table of a data set). The program still names the columns.
  std::shared_ptr<const TRowSource> rows;
  const TRowEncoder* format = nullptr;
  int64_t nRows = 0;     // rows of the whole run
  int64_t firstRow = 1;  // the rows this run writes: firstRow .. firstRow + partRows - 1
  int64_t partRows = 0;
  uint64_t seed = 0;
  int threads = 1;  // threads that make rows, the calling thread one of them
  // Filled while the rows are written: rows the target has taken in full (handed to the
  // system for a file; a failure after that loses only what a temporary file held).
  int64_t rowsFlushed = 0;
};

// The rows of [firstRow, firstRow + partRows) in the row range of the whole run. K-th of N
// consecutive slices of ARows rows (1 <= K <= N).
void PartRange(int64_t ARows, int64_t AK, int64_t AN, int64_t& AFirstRow, int64_t& ACount);
// The same in whole groups of ABatch rows (SQL statements of several rows): the K-th of N
// consecutive slices of the groups, as rows; only the last group may be shorter.
void BatchPartRange(int64_t ARows, int64_t ABatch, int64_t AK, int64_t AN, int64_t& AFirstRow,
                    int64_t& ACount);

// Writes the rows (fewer after a Break: complete rows only, always a prefix of the rows
// in order; the row a Break stops at is made as the output's last). Counts them on AProgress as
// they are written and checks its Terminated flag after every row on every thread. Errors of the
// rows or the writer propagate after every thread has stopped; the rows written before them stay
// written and counted.
void GenerateRows(TGenerateRowsSettings& AGRS, TProgress& AProgress);
