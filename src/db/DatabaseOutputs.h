// The database outputs a program can hand its runs (TGenerateRun::SetDatabaseOpener):
// SQLite files and PostgreSQL servers.
//
//   run.SetDatabaseOpener(OpenDatabaseOutput);
#pragma once

#include <memory>

#include "run/DatabaseOutput.h"

// Opens the output ARequest.Kind names; raises EDatabaseError.
std::unique_ptr<TDatabaseOutput> OpenDatabaseOutput(const TDatabaseRequest& ARequest);
