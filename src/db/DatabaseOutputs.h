// The database outputs a program can hand its runs (TGenerateRun::SetDatabaseOpener):
// SQLite files and PostgreSQL servers; and the sessions that load a data set's tables in one
// transaction (TDataSetRun::SetDatabaseSessionOpener).
//
//   run.SetDatabaseOpener(OpenDatabaseOutput);
//   dataSetRun.SetDatabaseSessionOpener(OpenDatabaseSession);
#pragma once

#include <memory>

#include "run/DatabaseOutput.h"

// Opens the output ARequest.Kind names; raises EDatabaseError.
std::unique_ptr<TDatabaseOutput> OpenDatabaseOutput(const TDatabaseRequest& ARequest);

// A session on the database AKind names, at ALocation; raises EDatabaseError.
std::unique_ptr<TDatabaseSession> OpenDatabaseSession(TDatabaseKind AKind,
                                                      const rtl::String& ALocation);
