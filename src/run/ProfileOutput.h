// A run's rows counted into a data profile (profile/DataProfile.h) instead of, or as well
// as, being written. The format makes each row a record of its written values, which the
// sink reads back, in row order, on the run's writing thread, so a profile is the same for
// any number of threads. With an inner format and sink, a row is also made and written as
// usual (the window's list run keeps its lines and gets their profile).
//
//   TProfileRecordFormat format(written, &rowFormat);   // or nullptr: records only
//   TProfileSink sink(profile, &lineSink);              // or nullptr: nothing written
//   ... GenerateRows with format and sink ...
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "profile/DataProfile.h"
#include "run/RowFormat.h"
#include "run/RowSink.h"
#include "run/ValueRecords.h"

class TProfileRecordFormat : public TRowEncoder {
 public:
  // AWritten: the indexes of the profiled columns, in order. AInner: the run's own format,
  // whose bytes come first in each row (after their length), or null.
  TProfileRecordFormat(const std::vector<size_t>& AWritten, const TRowEncoder* AInner)
      : FWritten(AWritten), FInner(AInner) {}
  // [line length, line of AInner] then per column a 32-bit length (kNullRecordLength for NULL) and
  // that many bytes of UTF-8.
  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                 const std::string_view* AHeld = nullptr) const override;
  bool EndsDiffer() const override { return FInner != nullptr && FInner->EndsDiffer(); }
  // Records carry any bytes as they stand: every profiled column that can be drawn as bytes
  // is, unless an inner format writes the line, whose choice then holds for both.
  std::vector<uint8_t> ByteColumns(const TRowProgram& AProgram) const override;

 private:
  std::vector<size_t> FWritten;
  const TRowEncoder* FInner;
};

class TProfileSink : public TRowSink {
 public:
  // AProfile has one column per written column. AInner takes the rows' lines, or is null.
  TProfileSink(TDataProfile& AProfile, TRowSink* AInner) : FProfile(AProfile), FInner(AInner) {}
  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override;
  void Flush() override {
    if (FInner) FInner->Flush();
  }

 private:
  TDataProfile& FProfile;
  TRowSink* FInner;
  // The inner lines of a chunk, gathered for the inner sink; reused from chunk to chunk.
  TByteBuffer FLines;
  std::vector<uint32_t> FLineEnds;
  // The values of the row being added and of the one read ahead of it, by column.
  struct TPendingValue {
    const char* Bytes = nullptr;
    uint32_t Length = kNullRecordLength;
    uint64_t Hash = 0;
  };
  std::vector<TPendingValue> FValues[2];
};
