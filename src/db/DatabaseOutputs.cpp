/*
 * Opens a database output or session by dispatching on TDatabaseKind to the SQLite or PostgreSQL
 * opener. TDatabaseKind::None, or any value no case names, falls out of the switch into
 * EDatabaseError.
 */
#include "db/DatabaseOutputs.h"

#include "db/PostgresOutput.h"
#include "db/SQLiteOutput.h"

std::unique_ptr<TDatabaseOutput> OpenDatabaseOutput(const TDatabaseRequest& ARequest) {
  switch (ARequest.Kind) {
    case TDatabaseKind::SQLite: return OpenSQLiteOutput(ARequest);
    case TDatabaseKind::PostgreSQL: return OpenPostgresOutput(ARequest);
    case TDatabaseKind::None: break;
  }
  throw EDatabaseError(u"No database was named.");
}

// Uses the same dispatch as OpenDatabaseOutput, but takes only the kind and the location, for a
// session that opens several tables.
std::unique_ptr<TDatabaseSession> OpenDatabaseSession(TDatabaseKind AKind,
                                                      const rtl::String& ALocation) {
  switch (AKind) {
    case TDatabaseKind::SQLite: return OpenSQLiteSession(ALocation);
    case TDatabaseKind::PostgreSQL: return OpenPostgresSession(ALocation);
    case TDatabaseKind::None: break;
  }
  throw EDatabaseError(u"No database was named.");
}
