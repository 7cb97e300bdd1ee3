// Rows loaded into a table of an SQLite database file through libsqlite3: the file is
// created when missing, the table when missing (per written column one of SQLite's types:
// INTEGER, NUMERIC, else TEXT; with the request's PRIMARY KEY and FOREIGN KEYs), and
// every row goes through one prepared INSERT inside one transaction. Commit keeps the rows;
// Rollback leaves the database as it was (a file this output created is removed again).
//
//   auto out = OpenSQLiteOutput(request);   // raises EDatabaseError with SQLite's message
#pragma once

#include <memory>

#include "run/DatabaseOutput.h"

std::unique_ptr<TDatabaseOutput> OpenSQLiteOutput(const TDatabaseRequest& ARequest);
