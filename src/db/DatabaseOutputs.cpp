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
