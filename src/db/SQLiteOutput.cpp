#include "db/SQLiteOutput.h"

#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "db/RecordFormats.h"
#include "rtl/SysUtils.h"

using rtl::String;

namespace {

// SQLite's own types: whole and decimal numbers are kept as numbers; dates, times, UUIDs and
// the rest as text, which SQLite's date functions read.
const char* SQLiteTypeName(const TColumnType& AType) {
  switch (AType.kind) {
    case TColumnKind::Integer: return "INTEGER";
    case TColumnKind::Numeric: return "NUMERIC";
    default: return "TEXT";
  }
}

// The CREATE TABLE of the loaded columns with their types and keys. A foreign key refers to
// a table of the same database (SQLite allows no schema there): a dotted name's last part.
std::string CreateTableSQL(const std::string& ATable, const TCreatedTable& ADefinition) {
  std::string columns;
  for (size_t k = 0; k < ADefinition.columns.size(); ++k) {
    if (k) columns += ", ";
    columns += QuoteIdentifier(ADefinition.columns[k]) + " " + SQLiteTypeName(ADefinition.types[k]);
  }
  if (!ADefinition.primaryKey.empty())
    columns += ", PRIMARY KEY " + QuoteIdentifierList(ADefinition.Names(ADefinition.primaryKey));
  for (const TForeignKey& fk : ADefinition.foreignKeys) {
    const String parent = fk.table.substr(fk.table.rfind(u'.') + 1);
    columns += ", FOREIGN KEY " + QuoteIdentifierList(ADefinition.Names(fk.columns)) +
               " REFERENCES " + QuoteIdentifier(parent) + " " + QuoteIdentifierList(fk.refColumns);
  }
  return "CREATE TABLE IF NOT EXISTS " + ATable + " (" + columns + ")";
}

// The file's connection and its one transaction, taken with the write lock from the start.
class TSQLiteSession : public TDatabaseSession {
 public:
  explicit TSQLiteSession(const String& AFile) : FFile(AFile) {
    const std::string file = rtl::StringToUtf8(FFile);
    FCreated = ::access(file.c_str(), F_OK) != 0;
    const int rc =
        sqlite3_open_v2(file.c_str(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const String reason =
          FDb ? rtl::Utf8ToString(sqlite3_errmsg(FDb)) : rtl::Utf8ToString(sqlite3_errstr(rc));
      Rollback();
      throw EDatabaseError(u"Cannot open SQLite database \"" + FFile + u"\". " + reason);
    }
    // Another program writing the file: wait for it a while rather than fail at once.
    sqlite3_busy_timeout(FDb, 5000);
    try {
      // IMMEDIATE takes the write lock now, so no other writer can slip in between.
      Exec("BEGIN IMMEDIATE");
      FInTransaction = true;
    } catch (...) {
      Rollback();
      throw;
    }
  }

  ~TSQLiteSession() override { Rollback(); }

  std::unique_ptr<TDatabaseOutput> OpenTable(const TDatabaseRequest& ARequest) override;

  void Commit() override {
    try {
      Exec("COMMIT");
      FInTransaction = false;
      FCreated = false;  // the file now holds what was committed
      Close();
    } catch (...) {
      Rollback();
      throw;
    }
  }

  void Rollback() noexcept override {
    if (FDb && FInTransaction) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    FInTransaction = false;
    Close();
    if (FCreated) {
      // The file did not exist before: leave none behind.
      const std::string file = rtl::StringToUtf8(FFile);
      for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
      FCreated = false;
    }
  }

  String TargetText() const override { return FFile; }

  sqlite3* Db() const { return FDb; }

  void Exec(const std::string& ASql) {
    if (sqlite3_exec(FDb, ASql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Raise();
  }

  [[noreturn]] void Raise() {
    throw EDatabaseError(u"SQLite (" + FFile + u"): " + rtl::Utf8ToString(sqlite3_errmsg(FDb)));
  }

 private:
  void Close() noexcept {
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
  }

  String FFile;
  sqlite3* FDb = nullptr;
  bool FInTransaction = false;
  bool FCreated = false;
};

// One table's rows, inserted through one prepared statement on the session's connection.
class TSQLiteTableLoad : public TDatabaseOutput {
 public:
  TSQLiteTableLoad(TSQLiteSession& ASession, const TDatabaseRequest& ARequest)
      : FSession(ASession), FTable(ARequest.Table), FFormat(ARequest.Written) {
    std::string columns, markers;
    for (size_t k = 0; k < ARequest.Written.size(); ++k) {
      if (k) {
        columns += ',';
        markers += ',';
      }
      columns += QuoteIdentifier(ARequest.Columns[ARequest.Written[k]]);
      markers += '?';
    }
    const std::string table = QuoteTableName(FTable);
    FSession.Exec(CreateTableSQL(table, CreatedTableOf(ARequest)));
    const std::string insert =
        "INSERT INTO " + table + " (" + columns + ") VALUES (" + markers + ")";
    if (sqlite3_prepare_v3(FSession.Db(), insert.c_str(), static_cast<int>(insert.size() + 1),
                           SQLITE_PREPARE_PERSISTENT, &FInsert, nullptr) != SQLITE_OK)
      FSession.Raise();
  }

  ~TSQLiteTableLoad() override { Rollback(); }

  const TRowEncoder& Encoder() const override { return FFormat; }

  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override {
    const size_t columns = FFormat.ColumnCount();
    const char* p = ABytes.data();
    for (size_t r = 0; r < ACount; ++r) {
      for (size_t k = 0; k < columns; ++k) {
        const uint32_t length = ReadValueLength(p);
        const int index = static_cast<int>(k + 1);
        const int rc =
            length == kNullRecordLength
                ? sqlite3_bind_null(FInsert, index)
                : sqlite3_bind_text(FInsert, index, p, static_cast<int>(length), SQLITE_STATIC);
        if (rc != SQLITE_OK) FSession.Raise();
        if (length != kNullRecordLength) p += length;
      }
      const int rc = sqlite3_step(FInsert);
      sqlite3_reset(FInsert);
      if (rc != SQLITE_DONE) FSession.Raise();
      p = ABytes.data() + AEnds[r];
    }
  }

  // The rows are in the open transaction; nothing is handed on before the session's Commit.
  void Flush() override {}

  // SQLite checks the keys as each row goes in: the table's load is over.
  void Commit() override { Rollback(); }

  // The rows stay in the transaction until the session's Rollback undoes them.
  void Rollback() noexcept override {
    if (FInsert) sqlite3_finalize(FInsert);
    FInsert = nullptr;
  }

  String TargetText() const override {
    return u"table " + FTable + u" of " + FSession.TargetText();
  }

 private:
  TSQLiteSession& FSession;
  String FTable;
  TValueRecordFormat FFormat;
  sqlite3_stmt* FInsert = nullptr;
};

std::unique_ptr<TDatabaseOutput> TSQLiteSession::OpenTable(const TDatabaseRequest& ARequest) {
  return std::make_unique<TSQLiteTableLoad>(*this, ARequest);
}

// A single table's load: a session of its own, committed with the table.
class TSQLiteOutput : public TDatabaseOutput {
 public:
  explicit TSQLiteOutput(const TDatabaseRequest& ARequest)
      : FSession(std::make_unique<TSQLiteSession>(ARequest.Location)) {
    FLoad = FSession->OpenTable(ARequest);  // a failure: the session rolls back as it goes
  }

  ~TSQLiteOutput() override { Rollback(); }

  const TRowEncoder& Encoder() const override { return FLoad->Encoder(); }
  void WriteRows(std::string_view ABytes, const uint32_t* AEnds, size_t ACount) override {
    FLoad->WriteRows(ABytes, AEnds, ACount);
  }
  void Flush() override {}

  void Commit() override {
    FLoad->Commit();
    FSession->Commit();
  }

  void Rollback() noexcept override {
    FLoad->Rollback();
    FSession->Rollback();
  }

  String TargetText() const override { return FLoad->TargetText(); }

 private:
  std::unique_ptr<TSQLiteSession> FSession;
  std::unique_ptr<TDatabaseOutput> FLoad;
};

}  // namespace

std::unique_ptr<TDatabaseOutput> OpenSQLiteOutput(const TDatabaseRequest& ARequest) {
  return std::make_unique<TSQLiteOutput>(ARequest);
}

std::unique_ptr<TDatabaseSession> OpenSQLiteSession(const String& AFile) {
  return std::make_unique<TSQLiteSession>(AFile);
}
