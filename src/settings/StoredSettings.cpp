#include "settings/StoredSettings.h"

#include <algorithm>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"
#include "settings/NumberedKeys.h"

using rtl::String;

TStoredSettings::TStoredSettings(const String& AName)
    : FName(AName), FSettings(std::make_unique<TVHashedStringList>(256)) {}

TStoredSettings::~TStoredSettings() = default;

TStoredSettingsList::TStoredSettingsList() = default;
TStoredSettingsList::~TStoredSettingsList() = default;

int TStoredSettingsList::Add(std::unique_ptr<TStoredSettings> ASettings) {
  FItems.push_back(std::move(ASettings));
  return Count() - 1;
}

void TStoredSettingsList::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    throw rtl::EListError(rtl::Format(u"List index out of bounds (%d)", {Index}));
  FItems.erase(FItems.begin() + Index);
}

int TStoredSettingsList::IndexOfName(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::CompareText(FItems[i]->Name(), AName) == 0) return i;
  return -1;
}

TStoredSettings* TStoredSettingsList::GetSettingsByName(const String& AName) const {
  const int i = IndexOfName(AName);
  return i < 0 ? nullptr : FItems[i].get();
}

TStoredSettings& TStoredSettingsList::GetSettings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw rtl::EListError(rtl::Format(u"List index out of bounds (%d)", {Index}));
  return *FItems[Index];
}

void TStoredSettingsList::LoadFromList(const rtl::TStringList& lst, const String& S,
                                       const String& L) {
  const int count = rtl::StrToIntDef(lst.Values(S + u"N"), -1);
  if (count <= 0) return;
  // Only the numbers some key holds: a set or line number without a key has no name or
  // an empty value and is skipped anyway, and a count in the file (StoredColumnsN or a
  // set's Count of 2000000000) must not drive the work.
  const TNumberedKeys setNumbers(lst, u".Name");
  const TNumberedKeys lineNumbers(lst);
  for (const int i : setNumbers.Numbers(S, count)) {
    String prefix = S;
    rtl::AppendInt(prefix, i);
    const String name = lst.Values(prefix + u".Name");
    if (name.empty()) continue;
    TStoredSettings* set = GetSettingsByName(name);
    if (set) {
      set->Settings().Clear();
    } else {
      Add(std::make_unique<TStoredSettings>(name));
      set = FItems.back().get();
    }
    const int lines = rtl::StrToIntDef(lst.Values(prefix + u".Count"), -1);
    const String linePrefix = prefix + u"." + L;
    String key;
    for (const int j : lineNumbers.Numbers(linePrefix, lines)) {
      key = linePrefix;
      rtl::AppendInt(key, j);
      const String value = lst.Values(key);
      if (!value.empty()) set->Settings().Add(value);
    }
  }
}

void TStoredSettingsList::SaveToList(rtl::TStringList& lst, const String& S,
                                     const String& L) const {
  lst.SetValues(S + u"N", rtl::IntToStr(Count()));
  for (int i = 0; i < Count(); ++i) {
    String prefix = S;
    rtl::AppendInt(prefix, i + 1);
    const rtl::TStringList& lines = FItems[i]->Settings();
    lst.SetValues(prefix + u".Name", FItems[i]->Name());
    lst.SetValues(prefix + u".Count", rtl::IntToStr(lines.Count()));
    for (int j = 0; j < lines.Count(); ++j) {
      String key = prefix + u"." + L;
      rtl::AppendInt(key, j + 1);
      lst.SetValues(key, lines.Get(j));
    }
  }
}

std::vector<String> TStoredSettingsList::ContentOf(const TStoredSettings& ASet) {
  std::vector<String> lines;
  const rtl::TStringList& all = ASet.Settings();
  for (int i = 0; i < all.Count(); ++i)
    if (!all.Get(i).empty()) lines.push_back(all.Get(i));
  return lines;
}

const TStoredSettingsList::TSnapshot* TStoredSettingsList::StoredSnapshot(
    const String& AName) const {
  for (const TSnapshot& s : FStored)
    if (rtl::CompareText(s.Name, AName) == 0) return &s;
  return nullptr;
}

bool TStoredSettingsList::UnchangedSinceStored(const TStoredSettings& ASet) const {
  const TSnapshot* stored = StoredSnapshot(ASet.Name());
  return stored && ContentOf(ASet) == stored->Lines;
}

void TStoredSettingsList::MarkStored() {
  FStored.clear();
  for (const auto& set : FItems) FStored.push_back({set->Name(), ContentOf(*set)});
}

void TStoredSettingsList::MergeStoredChanges(const TStoredSettingsList& AInFile) {
  // Sets match by name. The result holds the file's sets in the file's order, then the sets
  // only this list has; a set taken into it leaves FItems empty at its place.
  std::vector<std::unique_ptr<TStoredSettings>> merged;
  for (int i = 0; i < AInFile.Count(); ++i) {
    const TStoredSettings& theirs = AInFile.GetSettings(i);
    const auto mine = std::find_if(FItems.begin(), FItems.end(), [&](const auto& set) {
      return set && rtl::CompareText(set->Name(), theirs.Name()) == 0;
    });
    if (mine == FItems.end()) {
      // Deleted here, which stands; or added by the other program.
      if (StoredSnapshot(theirs.Name())) continue;
      merged.push_back(std::make_unique<TStoredSettings>(theirs.Name()));
      merged.back()->Settings().Assign(theirs.Settings());
      continue;
    }
    // Changed there and not here: theirs. Changed on both sides, or added on both under
    // the same name: this list's version wins.
    if (UnchangedSinceStored(**mine) && !UnchangedSinceStored(theirs)) {
      (*mine)->SetName(theirs.Name());
      (*mine)->Settings().Assign(theirs.Settings());
    }
    merged.push_back(std::move(*mine));
  }
  for (auto& set : FItems) {
    // Not in the file: new here, or deleted by the other program (gone here too unless
    // changed here since).
    if (set && !UnchangedSinceStored(*set)) merged.push_back(std::move(set));
  }
  FItems = std::move(merged);
}
