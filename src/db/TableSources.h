// Reading tables back out of a database, for a profile of real data: the tables of an
// SQLite file or of a PostgreSQL schema, each table's columns with their declared types, its
// primary key and foreign keys, and its rows as text (NULL apart), in the database's own
// text forms (PostgreSQL: 2024-01-31, 12.50, t/f; SQLite: numbers as it prints them).
//
//   std::unique_ptr<TTableSource> db = OpenSQLiteSource("shop.db");
//   for (const std::string& t : db->TableNames()) {
//     TSourceTableSchema schema = db->Schema(t);
//     db->ReadRows(t, [&](const std::vector<std::string_view>& values,
//                         const std::vector<uint8_t>& nulls) {...});
//   }
// Failures raise EDatabaseError (run/DatabaseOutput.h) with the database's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TSourceForeignKey {
  std::vector<std::string> columns;
  std::string refTable;  // as TableNames names it
  std::vector<std::string> refColumns;
};

struct TSourceTableSchema {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> declaredTypes;  // per column, as declared ("INTEGER", "numeric(10,2)")
  std::vector<std::string> primaryKey;
  std::vector<TSourceForeignKey> foreignKeys;
};

using TSourceRowCallback =
    std::function<void(const std::vector<std::string_view>&, const std::vector<uint8_t>&)>;

class TTableSource {
 public:
  virtual ~TTableSource() = default;
  // The tables, in the database's order of names.
  virtual std::vector<std::string> TableNames() = 0;
  // Raises EDatabaseError for a table that does not exist.
  virtual TSourceTableSchema Schema(const std::string& ATable) = 0;
  // Every row, in the columns' order of Schema.
  virtual void ReadRows(const std::string& ATable, const TSourceRowCallback& ARow) = 0;
};

// An SQLite file, opened read-only (a missing file is an error, never created).
std::unique_ptr<TTableSource> OpenSQLiteSource(const std::string& AFile);
// A PostgreSQL database (a connection string as libpq reads it) and the schema whose tables
// are read (public unless given).
std::unique_ptr<TTableSource> OpenPostgresSource(const std::string& AConnInfo,
                                                 const std::string& ASchema = "public");
