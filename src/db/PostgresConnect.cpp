/*
 * Opens libpq connections and turns libpq's messages into user text. ConnectPostgres first checks
 * that the string parses, then connects, silences notices and sets the UTF-8 client encoding.
 * Every failure raises EDatabaseError with the passwords masked by HideSecrets.
 */
#include "db/PostgresConnect.h"

#include "db/PostgresOutput.h"
#include "run/DatabaseOutput.h"

using rtl::String;

namespace {

// Notices (such as "relation already exists, skipping") are not the user's business.
void IgnoreNotice(void*, const char*) {}

}  // namespace

String PostgresText(const char* AMessage) {
  // A null message becomes empty, and all trailing line feeds, carriage returns and spaces are
  // stripped, so "connection refused\n" ends at "refused".
  String s = rtl::Utf8ToString(AMessage != nullptr ? AMessage : "");
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r' || s.back() == u' ')) s.pop_back();
  return s;
}

String PostgresFailure(PGconn* AConn, const std::vector<String>& ASecrets) {
  return HideSecrets(u"PostgreSQL: " + PostgresText(PQerrorMessage(AConn)), ASecrets);
}

TPostgresConnection ConnectPostgres(const std::string& AConnInfo,
                                    const std::vector<String>& ASecrets) {
  char* parseError = nullptr;
  // The string is parsed only to check its syntax, and the options are freed at once; PQconnectdb
  // parses it again itself.
  if (PQconninfoOption* options = PQconninfoParse(AConnInfo.c_str(), &parseError)) {
    PQconninfoFree(options);
  } else {
    PQfreemem(parseError);  // may quote a password
    throw EDatabaseError(
        u"The PostgreSQL connection string cannot be read: write key=value pairs, such as "
        u"\"host=localhost dbname=test\", or a postgresql:// URI.");
  }
  TPostgresConnection conn(PQconnectdb(AConnInfo.c_str()));
  // libpq returns null only when it cannot allocate a connection, hence "out of memory". On either
  // failure, conn's deleter closes whatever was opened as the exception leaves.
  if (conn == nullptr || PQstatus(conn.get()) != CONNECTION_OK) {
    const String reason =
        conn ? PostgresText(PQerrorMessage(conn.get())) : String(u"out of memory");
    throw EDatabaseError(HideSecrets(u"Cannot connect to PostgreSQL: " + reason, ASecrets));
  }
  PQsetNoticeProcessor(conn.get(), IgnoreNotice, nullptr);
  if (PQsetClientEncoding(conn.get(), "UTF8") != 0)
    throw EDatabaseError(PostgresFailure(conn.get(), ASecrets));
  return conn;
}
