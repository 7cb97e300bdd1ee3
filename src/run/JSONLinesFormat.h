// JSON Lines: one JSON object per row and line, its keys the written columns' names in
// order, its values JSON strings (a NULL value is null). Text is escaped as RFC 8259 asks:
// ", \ and the control characters U+0000..U+001F (\b \f \n \r \t in their short forms, the
// others as \u00XX); everything else is written as UTF-8. A lone surrogate, which no UTF-8
// can carry, is written as U+FFFD, as in every other output of this system.
//
//   TJSONLinesFormat format(program.ColumnNames(), written, writer.LineBreakBytes());
//   format.AppendRow(row, state.Values(), state.Nulls(), chunk, false);
#pragma once

#include <string>
#include <vector>

#include "run/RowFormat.h"

class TJSONLinesFormat : public TRowEncoder {
 public:
  // AWritten: indexes of the columns written, in order (see IsWrittenColumn).
  TJSONLinesFormat(const std::vector<rtl::String>& ANames, const std::vector<size_t>& AWritten,
                   const std::string& ALineBreak);

  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut,
                 bool AStopsHere) const override;

 private:
  std::vector<size_t> FWritten;
  std::vector<std::string> FKeys;  // {"name": before the first value, ,"name": before the others
  std::string FLineEnd;            // } and the line break
};

// Appends AText as the body of a JSON string (without its quotes) to AOut.
void AppendJSONStringBody(rtl::StringView AText, std::string& AOut);
