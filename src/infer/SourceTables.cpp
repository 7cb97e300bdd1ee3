/*
 * Turns a TTableSourceRequest into filled TSourceTable objects. A PostgreSQL schema or an SQLite
 * file is read table by table through a TTableSource; any other location is read as a single
 * delimited or JSON Lines file. For a database, each table's schema is set, then Start() is
 * called, then the rows follow. For a file, the reader's Columns callback calls Start with the
 * header names before any row.
 */
#include "infer/SourceTables.h"

#include <fstream>

#include "infer/RecordReader.h"
#include "run/DatabaseOutput.h"

bool IsSQLiteFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  // True only when all 16 bytes were read and they equal SQLite's header, including its closing
  // zero byte; a shorter file gives false.
  return in.gcount() == sizeof head &&
         std::string(head, sizeof head) == std::string("SQLite format 3\0", 16);
}

std::string TableNameOfFile(const std::string& APath) {
  std::string name = APath.substr(
      APath.find_last_of("/\\") == std::string::npos ? 0 : APath.find_last_of("/\\") + 1);
  // dot > 0 keeps a name that only starts with a dot whole; its dot is then replaced, so ".hidden"
  // becomes "_hidden".
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  for (char& c : name)
    if (c == '/' || c == '\\' || c == '.' || static_cast<unsigned char>(c) < 0x20) c = '_';
  // A path that ends in a slash leaves an empty name, which becomes "data".
  return name.empty() ? std::string("data") : name;
}

std::vector<std::unique_ptr<TSourceTable>> ReadSourceTables(const TTableSourceRequest& ARequest) {
  std::vector<std::unique_ptr<TSourceTable>> tables;
  std::unique_ptr<TTableSource> db;
  if (ARequest.postgres)
    db =
        OpenPostgresSource(ARequest.location, ARequest.schema.empty() ? "public" : ARequest.schema);
  else if (IsSQLiteFile(ARequest.location))
    db = OpenSQLiteSource(ARequest.location);
  // With no database source, the location is read as a file whose format follows its ending.
  if (!db) {
    auto table = std::make_unique<TSourceTable>();
    table->schema.name = TableNameOfFile(ARequest.location);
    TSourceTable& t = *table;
    ReadRecordsFile(ARequest.location, RecordFormatOfName(ARequest.location),
                    {[&](const std::vector<std::string>& ANames) { t.Start(ANames); },
                     [&](const std::vector<std::string_view>& AValues,
                         const std::vector<uint8_t>& ANulls) { t.AddRow(AValues, ANulls); }});
    tables.push_back(std::move(table));
    return tables;
  }
  const std::vector<std::string> names =
      ARequest.table.empty() ? db->TableNames() : std::vector<std::string>{ARequest.table};
  // An empty table list is an error, whether the database has no tables or TableNames returned
  // none.
  if (names.empty()) throw EDatabaseError(u"The database holds no table to read.");
  for (const std::string& name : names) {
    auto table = std::make_unique<TSourceTable>();
    table->schema = db->Schema(name);
    table->Start();
    TSourceTable& t = *table;
    db->ReadRows(name, [&](const std::vector<std::string_view>& AValues,
                           const std::vector<uint8_t>& ANulls) { t.AddRow(AValues, ANulls); });
    tables.push_back(std::move(table));
  }
  return tables;
}
