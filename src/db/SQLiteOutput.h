// Rows loaded into a table of an SQLite database file through libsqlite3: the file is
// created when missing, the table when missing (per written column one of SQLite's types:
// INTEGER, NUMERIC, else TEXT; with the request's PRIMARY KEY and FOREIGN KEYs), and
// every row goes through one prepared INSERT inside one transaction. Commit keeps the rows;
// Rollback leaves the database as it was (a file this output created is removed again).
//
// A session (OpenSQLiteSession) holds the one transaction of several tables' loads, each
// with its own prepared INSERT on the session's connection.
//
//   auto out = OpenSQLiteOutput(request);   // raises EDatabaseError with SQLite's message
//   auto session = OpenSQLiteSession(u"shop.db");
#pragma once

#include <memory>

#include "run/DatabaseOutput.h"

std::unique_ptr<TDatabaseOutput> OpenSQLiteOutput(const TDatabaseRequest& ARequest);
std::unique_ptr<TDatabaseSession> OpenSQLiteSession(const rtl::String& AFile);
