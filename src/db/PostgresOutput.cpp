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
    std::string columns, create;
    for (size_t k = 0; k < ARequest.Written.size(); ++k) {
      const std::string name = QuoteIdentifier(ARequest.Columns[ARequest.Written[k]]);
      if (k) {
        columns += ',';
        create += ", ";
      }
      columns += name;
      create += name + " text";
    }
    const std::string table = QuoteTableName(FTable);
    try {
      if (PQsetClientEncoding(FConn, "UTF8") != 0) RaiseConnection();
      Exec("BEGIN", PGRES_COMMAND_OK);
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
