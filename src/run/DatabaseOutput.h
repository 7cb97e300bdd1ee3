// A run's rows loaded straight into a database table, as one transaction: the output opens
// the database, creates the table when it is missing and starts the transaction before the
// first row; takes the rows through the run's row pipeline in the form its Encoder makes;
// and commits at the end (also after a Break: the complete rows so far) or rolls back after
// a failure, which leaves the database as it was. The database libraries live in db/; a
// program hands the run an opener (TGenerateRun::SetDatabaseOpener), so this layer links
// none of them.
//
//   auto out = opener(request);        // raises EDatabaseError with the database's message
//   ... GenerateRows with out->Encoder() and out as the sink ...
//   out->Commit();                     // or out->Rollback() after a failure
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"
#include "run/RowFormat.h"
#include "run/RowSink.h"

// A database refused or failed a step; the message is the database's own text.
class EDatabaseError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

struct TDatabaseRequest {
  TDatabaseKind Kind = TDatabaseKind::None;
  // The SQLite file, or the PostgreSQL connection string as libpq reads it.
  rtl::String Location;
  // The table; a dotted name is a schema and a table.
  rtl::String Table;
  std::vector<rtl::String> Columns;  // every column's name
  std::vector<size_t> Written;       // indexes of the columns loaded, in order
  // A table created by the output: each column's type (at the indexes of Columns; a missing
  // one is text), the PRIMARY KEY's columns (indexes of Columns, none: no key) and the
  // FOREIGN KEYs (their columns indexes of Columns too). Every key column must be loaded.
  // A table that exists is loaded as it is: its own types and keys stand.
  std::vector<TColumnType> Types;
  std::vector<size_t> PrimaryKey;
  std::vector<TForeignKey> ForeignKeys;
};

// The loaded columns of a request as the table an output creates declares them: their
// names, types and keys, each key's columns as indexes among the loaded columns. Raises
// EDatabaseError when a key names a column that is not loaded, or a foreign key's columns
// and referred columns differ in count.
struct TCreatedTable {
  std::vector<rtl::String> columns;
  std::vector<TColumnType> types;
  std::vector<size_t> primaryKey;
  std::vector<TForeignKey> foreignKeys;

  bool HasKeys() const { return !primaryKey.empty() || !foreignKeys.empty(); }
  // The names of a key's columns.
  std::vector<rtl::String> Names(const std::vector<size_t>& AKey) const {
    std::vector<rtl::String> names;
    for (size_t k : AKey) names.push_back(columns[k]);
    return names;
  }
};
TCreatedTable CreatedTableOf(const TDatabaseRequest& ARequest);

class TDatabaseOutput : public TRowSink {
 public:
  // The form of the rows this output reads back in WriteRows.
  virtual const TRowEncoder& Encoder() const = 0;
  // Ends the transaction, keeping every row taken. Raises EDatabaseError (the output has
  // rolled back then).
  virtual void Commit() = 0;
  // Undoes everything since the start (a database file this output created is removed).
  virtual void Rollback() noexcept = 0;
  // The target as the completion message names it, e.g. table "people" of people.db
  // (never a password).
  virtual rtl::String TargetText() const = 0;
};

// The names a database refuses: SQLNameProblem(AName, ATable, TNameTarget::Database).
// Why table ATable of a database of AKind would not keep its rows, or empty when it would:
// a table of the temporary schema (SQLite's temp, PostgreSQL's pg_temp and pg_temp_N) is
// dropped when the load's connection closes, so a load that reports its rows would leave
// none.
rtl::String TemporaryTableProblem(const rtl::String& ATable, TDatabaseKind AKind);

using TDatabaseOpener = std::function<std::unique_ptr<TDatabaseOutput>(const TDatabaseRequest&)>;

// One connection to a database and one transaction over several tables' loads, so that
// related tables are kept or undone together: each table's output comes from OpenTable, is
// loaded by a run like a single table's, and shares the connection. An output's Commit only
// ends its table's load (its rows and primary key are in; its foreign keys wait for the
// session's Commit, which adds them once every table is loaded); its Rollback gives up its
// own load and the session's Rollback then undoes them all. The session outlives the
// outputs it opened; they are loaded one at a time.
//
//   auto session = sessionOpener(kind, location);      // raises EDatabaseError
//   run.SetDatabaseOpener(session->Opener());  ... one run per table ...
//   session->Commit();                                 // or session->Rollback()
class TDatabaseSession {
 public:
  virtual ~TDatabaseSession() = default;
  // A table's load inside the transaction (the request's Kind and Location are the
  // session's). Raises EDatabaseError.
  virtual std::unique_ptr<TDatabaseOutput> OpenTable(const TDatabaseRequest& ARequest) = 0;
  // Adds the loaded tables' foreign keys and ends the transaction, keeping everything.
  // Raises EDatabaseError (the session has rolled back then).
  virtual void Commit() = 0;
  // Undoes every table's load: the database is as it was before the session (a database
  // file the session created is removed).
  virtual void Rollback() noexcept = 0;
  // The database as the completion message names it, e.g. shop.db (never a password).
  virtual rtl::String TargetText() const = 0;

  // OpenTable as an opener for a run.
  TDatabaseOpener Opener() {
    return [this](const TDatabaseRequest& ARequest) { return OpenTable(ARequest); };
  }
};

using TDatabaseSessionOpener = std::function<std::unique_ptr<TDatabaseSession>(
    TDatabaseKind AKind, const rtl::String& ALocation)>;
