// A single table's load in a database session of its own: the table's commit commits the
// session, its rollback (or its end without a commit) rolls the session back.
//
//   return OpenOwnSessionOutput(std::make_unique<TSQLiteSession>(file), request);
#pragma once

#include <memory>

#include "run/DatabaseOutput.h"

// Opens ARequest's table in ASession and hands out both as one output; a failure to open the
// table has rolled the session back. Raises EDatabaseError.
std::unique_ptr<TDatabaseOutput> OpenOwnSessionOutput(std::unique_ptr<TDatabaseSession> ASession,
                                                      const TDatabaseRequest& ARequest);
