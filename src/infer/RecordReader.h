// Reads the records of a delimited file or a JSON Lines file as UTF-8 values, for a profile
// of real data. A delimited file's first record names the columns; its delimiter is the one
// of , ; TAB | that its first record holds most often outside quotes. Quoted values may hold
// the delimiter, doubled quotes and line breaks; an unquoted empty value is NULL, a quoted
// one ("") the empty text. A JSON Lines file is one object per line; its columns are every
// key met, in the order first met; a key a line lacks and a JSON null are NULL; a string is
// decoded, any other value (a number, true, false, an array or object) checked as JSON and
// kept as written.
//
//   TRecordSink sink{[&](const auto& names) {...},
//                    [&](const std::vector<std::string_view>& v, const std::vector<uint8_t>& nulls) {...}};
//   ReadRecordsText(text, TRecordFormat::Delimited, sink);   // throws ERecordError
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"

class ERecordError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

enum class TRecordFormat { Delimited, JSONLines };

struct TRecordSink {
  // Called once, before the first row, with the column names.
  std::function<void(const std::vector<std::string>&)> Columns;
  // One row: a value per column (valid during the call) and 1 where it is NULL.
  std::function<void(const std::vector<std::string_view>&, const std::vector<uint8_t>&)> Row;
};

// The format a file's name says: .jsonl, .ndjson and .json are JSON Lines, anything else
// delimited text.
TRecordFormat RecordFormatOfName(std::string_view APath);

// Reads the text of a whole file (a UTF-8 byte-order mark is skipped). Throws ERecordError
// naming the line for what cannot be read: a JSON line that is no object, a delimited record
// with more values than the header names, a quote left open at the end, a file that names no
// column (empty, or only empty objects).
void ReadRecordsText(std::string_view AText, TRecordFormat AFormat, const TRecordSink& ASink);

// The same for a file; throws rtl::EFileError when it cannot be read. Files are read whole:
// at most AMaxBytes.
void ReadRecordsFile(const std::string& APath, TRecordFormat AFormat, const TRecordSink& ASink,
                     uint64_t AMaxBytes = uint64_t{4} << 30);
