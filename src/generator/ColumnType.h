// The type of a column's values, as a database table declares it: inferred from the
// column's pattern when the columns are compiled, or given by a data set file. Outputs that
// know types (CREATE TABLE, SQLite, PostgreSQL, JSON Lines) write each column by it; text is
// the type of every value a pattern can draw.
//
//   TColumnType t;
//   ParseColumnType(u"numeric(2)", t);   // t.kind == Numeric, t.scale == 2
//   ColumnTypeName(t);                   // u"numeric(2)"
#pragma once

#include <cstdint>

#include "rtl/Strings.h"

enum class TColumnKind : uint8_t {
  Text,       // any text (the type of every drawn value)
  Integer,    // a whole number of at most 64 bits
  Numeric,    // a decimal number with `scale` digits after the point
  Date,       // yyyy-mm-dd
  Timestamp,  // yyyy-mm-dd hh:nn:ss
  Uuid,       // 8-4-4-4-12 hexadecimal digits
  Boolean,    // true or false
};

struct TColumnType {
  TColumnKind kind = TColumnKind::Text;
  int scale = 0;  // Numeric: digits after the decimal point (0..18)

  bool operator==(const TColumnType&) const = default;
};

// Reads a type name as a data set file writes it: "text", "integer", "numeric",
// "numeric(S)" (S digits after the point, 0..18), "date", "timestamp", "uuid", "boolean"
// (ASCII case ignored). False for anything else; AType is then unchanged.
bool ParseColumnType(rtl::StringView AText, TColumnType& AType);
// The name ParseColumnType reads back: "numeric(2)", "integer", ...
rtl::String ColumnTypeName(const TColumnType& AType);
