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

#include "generator/PredefinedTags.h"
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

// The type of every value a column pattern (macro tags already expanded) can yield, as the
// generator evaluates it with the predefined tags of AAllowed: a pattern that is exactly one
// tag and nothing else (tag names in any ASCII case) of
//   %%ROW%%, %%ROW:First,Increment%% (whole numbers)      -> Integer
//   %%NUM:Min,Max%% whole / with S digits after the point  -> Integer / Numeric(S)
//   %%DATE%%, %%DATE:Start,End%%                          -> Date       (yyyy-mm-dd)
//   %%DATETIME%%, %%DATETIME:Start,End%%                  -> Timestamp  (yyyy-mm-dd hh:nn:ss)
//   %%UUID%%                                              -> Uuid
// and Text for anything else. A type is inferred only when every value the tag can make is
// one of the type: a tag whose parameters cannot be read (it yields the empty text), a row
// range that leaves 64 bits within the first kInferredRowsLimit rows, a date range that
// leaves the calendar, or %%DATETIME%% where the locale separates times by another
// character than ':', stays Text; so do %%NULL%% (NULL), %%LIST%% and %%PICK%%. Rotate
// list names are not seen here: the row program keeps Text for a column they change.
TColumnType InferColumnType(rtl::StringView APattern,
                            TPredefinedTagSet AAllowed = kAllPredefinedTags);
// The rows a %%ROW:First,Increment%% column must stay within 64 bits for to be Integer.
constexpr int64_t kInferredRowsLimit = int64_t{1} << 40;
