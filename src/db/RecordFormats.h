// The forms in which rows travel to the databases, and the quoting of the names the
// statements use.
//
// TCopyTextFormat: PostgreSQL's COPY text format, one line per row: the written values
// joined by tabs, \, tab, line feed and carriage return escaped with a backslash, NULL as
// \N, the line ended by a line feed. A NUL character, which PostgreSQL text cannot hold,
// raises ESQLValueError naming the column.
//
// TValueRecordFormat: the values of one row for a prepared statement, as the SQLite output
// reads them back: per written column a 32-bit length in the machine's byte order
// (kNullRecordLength for NULL) and that many bytes of UTF-8.
//
//   TValueRecordFormat format(written);
//   format.AppendRow(row, values, nulls, chunk, false);
//   for (const char* p = record; p < end;) { uint32_t n = ReadValueLength(p); ... }
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "run/RowFormat.h"
#include "run/ValueRecords.h"

class TCopyTextFormat : public TRowEncoder {
 public:
  TCopyTextFormat(const std::vector<rtl::String>& ANames, const std::vector<size_t>& AWritten);
  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                 const std::string_view* AHeld = nullptr) const override;

 private:
  std::vector<rtl::String> FNames;
  std::vector<size_t> FWritten;
};

class TValueRecordFormat : public TRowEncoder {
 public:
  explicit TValueRecordFormat(const std::vector<size_t>& AWritten) : FWritten(AWritten) {}
  void AppendRow(int64_t ARow, const std::vector<rtl::StringView>& AValues,
                 const std::vector<uint8_t>& ANulls, TByteBuffer& AOut, bool AStopsHere,
                 const std::string_view* AHeld = nullptr) const override;
  size_t ColumnCount() const { return FWritten.size(); }

 private:
  std::vector<size_t> FWritten;
};

// A name as one identifier in double quotes, inner double quotes doubled, as UTF-8 (the
// standard form, which PostgreSQL and SQLite read alike).
std::string QuoteIdentifier(rtl::StringView AName);
// A table name: each dotted part quoted (schema.table).
std::string QuoteTableName(const rtl::String& AName);
// Names as identifiers in parentheses, as a key lists its columns: ("a", "b").
std::string QuoteIdentifierList(const std::vector<rtl::String>& ANames);
