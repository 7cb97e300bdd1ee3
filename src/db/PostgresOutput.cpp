#include "db/PostgresOutput.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "db/OwnSessionOutput.h"
#include "db/PostgresConnect.h"
#include "db/RecordFormats.h"
#include "rtl/SysUtils.h"

using rtl::String;

namespace {

std::string PostgresTypeName(const TColumnType& AType) {
  switch (AType.kind) {
    case TColumnKind::Integer: return "bigint";
    case TColumnKind::Numeric: return "numeric(38," + std::to_string(AType.scale) + ")";
    case TColumnKind::Date: return "date";
    case TColumnKind::Timestamp: return "timestamp";
    case TColumnKind::Uuid: return "uuid";
    case TColumnKind::Boolean: return "boolean";
    case TColumnKind::Text: break;
  }
  return "text";
}

// The statement that adds the primary key to a table the load created: after its rows, so
// the server checks it once, over the whole table.
std::string AddPrimaryKeySQL(const std::string& ATable, const TCreatedTable& ADefinition) {
  return "ALTER TABLE " + ATable + " ADD PRIMARY KEY " +
         QuoteIdentifierList(ADefinition.Names(ADefinition.primaryKey));
}

// The statements that add the foreign keys: once every table of the transaction is loaded,
// so the server checks each over the whole of the table it refers to.
std::vector<std::string> AddForeignKeysSQL(const std::string& ATable,
                                           const TCreatedTable& ADefinition) {
  std::vector<std::string> statements;
  for (const TForeignKey& fk : ADefinition.foreignKeys)
    statements.push_back("ALTER TABLE " + ATable + " ADD FOREIGN KEY " +
                         QuoteIdentifierList(ADefinition.Names(fk.columns)) + " REFERENCES " +
                         QuoteTableName(fk.table) + " " + QuoteIdentifierList(fk.refColumns));
  return statements;
}

// The connection and its one transaction.
class TPostgresSession : public TDatabaseSession {
 public:
  explicit TPostgresSession(const String& ALocation) {
    const std::string conninfo = rtl::StringToUtf8(ALocation);
    FSecrets = PostgresPasswordsOf(conninfo);
    FConn = ConnectPostgres(conninfo, FSecrets).release();
    FTarget = u"PostgreSQL database " + rtl::Utf8ToString(PQdb(FConn));
    try {
      Exec("BEGIN", PGRES_COMMAND_OK);
    } catch (...) {
      Rollback();
      throw;
    }
  }

  ~TPostgresSession() override { Rollback(); }

  std::unique_ptr<TDatabaseOutput> OpenTable(const TDatabaseRequest& ARequest) override;

  void Commit() override {
    try {
      for (const std::string& statement : FForeignKeys) Exec(statement, PGRES_COMMAND_OK);
      FForeignKeys.clear();
      Exec("COMMIT", PGRES_COMMAND_OK);
      Close();
    } catch (...) {
      Rollback();
      throw;
    }
  }

  void Rollback() noexcept override {
    FForeignKeys.clear();
    if (FConn == nullptr) return;
    if (PQtransactionStatus(FConn) != PQTRANS_IDLE) PQclear(PQexec(FConn, "ROLLBACK"));
    Close();
  }

  String TargetText() const override { return FTarget; }

  // Foreign keys a loaded table asks for, added by Commit.
  void AddForeignKeysLater(std::vector<std::string> AStatements) {
    for (std::string& s : AStatements) FForeignKeys.push_back(std::move(s));
  }

  PGconn* Conn() const { return FConn; }

  // Whether the (quoted) table name finds a table, as the statements would read it.
  bool TableExists(const std::string& ATable) {
    const char* params[] = {ATable.c_str()};
    PGresult* r = PQexecParams(FConn, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, params,
                               nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    const bool exists = ok && std::string(PQgetvalue(r, 0, 0)) == "t";
    const String error = ok ? String() : PostgresText(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok) throw EDatabaseError(HideSecrets(u"PostgreSQL: " + error, FSecrets));
    return exists;
  }

  // Runs a statement and checks its result.
  void Exec(const std::string& ASql, ExecStatusType AExpected) {
    if (!PQsendQuery(FConn, ASql.c_str())) RaiseConnection();
    TakeResults(AExpected);
  }

  // Reads the results of the statement sent; raises the first error among them.
  void TakeResults(ExecStatusType AExpected) {
    String error;
    bool any = false;
    while (PGresult* r = PQgetResult(FConn)) {
      any = true;
      const ExecStatusType status = PQresultStatus(r);
      if (status != AExpected && error.empty()) {
        const char* text = PQresultErrorMessage(r);
        error = text != nullptr && *text != '\0' ? PostgresText(text)
                                                 : rtl::Utf8ToString(PQresStatus(status));
      }
      PQclear(r);
      // A COPY waits for its data: no further result comes before it is sent.
      if (status == PGRES_COPY_IN) break;
    }
    if (!any && error.empty()) error = PostgresText(PQerrorMessage(FConn));
    if (!error.empty()) throw EDatabaseError(HideSecrets(u"PostgreSQL: " + error, FSecrets));
  }

  [[noreturn]] void RaiseConnection() { throw EDatabaseError(PostgresFailure(FConn, FSecrets)); }

 private:
  void Close() noexcept {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
  }

  String FTarget;
  std::vector<String> FSecrets;
  std::vector<std::string> FForeignKeys;  // added by Commit
  PGconn* FConn = nullptr;
};

// One table's rows, sent with COPY on the session's connection.
class TPostgresTableLoad : public TDatabaseOutput {
 public:
  TPostgresTableLoad(TPostgresSession& ASession, const TDatabaseRequest& ARequest)
      : FSession(ASession),
        FTarget(u"table " + ARequest.Table + u" of " + ASession.TargetText()),
        FFormat(ARequest.Columns, ARequest.Written) {
    const std::string table = QuoteTableName(ARequest.Table);
    const TCreatedTable definition = CreatedTableOf(ARequest);
    std::string columns, create;
    for (size_t k = 0; k < definition.columns.size(); ++k) {
      const std::string name = QuoteIdentifier(definition.columns[k]);
      if (k) {
        columns += ',';
        create += ", ";
      }
      columns += name;
      create += name + " " + PostgresTypeName(definition.types[k]);
    }
    // Keys go only to a table this load creates; one that exists keeps its own.
    if (definition.HasKeys() && !FSession.TableExists(table)) {
      if (!definition.primaryKey.empty()) FPrimaryKey = AddPrimaryKeySQL(table, definition);
      FForeignKeys = AddForeignKeysSQL(table, definition);
    }
    FSession.Exec("CREATE TABLE IF NOT EXISTS " + table + " (" + create + ")", PGRES_COMMAND_OK);
    FSession.Exec("COPY " + table + " (" + columns + ") FROM STDIN", PGRES_COPY_IN);
    FCopying = true;
  }

  ~TPostgresTableLoad() override { Rollback(); }

  const TRowEncoder& Encoder() const override { return FFormat; }

  void WriteRows(std::string_view ABytes, const uint32_t*, size_t) override {
    // The rows are COPY's lines already: sent as they are, a chunk at a time.
    if (PQputCopyData(FSession.Conn(), ABytes.data(), static_cast<int>(ABytes.size())) != 1)
      FSession.RaiseConnection();
  }

  // libpq sends as its buffer fills; the rows count only once committed.
  void Flush() override {}

  // Ends the COPY and adds the primary key; the foreign keys wait for the session's Commit.
  void Commit() override {
    FCopying = false;
    if (PQputCopyEnd(FSession.Conn(), nullptr) != 1) FSession.RaiseConnection();
    // The COPY's own result says whether the server took every row.
    FSession.TakeResults(PGRES_COMMAND_OK);
    if (!FPrimaryKey.empty()) FSession.Exec(FPrimaryKey, PGRES_COMMAND_OK);
    FSession.AddForeignKeysLater(std::move(FForeignKeys));
    FForeignKeys.clear();
  }

  // Ends a COPY still open with an error, which leaves the transaction for the session's
  // Rollback to undo.
  void Rollback() noexcept override {
    PGconn* conn = FSession.Conn();
    if (!FCopying || conn == nullptr) return;
    FCopying = false;
    PQputCopyEnd(conn, "the run did not complete");
    while (PGresult* r = PQgetResult(conn)) PQclear(r);
  }

  String TargetText() const override { return FTarget; }

 private:
  TPostgresSession& FSession;
  String FTarget;
  TCopyTextFormat FFormat;
  std::string FPrimaryKey;
  std::vector<std::string> FForeignKeys;  // handed to the session by Commit
  bool FCopying = false;
};

std::unique_ptr<TDatabaseOutput> TPostgresSession::OpenTable(const TDatabaseRequest& ARequest) {
  return std::make_unique<TPostgresTableLoad>(*this, ARequest);
}

}  // namespace

namespace {
// A letter, digit or underscore (any character past ASCII counts as a letter).
bool IsWordUnit(char16_t c) {
  return c == u'_' || c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
         (c >= u'A' && c <= u'Z');
}
}  // namespace

String HideSecrets(String AText, const std::vector<String>& ASecrets) {
  // A password shows in a message only as a whole value (password=pw, :pw@ in a URI): an
  // occurrence inside a word is part of the message itself, and masking it would garble the
  // message and hint at the password's letters.
  for (const String& secret : ASecrets) {
    if (secret.empty()) continue;
    for (size_t at = AText.find(secret); at != String::npos; at = AText.find(secret, at)) {
      const size_t end = at + secret.size();
      const bool whole =
          (at == 0 || !IsWordUnit(AText[at - 1]) || !IsWordUnit(secret.front())) &&
          (end == AText.size() || !IsWordUnit(AText[end]) || !IsWordUnit(secret.back()));
      if (!whole) {
        ++at;
        continue;
      }
      AText.replace(at, secret.size(), u"********");
      at += 8;
    }
  }
  return AText;
}

std::unique_ptr<TDatabaseOutput> OpenPostgresOutput(const TDatabaseRequest& ARequest) {
  return OpenOwnSessionOutput(std::make_unique<TPostgresSession>(ARequest.Location), ARequest);
}

std::unique_ptr<TDatabaseSession> OpenPostgresSession(const String& AConnInfo) {
  return std::make_unique<TPostgresSession>(AConnInfo);
}

std::vector<String> PostgresPasswordsOf(const std::string& AConnInfo) {
  std::vector<String> secrets;
  if (PQconninfoOption* options = PQconninfoParse(AConnInfo.c_str(), nullptr)) {
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
      if (std::string(o->keyword) == "password" && o->val != nullptr && *o->val != '\0')
        secrets.push_back(rtl::Utf8ToString(o->val));
    PQconninfoFree(options);
  }
  if (const char* env = std::getenv("PGPASSWORD"); env != nullptr && *env != '\0')
    secrets.push_back(rtl::Utf8ToString(env));
  return secrets;
}
