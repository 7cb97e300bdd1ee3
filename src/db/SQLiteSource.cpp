// The tables of an SQLite file, read for a profile (db/TableSources.h).
#include <sqlite3.h>

#include <algorithm>

#include "db/RecordFormats.h"
#include "db/TableSources.h"
#include "run/DatabaseOutput.h"

using rtl::Utf8ToString;

namespace {

// Owns one prepared statement on a connection it does not own, and finalizes it once on
// destruction (copying is deleted). A failed prepare or step throws EDatabaseError carrying the
// connection's latest message.
class TStatement {
 public:
  TStatement(sqlite3* ADb, const std::string& ASQL) : FDb(ADb) {
    // A throw here leaves the constructor, so the destructor does not run for this object.
    if (sqlite3_prepare_v2(ADb, ASQL.c_str(), -1, &FStatement, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // True while a row is ready, false at the end of the results; any other result throws.
  bool Step() {
    const int rc = sqlite3_step(FStatement);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  std::string Text(int AColumn) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, AColumn));
    // Copies by byte count, so embedded zero bytes are kept; a NULL column gives an empty string,
    // just like empty text.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(FStatement, AColumn)))
                : std::string();
  }
  int Int(int AColumn) const { return sqlite3_column_int(FStatement, AColumn); }
  sqlite3_stmt* Handle() const { return FStatement; }

 private:
  [[noreturn]] void Fail() const {
    throw EDatabaseError(u"SQLite: " + Utf8ToString(sqlite3_errmsg(FDb)));
  }
  sqlite3* FDb;
  sqlite3_stmt* FStatement = nullptr;
};

// A name as an SQL string literal.
std::string Literal(const std::string& AText) {
  // Doubles each quote, e.g. it's becomes 'it''s'.
  std::string out = "'";
  for (const char c : AText) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

class TSQLiteSource : public TTableSource {
 public:
  explicit TSQLiteSource(const std::string& AFile) {
    // Opened read-only, so a missing file is an error rather than a new empty database.
    const int rc = sqlite3_open_v2(AFile.c_str(), &FDb, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open can still give a handle that carries the message; without one, the result
      // code's text is used.
      const std::string reason = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
      sqlite3_close(FDb);
      throw EDatabaseError(u"Cannot open SQLite database \"" + Utf8ToString(AFile) + u"\". " +
                           Utf8ToString(reason));
    }
  }
  ~TSQLiteSource() override { sqlite3_close(FDb); }

  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    // Skips SQLite's internal tables; the underscore is escaped because LIKE reads a bare _ as any
    // single character.
    TStatement s(FDb,
                 "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                 "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (s.Step()) names.push_back(s.Text(0));
    return names;
  }

  TSourceTableSchema Schema(const std::string& ATable) override {
    TSourceTableSchema schema;
    schema.name = ATable;
    std::vector<std::pair<int, std::string>> key;
    {
      // The pk column gives a column's position in the primary key, counting from 1, and 0 outside
      // it. Sorting by position puts a (pk 1) before b (pk 2).
      TStatement s(FDb, "SELECT name, type, pk FROM pragma_table_info(" + Literal(ATable) + ")");
      while (s.Step()) {
        schema.columns.push_back(s.Text(0));
        schema.declaredTypes.push_back(s.Text(1));
        if (s.Int(2) > 0) key.emplace_back(s.Int(2), s.Text(0));
      }
    }
    if (schema.columns.empty())
      throw EDatabaseError(u"SQLite: no table \"" + Utf8ToString(ATable) + u"\"");
    std::sort(key.begin(), key.end());
    for (const auto& k : key) schema.primaryKey.push_back(k.second);
    TStatement s(FDb, "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(" +
                          Literal(ATable) + ") ORDER BY id, seq");
    int last = -1;
    while (s.Step()) {
      if (s.Int(0) != last) {
        schema.foreignKeys.emplace_back();
        schema.foreignKeys.back().refTable = s.Text(1);
        last = s.Int(0);
      }
      schema.foreignKeys.back().columns.push_back(s.Text(2));
      schema.foreignKeys.back().refColumns.push_back(s.Text(3));
    }
    // A reference without its columns names the other table's primary key.
    for (TSourceForeignKey& fk : schema.foreignKeys)
      for (size_t i = 0; i < fk.refColumns.size(); ++i)
        if (fk.refColumns[i].empty()) {
          // Recurses into the referenced table, which throws if that table is missing; a column
          // past the end of the parent's key stays empty.
          const std::vector<std::string> parentKey = Schema(fk.refTable).primaryKey;
          if (i < parentKey.size()) fk.refColumns[i] = parentKey[i];
        }
    return schema;
  }

  void ReadRows(const std::string& ATable, const TSourceRowCallback& ARow) override {
    // Quoted, so any table name can be used.
    TStatement s(FDb, "SELECT * FROM " + QuoteIdentifier(Utf8ToString(ATable)));
    const int count = sqlite3_column_count(s.Handle());
    // The views point into SQLite's row buffers and stay valid only until the next Step, so ARow
    // must copy anything it keeps.
    std::vector<std::string_view> values(static_cast<size_t>(count));
    std::vector<uint8_t> nulls(static_cast<size_t>(count));
    while (s.Step()) {
      for (int c = 0; c < count; ++c) {
        const auto i = static_cast<size_t>(c);
        // The type is read before the text, because converting a value to text can change the type
        // SQLite reports for it.
        nulls[i] = sqlite3_column_type(s.Handle(), c) == SQLITE_NULL;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Handle(), c));
        values[i] =
            text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(s.Handle(), c)))
                 : std::string_view();
      }
      ARow(values, nulls);
    }
  }

 private:
  sqlite3* FDb = nullptr;
};

}  // namespace

std::unique_ptr<TTableSource> OpenSQLiteSource(const std::string& AFile) {
  return std::make_unique<TSQLiteSource>(AFile);
}
