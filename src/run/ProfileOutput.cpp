#include "run/ProfileOutput.h"

using rtl::StringView;

void TProfileRecordFormat::AppendRow(int64_t ARow, const std::vector<StringView>& AValues,
                                     const std::vector<uint8_t>& ANulls, TByteBuffer& AOut,
                                     bool AStopsHere, const std::string_view* AHeld) const {
  if (FInner) {
    const size_t at = AOut.Size();
    AOut.Reserve(sizeof(uint32_t));
    AOut.Commit(sizeof(uint32_t));
    FInner->AppendRow(ARow, AValues, ANulls, AOut, AStopsHere, AHeld);
    const auto length = static_cast<uint32_t>(AOut.Size() - at - sizeof(uint32_t));
    AOut.Overwrite(at, &length, sizeof length);
  }
  AppendValueRecords(FWritten, AValues, ANulls, AOut);
}

void TProfileSink::WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) {
  const size_t columns = FProfile.ColumnCount();
  FLines.Clear();
  FLineEnds.clear();
  size_t start = 0;
  for (size_t r = 0; r < ACount; ++r) {
    const char* p = ABytes.data() + start;
    if (FInner) {
      const uint32_t line = ReadValueLength(p);
      FLines.Append(std::string_view(p, line));
      FLineEnds.push_back(static_cast<uint32_t>(FLines.Size()));
      p += line;
    }
    for (size_t c = 0; c < columns; ++c) {
      const uint32_t length = ReadValueLength(p);
      if (length == kNullRecordLength) {
        FProfile.Column(c).AddNull();
        continue;
      }
      FProfile.Column(c).Add(std::string_view(p, length));
      p += length;
    }
    FProfile.EndRow();
    start = AEnds[r];
  }
  if (FInner && !FLineEnds.empty())
    FInner->WriteRows(FLines.View(), FLineEnds.data(), FLineEnds.size());
}
