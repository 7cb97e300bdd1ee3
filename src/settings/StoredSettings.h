// Named sets of column definitions (TStoredSettings) and their ordered collection
// (TStoredSettingsList), kept inside the settings list as numbered keys:
// S N, S i.Name, S i.Count, S i.L j (the main window uses StoredColumns and Column).
//
// Several programs may keep the same settings file open: the list remembers the sets as it
// last read or wrote them, so that a save can bring in what another program stored
// meanwhile (MergeStoredChanges) instead of overwriting it.
//
//   TStoredSettingsList sets;
//   sets.LoadFromList(settings, u"StoredColumns", u"Column");  sets.MarkStored();
//   if (TStoredSettings* s = sets.GetSettingsByName(u"orders")) memo = s->Settings();
//   sets.MergeStoredChanges(setsInTheFileNow);  // then save
#pragma once

#include <memory>
#include <vector>

#include "rtl/StringList.h"
#include "rtl/Strings.h"

class TStoredSettings {
 public:
  explicit TStoredSettings(const rtl::String& AName);
  ~TStoredSettings();

  const rtl::String& Name() const { return FName; }
  void SetName(const rtl::String& AValue) { FName = AValue; }
  // The set's lines (a hashed string list with 256 buckets).
  rtl::TStringList& Settings() { return *FSettings; }
  const rtl::TStringList& Settings() const { return *FSettings; }

 private:
  rtl::String FName;
  std::unique_ptr<rtl::TStringList> FSettings;
};

// Owns its sets, keeps them in the order added; names compare by CompareText.
class TStoredSettingsList {
 public:
  TStoredSettingsList();
  ~TStoredSettingsList();

  int Count() const { return static_cast<int>(FItems.size()); }
  // Appends a set; returns its index.
  int Add(std::unique_ptr<TStoredSettings> ASettings);
  // Frees the set at Index; raises rtl::EListError when out of range.
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  int IndexOfName(const rtl::String& AName) const;
  TStoredSettings* GetSettingsByName(const rtl::String& AName) const;
  // Raises rtl::EListError when out of range.
  TStoredSettings& GetSettings(int Index) const;

  // Merges the sets stored in lst under the prefix into the list.
  void LoadFromList(const rtl::TStringList& lst, const rtl::String& AStoredSettingsName,
                    const rtl::String& ASettingName);
  // Writes every set into lst with the list's name-based value write.
  void SaveToList(rtl::TStringList& lst, const rtl::String& AStoredSettingsName,
                  const rtl::String& ASettingName) const;

  // Remembers the sets as they are now as the ones in the settings file (after a load or
  // a save).
  void MarkStored();
  // Brings in the changes made to the file's sets (AInFile, read just now) since
  // MarkStored (call MarkStored once the result is written). A set another program added is
  // appended; a set it changed or deleted is changed or deleted here too unless this list changed
  // it as well: then this list's version is kept. A set this list deleted stays deleted. A set's
  // content is its non-empty lines (the empty ones are never read back).
  void MergeStoredChanges(const TStoredSettingsList& AInFile);

 private:
  struct TSnapshot {
    rtl::String Name;
    std::vector<rtl::String> Lines;
  };
  static std::vector<rtl::String> ContentOf(const TStoredSettings& ASet);
  const TSnapshot* StoredSnapshot(const rtl::String& AName) const;
  // True when ASet has a snapshot under its name with the same content.
  bool UnchangedSinceStored(const TStoredSettings& ASet) const;

  std::vector<std::unique_ptr<TStoredSettings>> FItems;
  std::vector<TSnapshot> FStored;
};
