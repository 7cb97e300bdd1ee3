// The tables an inference reads: a delimited or JSON Lines file (one table, named after the
// file), the tables of an SQLite file (every one, or one), or those of a PostgreSQL schema.
//
//   TTableSourceRequest r;  r.location = "shop.db";  r.table = "orders";
//   std::vector<std::unique_ptr<TSourceTable>> tables = ReadSourceTables(r);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "infer/InferPatterns.h"

struct TTableSourceRequest {
  std::string location;   // a file (delimited, JSON Lines or SQLite) or a connection string
  bool postgres = false;  // location is a PostgreSQL connection string
  std::string schema;     // PostgreSQL: the schema (empty: public)
  std::string table;      // one table of a database (empty: all of them)
};

// True when the file starts as an SQLite database does.
bool IsSQLiteFile(const std::string& APath);
// A table name from a file name: the name without its folder and last extension, with any
// character a table name cannot hold (/ \ . and control characters) as _.
std::string TableNameOfFile(const std::string& APath);

// Reads every requested table whole into its profile. Raises rtl::EFileError,
// ERecordError (infer/RecordReader.h) or EDatabaseError (run/DatabaseOutput.h).
std::vector<std::unique_ptr<TSourceTable>> ReadSourceTables(const TTableSourceRequest& ARequest);
