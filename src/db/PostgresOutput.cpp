#include "db/PostgresOutput.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "db/RecordFormats.h"
#include "rtl/SysUtils.h"

using rtl::String;

namespace {

// Notices (such as "relation already exists, skipping") are not the user's business.
void IgnoreNotice(void*, const char*) {}

// The passwords a connection string or the environment may hold.
std::vector<String> PasswordsOf(const std::string& AConnInfo) {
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

// libpq's messages end with a line break.
String Trimmed(const char* AText) {
  String s = rtl::Utf8ToString(AText != nullptr ? AText : "");
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r' || s.back() == u' ')) s.pop_back();
  return s;
}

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

// The statements that add the keys to a table the load created: after its rows, so the
// server checks them once, over the whole table.
std::vector<std::string> AddKeysSQL(const std::string& ATable, const TCreatedTable& ADefinition) {
  std::vector<std::string> statements;
  if (!ADefinition.primaryKey.empty())
    statements.push_back("ALTER TABLE " + ATable + " ADD PRIMARY KEY " +
                         QuoteIdentifierList(ADefinition.Names(ADefinition.primaryKey)));
  for (const TForeignKey& fk : ADefinition.foreignKeys)
    statements.push_back("ALTER TABLE " + ATable + " ADD FOREIGN KEY " +
                         QuoteIdentifierList(ADefinition.Names(fk.columns)) + " REFERENCES " +
                         QuoteTableName(fk.table) + " " + QuoteIdentifierList(fk.refColumns));
  return statements;
}

class TPostgresOutput : public TDatabaseOutput {
 public:
  explicit TPostgresOutput(const TDatabaseRequest& ARequest)
      : FTable(ARequest.Table), FFormat(ARequest.Columns, ARequest.Written) {
    const std::string conninfo = rtl::StringToUtf8(ARequest.Location);
    FSecrets = PasswordsOf(conninfo);
    char* parseError = nullptr;
    if (PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &parseError)) {
      PQconninfoFree(options);
    } else {
      // libpq quotes the text it could not read, which may be a password: not shown.
      PQfreemem(parseError);
      throw EDatabaseError(
          u"The PostgreSQL connection string cannot be read: write key=value pairs, such as "
          u"\"host=localhost dbname=test\", or a postgresql:// URI.");
    }
    FConn = PQconnectdb(conninfo.c_str());
    if (FConn == nullptr || PQstatus(FConn) != CONNECTION_OK) {
      const String reason = FConn ? Trimmed(PQerrorMessage(FConn)) : String(u"out of memory");
      Close();
      throw EDatabaseError(HideSecrets(u"Cannot connect to PostgreSQL: " + reason, FSecrets));
    }
    PQsetNoticeProcessor(FConn, IgnoreNotice, nullptr);
    FTarget = u"table " + FTable + u" of PostgreSQL database " + rtl::Utf8ToString(PQdb(FConn));
    const std::string table = QuoteTableName(FTable);
    try {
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
      if (PQsetClientEncoding(FConn, "UTF8") != 0) RaiseConnection();
      Exec("BEGIN", PGRES_COMMAND_OK);
      // Keys go only to a table this load creates; one that exists keeps its own.
      if (definition.HasKeys() && !TableExists(table)) FAddKeys = AddKeysSQL(table, definition);
      Exec("CREATE TABLE IF NOT EXISTS " + table + " (" + create + ")", PGRES_COMMAND_OK);
      Exec("COPY " + table + " (" + columns + ") FROM STDIN", PGRES_COPY_IN);
      FCopying = true;
    } catch (...) {
      Rollback();
      throw;
    }
  }

  ~TPostgresOutput() override { Rollback(); }

  const TRowEncoder& Encoder() const override { return FFormat; }

  void WriteRows(std::string_view ABytes, const uint32_t*, size_t) override {
    // The rows are COPY's lines already: sent as they are, a chunk at a time.
    if (PQputCopyData(FConn, ABytes.data(), static_cast<int>(ABytes.size())) != 1)
      RaiseConnection();
  }

  // libpq sends as its buffer fills; the rows count only once committed.
  void Flush() override {}

  void Commit() override {
    try {
      FCopying = false;
      if (PQputCopyEnd(FConn, nullptr) != 1) RaiseConnection();
      // The COPY's own result says whether the server took every row.
      TakeResults(PGRES_COMMAND_OK);
      for (const std::string& statement : FAddKeys) Exec(statement, PGRES_COMMAND_OK);
      Exec("COMMIT", PGRES_COMMAND_OK);
      Close();
    } catch (...) {
      Rollback();
      throw;
    }
  }

  void Rollback() noexcept override {
    if (FConn == nullptr) return;
    if (FCopying) {
      PQputCopyEnd(FConn, "the run did not complete");
      FCopying = false;
      while (PGresult* r = PQgetResult(FConn)) PQclear(r);
    }
    if (PQtransactionStatus(FConn) != PQTRANS_IDLE) PQclear(PQexec(FConn, "ROLLBACK"));
    Close();
  }

  String TargetText() const override { return FTarget; }

 private:
  void Close() noexcept {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
  }

  // Whether the (quoted) table name finds a table, as the statements would read it.
  bool TableExists(const std::string& ATable) {
    const char* params[] = {ATable.c_str()};
    PGresult* r = PQexecParams(FConn, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr, params,
                               nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    const bool exists = ok && std::string(PQgetvalue(r, 0, 0)) == "t";
    const String error = ok ? String() : Trimmed(PQresultErrorMessage(r));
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
        error = text != nullptr && *text != '\0' ? Trimmed(text)
                                                 : rtl::Utf8ToString(PQresStatus(status));
      }
      PQclear(r);
      // A COPY waits for its data: no further result comes before it is sent.
      if (status == PGRES_COPY_IN) break;
    }
    if (!any && error.empty()) error = Trimmed(PQerrorMessage(FConn));
    if (!error.empty()) throw EDatabaseError(HideSecrets(u"PostgreSQL: " + error, FSecrets));
  }

  [[noreturn]] void RaiseConnection() {
    throw EDatabaseError(HideSecrets(u"PostgreSQL: " + Trimmed(PQerrorMessage(FConn)), FSecrets));
  }

  String FTable, FTarget;
  TCopyTextFormat FFormat;
  std::vector<String> FSecrets;
  std::vector<std::string> FAddKeys;  // run before the commit
  PGconn* FConn = nullptr;
  bool FCopying = false;
};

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
  return std::make_unique<TPostgresOutput>(ARequest);
}
