// Where the settings live. By default a per-user folder ($XDG_CONFIG_HOME/<App>, else
// ~/.config/<App>), created at first use and seeded with default files from the
// program's folder. The switches -appsettingsdir, -settingsdir DIR and -config FILE
// override it; the command line is read once per process (SetAppCommandLine first).
//
//   SetAppCommandLine(argc, argv);
//   auto folder = GetAppSettingsFolder(u"Quorvane", u"qvrn.ini");
//   auto file = GetAppSettingsFile(u"qvrn.ini", folder);
#pragma once

#include <vector>

#include "rtl/Strings.h"

// Hands the process arguments to the unit (the program name first, as main gets them).
// Without it the arguments are read from /proc/self/cmdline.
void SetAppCommandLine(int argc, const char* const* argv);

// The folder that holds the settings; creates and seeds the per-user folder when needed.
// AFilesToCopy: file masks relative to the program folder, separated by ';'.
rtl::String GetAppSettingsFolder(const rtl::String& AAppName, const rtl::String& AFilesToCopy);
// The full name of the settings file in AFolder (or the file given by -config).
rtl::String GetAppSettingsFile(const rtl::String& ADefaultFileName, const rtl::String& AFolder);

// The folder of the running executable, without a trailing separator.
rtl::String ProgramFolder();

// For tests: forgets what was read, and replaces the arguments, the program folder and
// the per-user base folder (empty: the real ones).
void ResetAppFolderState(const std::vector<rtl::String>& AArgs, const rtl::String& AProgramFolder,
                         const rtl::String& AUserConfigBase);
