// The run's inputs and the stored column sets as the keys of the settings file (qvrn.ini,
// settings/SettingsFile). Loading applies each key by its own rule over the inputs as they
// stand (the designed defaults on a first start); saving writes the whole file anew through
// a temporary file that replaces the old one. The enumerations of the inputs become the
// keys' values here, as the tables of run/OutputChoices say.
//
//   TGenerateInputs in;  TStoredSettingsList sets;
//   LoadSettings(GetSettingsFileName(true), in, sets);
//   SaveSettings(GetSettingsFileName(false), in, sets);
#pragma once

#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "run/GenerateInputs.h"
#include "settings/SettingsFile.h"

class TVHashedStringList;
class TStoredSettingsList;

// Reads AFileName into AInputs and AStored (whose sets are then marked as the stored ones).
// A missing file changes nothing and returns false; a file that exists but cannot be read
// raises rtl::EFileError before anything has changed.
bool LoadSettings(const rtl::String& AFileName, TGenerateInputs& AInputs,
                  TStoredSettingsList& AStored);
// Writes AFileName from AInputs and AStored, through a temporary file that replaces it
// in one step (rtl::TReplacementFile: a symbolic link is written through to its file,
// which keeps its permissions). The stored column sets are merged first with those in the
// file now (TStoredSettingsList::MergeStoredChanges), so a set another program saved or
// deleted meanwhile is not lost or brought back; AStored then holds what was written. The
// inputs are this program's. Raises rtl::EFileError naming the file when it cannot be
// written; the old file is then left as it was.
void SaveSettings(const rtl::String& AFileName, const TGenerateInputs& AInputs,
                  TStoredSettingsList& AStored);

// The settings list as SaveSettings writes it (the file's lines, in order).
void SaveSettingsToList(TVHashedStringList& lst, const TGenerateInputs& AInputs,
                        const TStoredSettingsList& AStored);
// Applies a loaded settings list.
void LoadSettingsFromList(const TVHashedStringList& lst, TGenerateInputs& AInputs,
                          TStoredSettingsList& AStored);
