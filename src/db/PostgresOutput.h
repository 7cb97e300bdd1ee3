// Rows loaded into a PostgreSQL table through libpq: the connection string as libpq reads
// it (its environment variables and password file included), the table created when
// missing (per written column its type: bigint, numeric(38,S), date, timestamp, uuid,
// boolean or text), and the rows sent with COPY ... FROM STDIN in text format, all inside
// one transaction. The keys of a request are added to a table it created once the rows
// are in, before the commit (the server checks them then). Commit ends the COPY and
// commits; Rollback leaves the database as it was. Messages carry the server's error text
// and never a password. A session (OpenPostgresSession) holds the one transaction of several
// tables' loads on one connection: each table's primary key is added when its rows are in,
// every foreign key once all the tables are, by the session's Commit.
//
//   auto out = OpenPostgresOutput(request);   // raises EDatabaseError
//   auto session = OpenPostgresSession(u"host=localhost dbname=test");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "run/DatabaseOutput.h"

std::unique_ptr<TDatabaseOutput> OpenPostgresOutput(const TDatabaseRequest& ARequest);
std::unique_ptr<TDatabaseSession> OpenPostgresSession(const rtl::String& AConnInfo);

// AText with every occurrence of each non-empty secret replaced by ********.
rtl::String HideSecrets(rtl::String AText, const std::vector<rtl::String>& ASecrets);
// The passwords a connection string or the environment (PGPASSWORD) may hold, for HideSecrets.
std::vector<rtl::String> PostgresPasswordsOf(const std::string& AConnInfo);
