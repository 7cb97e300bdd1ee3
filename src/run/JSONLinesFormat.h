// JSON Lines: one JSON object per row and line, its keys the written columns' names in
// order, its values JSON strings (a NULL value is null), but for the columns of a number or
// boolean type: there a value that is a JSON number is written as that number (17, -0.50)
// and true or false (ASCII case ignored) as the literal true or false; any other value of
// such a column stays a string, so the line is valid JSON whatever the value. Text is escaped as
// RFC 8259 asks:
// ", \ and the control characters U+0000..U+001F (\b \f \n \r \t in their short forms, the
// others as \u00XX); everything else is written as UTF-8. A lone surrogate, which no UTF-8
// can carry, is written as U+FFFD, as in every other output of this system.
//
//   TJSONLinesFormat format(program.ColumnNames(), written, writer.LineBreakBytes());
//   format.AppendRow(row, state.Values(), state.Nulls(), chunk, false);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/ColumnType.h"
#include "run/RowFormat.h"

class TJSONLinesFormat : public TRowEncoder {
 public:
  // AWritten: indexes of the columns written, in order (see IsWrittenColumn).
  // ATypes: each column's type, at the indexes of ANames (a missing one is text).
  TJSONLinesFormat(const std::vector<rtl::String>& ANames, const std::vector<size_t>& AWritten,
                   const std::string& ALineBreak, const std::vector<TColumnType>& ATypes = {});

  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                 const std::string_view* AHeld = nullptr) const override;

 private:
  enum class TValueForm : uint8_t { String, Number, Boolean };
  std::vector<size_t> FWritten;
  std::vector<TValueForm> FForms;  // per written column
  std::vector<std::string> FKeys;  // {"name": before the first value, ,"name": before the others
  std::string FLineEnd;            // } and the line break
};

// Appends AText as the body of a JSON string (without its quotes) to AOut.
void AppendJSONStringBody(rtl::StringView AText, std::string& AOut);

// True when AText is a number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumber(rtl::StringView AText);
