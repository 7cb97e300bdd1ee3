// The settings file (qvrn.ini) as a flat list of key=value lines: where it lives, how it is
// read and written whole, and the numbered blocks that hold a memo's lines. Which keys
// there are and what they mean is up to the layer that owns the values (run/InputsSettings
// for the main window's inputs).
//
//   TVHashedStringList lst(256);
//   if (ReadSettingsFile(GetSettingsFileName(true), lst)) LoadMemoLines(lst, memo, u"Columns");
//   WriteSettingsFile(GetSettingsFileName(false), lst);
#pragma once

#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TVHashedStringList;
class TNumberedKeys;

// The settings file's full name (folder chosen by the command line, see settings/AppFolder):
// only a load may seed a newly created settings folder with a default qvrn.ini.
rtl::String GetSettingsFileName(bool ForLoad);

// The most a settings file may hold: a thousand times what columns, tags and many stored
// sets take, and little enough that reading one (or a device by mistake) stays quick.
inline constexpr rtl::TFileLimit kSettingsFileLimit = {uint64_t{16} << 20, u"a settings file"};

// Replaces lst with the lines of AFileName. A missing file changes nothing and returns
// false; a file that exists but cannot be read, or holds more than kSettingsFileLimit,
// raises rtl::EFileError naming it.
bool ReadSettingsFile(const rtl::String& AFileName, TVHashedStringList& lst);
// Writes lst as AFileName through a temporary file that replaces it in one step
// (rtl::TReplacementFile, synced to the disk: a symbolic link is written through to its
// file, which keeps its permissions; a device or FIFO is written in place). Raises
// rtl::EFileError naming the file when it cannot be written; the old file is then left as
// it was.
void WriteSettingsFile(const rtl::String& AFileName, const TVHashedStringList& lst);

// One memo block: APrefix1..APrefixK for the non-empty lines, then APrefixN=K.
void SaveMemoLines(TVHashedStringList& lst, const rtl::TStringList& AMemo,
                   const rtl::String& APrefix);
// Replaces AMemo with the non-empty values of APrefix1..APrefixN. Only the numbers that
// keys of lst hold are visited, so a huge N costs nothing.
void LoadMemoLines(const TVHashedStringList& lst, rtl::TStringList& AMemo,
                   const rtl::String& APrefix);
// The same with the numbers of lst collected once for several prefixes.
void LoadMemoLines(const TVHashedStringList& lst, const TNumberedKeys& ANumbered,
                   rtl::TStringList& AMemo, const rtl::String& APrefix);
