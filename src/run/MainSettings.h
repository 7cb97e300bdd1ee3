// The main window's settings file (qvrn.ini): its inputs and the stored column sets as
// a flat list of key=value lines. Loading applies each key by its own rule over the
// inputs as they stand (the designed defaults on a first start); saving writes the whole
// file anew through a temporary file that replaces the old one.
//
//   TGenerateInputs in;  TStoredSettingsList sets;
//   LoadSettings(GetSettingsFileName(true), in, sets);
//   SaveSettings(GetSettingsFileName(false), in, sets);
#pragma once

#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "run/GenerateInputs.h"

class TVHashedStringList;
class TStoredSettingsList;
class TNumberedKeys;

// The settings file's full name (folder chosen by the command line, see uAppFolder):
// only a load may seed a newly created settings folder with a default qvrn.ini.
rtl::String GetSettingsFileName(bool ForLoad);

// Reads AFileName into AInputs and AStored. A missing file changes nothing and returns
// false; a file that exists but cannot be read raises rtl::EFileError before anything
// has changed.
bool LoadSettings(const rtl::String& AFileName, TGenerateInputs& AInputs,
                  TStoredSettingsList& AStored);
// Writes AFileName from AInputs and AStored, through a temporary file that replaces it
// in one step (rtl::TReplacementFile: a symbolic link is written through to its file,
// which keeps its permissions). Raises rtl::EFileError naming the file when it cannot be
// written; the old file is then left as it was.
void SaveSettings(const rtl::String& AFileName, const TGenerateInputs& AInputs,
                  const TStoredSettingsList& AStored);

// The settings list as SaveSettings writes it (the file's lines, in order).
void SaveSettingsToList(TVHashedStringList& lst, const TGenerateInputs& AInputs,
                        const TStoredSettingsList& AStored);
// Applies a loaded settings list.
void LoadSettingsFromList(const TVHashedStringList& lst, TGenerateInputs& AInputs,
                          TStoredSettingsList& AStored);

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
