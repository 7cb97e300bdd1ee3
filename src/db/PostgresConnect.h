// The one way into a PostgreSQL server for the outputs and the readers of its tables: the
// connection string checked before use, the connection opened with UTF-8 as its client
// encoding and the server's notices dropped, and libpq's messages worded for the user with
// every password hidden.
//
//   const std::vector<rtl::String> secrets = PostgresPasswordsOf(conninfo);
//   TPostgresConnection conn = ConnectPostgres(conninfo, secrets);   // raises EDatabaseError
//   if (!PQsendQuery(conn.get(), sql)) throw EDatabaseError(PostgresFailure(conn.get(), secrets));
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/Strings.h"

struct TPostgresClose {
  void operator()(PGconn* AConn) const { PQfinish(AConn); }
};
using TPostgresConnection = std::unique_ptr<PGconn, TPostgresClose>;

// Opens the connection AConnInfo describes. Raises EDatabaseError when the string does not
// read (libpq's complaint may quote a password: it is not shown), when the server cannot be
// reached ("Cannot connect to PostgreSQL: " and libpq's reason) or refuses UTF-8; ASecrets
// never show in the message.
TPostgresConnection ConnectPostgres(const std::string& AConnInfo,
                                    const std::vector<rtl::String>& ASecrets);

// One of libpq's messages without the line break it ends with.
rtl::String PostgresText(const char* AMessage);
// "PostgreSQL: " and the connection's last error, ASecrets hidden.
rtl::String PostgresFailure(PGconn* AConn, const std::vector<rtl::String>& ASecrets);
