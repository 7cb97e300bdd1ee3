// Where the row pipeline puts the rows of a run, in order, a chunk at a time. TLineSink
// hands them to a line writer (a file, standard output, the window's line store); a
// database output (run/DatabaseOutput.h) loads them into a table.
//
//   TLineSink sink(writer);
//   sink.WriteRows(chunk.View(), ends.data(), ends.size());   // rows in row order
//   sink.Flush();                                              // taken by the target
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/LineWriter.h"

class TRowSink {
 public:
  virtual ~TRowSink() = default;
  // Takes ACount rows in row order: ABytes holds them as the run's format made them, and
  // AEnds[i] is the offset just after row i.
  virtual void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) = 0;
  // Hands the rows taken so far to the target (a file: to the system). The rows flushed
  // are the ones a run counts as written should a later step fail.
  virtual void Flush() = 0;
  // Where in the target the next row's bytes begin and how many bytes it has taken in full,
  // both counted from its start, or -1 when the target cannot tell: after a failed write the
  // rows that end within the bytes taken are written.
  virtual int64_t NextOffset() { return -1; }
  virtual int64_t TakenBytes() const { return -1; }
};

// The sink of the text outputs: each row is one encoded line with its break.
class TLineSink : public TRowSink {
 public:
  explicit TLineSink(TLineWriter& AWriter) : FWriter(AWriter) {}
  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override {
    FWriter.WriteEncodedLines(ABytes, AEnds, ACount);
  }
  void Flush() override { FWriter.Flush(); }
  int64_t NextOffset() override { return FWriter.NextOffset(); }
  int64_t TakenBytes() const override { return FWriter.TakenBytes(); }

 private:
  TLineWriter& FWriter;
};
