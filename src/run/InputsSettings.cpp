#include "run/InputsSettings.h"

#include <string>

#include "containers/VHashedStringList.h"
#include "rtl/SysUtils.h"
#include "run/OutputChoices.h"
#include "settings/NumberedKeys.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"

using rtl::String;

namespace {

const String kStoredPrefix = u"StoredColumns";
const String kStoredLine = u"Column";

String Bool01(bool b) { return b ? u"1" : u"0"; }

// The value a key stores for `value`, from the choice's table.
template <typename V, size_t N>
String Stored(const TChoice<V> (&table)[N], V value) {
  return String(StoredOf(table, value));
}

// The value of a key stored as text; `fallback` for any other text or a missing key.
template <typename V, size_t N>
V ChoiceOfText(const TChoice<V> (&table)[N], const String& text, V fallback) {
  const TChoice<V>* c = ChoiceOfStored(table, text);
  return c ? c->value : fallback;
}

// The choice of a key stored as a number, read as a number (as files have always been read),
// or nullptr.
template <typename V, size_t N>
const TChoice<V>* ChoiceOfNumber(const TChoice<V> (&table)[N], const String& text) {
  return ChoiceOfStored(table, rtl::IntToStr(rtl::StrToIntDef(text, -1)));
}

// The Mode key stores the window's page: the first output kind of the mode says its number.
String StoredMode(TGenerateMode mode) {
  for (const TChoice<TFormOutput>& c : kFormOutputChoices)
    if (c.value.mode == mode && !c.stored.empty()) return String(c.stored);
  return String();
}

// Applies a check-box key only when present: ticked exactly when the value is "1".
void ReadFlagIfPresent(const TVHashedStringList& lst, const String& key, bool& flag) {
  if (lst.IndexOfName(key) >= 0) flag = lst.GetValue(key) == u"1";
}

void ReadTextIfPresent(const TVHashedStringList& lst, const String& key, String& text) {
  if (lst.IndexOfName(key) >= 0) text = lst.GetValue(key);
}

}  // namespace

void SaveSettingsToList(TVHashedStringList& lst, const TGenerateInputs& in,
                        const TStoredSettingsList& AStored) {
  SaveMemoLines(lst, in.Columns, u"Columns");
  SaveMemoLines(lst, in.MacroTagLines, u"Macroses");
  SaveMemoLines(lst, in.Rotates, u"Rotates");
  lst.SetValue(u"UseAliasSymbol", Bool01(in.UseAliasSymbol));
  lst.SetValue(u"AliasSymbol", in.AliasSymbol);
  lst.SetValue(u"RotateRegExp", Bool01(in.RotateAsPatterns));
  lst.SetValue(u"PredefinedMacroses", Bool01(in.EvaluatePredefinedTags));
  lst.SetValue(u"Rows", in.Rows);
  lst.SetValue(u"Delimiter", in.Delimiter);
  lst.SetValue(u"QuoteValues", Bool01(in.QuoteValues));
  lst.SetValue(u"QuoteChar", in.QuoteChar);
  lst.SetValue(u"WriteHeader", Bool01(in.WriteHeader));
  lst.SetValue(u"Mode", StoredMode(in.Mode));
  lst.SetValue(u"OutputFile", in.OutputFile);
  lst.SetValue(u"OutFileFormat", Stored(kFileEncodingChoices, in.OutFileFormat));
  lst.SetValue(u"OutFileEndings", Stored(kLineEndChoices, in.OutFileEndings));
  lst.SetValue(u"SQLTableName", in.SQLTableName);
  lst.SetValue(u"SQLEscapeNames", Bool01(in.SQLEscapeNames));
  lst.SetValue(u"SQLQuotes", Stored(kSQLNameQuotingChoices, TSQLNameQuoting{true, in.SQLQuotes}));
  // Keys newer than the rest: a file without them loads their defaults.
  lst.SetValue(u"OutFileRows", Stored(kFileRowChoices, in.FileRows));
  lst.SetValue(u"SQLCreateTable", Bool01(in.SQLCreateTable));
  lst.SetValue(u"SQLBatchRows", rtl::IntToStr(in.SQLBatchRows));
  lst.SetValue(u"SQLTransaction", Bool01(in.SQLTransaction));
  // Empty (a seed from the clock) writes no line, as every empty value.
  lst.SetValue(u"Seed", in.Seed);
  AStored.SaveToList(lst, kStoredPrefix, kStoredLine);
}

void LoadSettingsFromList(const TVHashedStringList& lst, TGenerateInputs& in,
                          TStoredSettingsList& AStored) {
  const TNumberedKeys numbered(lst);
  LoadMemoLines(lst, numbered, in.Columns, u"Columns");
  LoadMemoLines(lst, numbered, in.MacroTagLines, u"Macroses");
  LoadMemoLines(lst, numbered, in.Rotates, u"Rotates");
  ReadFlagIfPresent(lst, u"UseAliasSymbol", in.UseAliasSymbol);
  ReadTextIfPresent(lst, u"AliasSymbol", in.AliasSymbol);
  ReadFlagIfPresent(lst, u"RotateRegExp", in.RotateAsPatterns);
  ReadFlagIfPresent(lst, u"PredefinedMacroses", in.EvaluatePredefinedTags);
  in.Rows = rtl::IntToStr(rtl::StrToIntDef(lst.GetValue(u"Rows"), 1000));
  ReadTextIfPresent(lst, u"Delimiter", in.Delimiter);
  ReadFlagIfPresent(lst, u"QuoteValues", in.QuoteValues);
  ReadTextIfPresent(lst, u"QuoteChar", in.QuoteChar);
  ReadFlagIfPresent(lst, u"WriteHeader", in.WriteHeader);
  const TChoice<TFormOutput>* kind = ChoiceOfNumber(kFormOutputChoices, lst.GetValue(u"Mode"));
  in.Mode = kind ? kind->value.mode : gmList;
  in.OutputFile = lst.GetValue(u"OutputFile");
  in.OutFileFormat =
      ChoiceOfText(kFileEncodingChoices, lst.GetValue(u"OutFileFormat"), TOutFileFormat::UTF8);
  in.OutFileEndings =
      ChoiceOfText(kLineEndChoices, lst.GetValue(u"OutFileEndings"), TLineEnds::Windows);
  in.SQLTableName = lst.GetValue(u"SQLTableName");
  in.SQLEscapeNames = lst.GetValue(u"SQLEscapeNames") == u"1";
  // A number no style has keeps the style as it stands.
  if (const auto* quoting = ChoiceOfNumber(kSQLNameQuotingChoices, lst.GetValue(u"SQLQuotes")))
    in.SQLQuotes = quoting->value.quoting;
  in.FileRows = ChoiceOfText(kFileRowChoices, lst.GetValue(u"OutFileRows"), TFileRows::Delimited);
  in.SQLCreateTable = lst.GetValue(u"SQLCreateTable") == u"1";
  int64_t batch = 1;
  in.SQLBatchRows =
      rtl::TryStrToInt64(lst.GetValue(u"SQLBatchRows"), batch) && batch >= 1 ? batch : 1;
  in.SQLTransaction = lst.GetValue(u"SQLTransaction") == u"1";
  // Kept as written: a seed that is no number is refused when a run would use it.
  in.Seed = lst.GetValue(u"Seed");
  AStored.LoadFromList(lst, kStoredPrefix, kStoredLine);
}

bool LoadSettings(const String& AFileName, TGenerateInputs& AInputs, TStoredSettingsList& AStored) {
  TVHashedStringList lst(256);
  if (!ReadSettingsFile(AFileName, lst)) return false;  // raises before anything has changed
  LoadSettingsFromList(lst, AInputs, AStored);
  AStored.MarkStored();
  return true;
}

void SaveSettings(const String& AFileName, const TGenerateInputs& AInputs,
                  TStoredSettingsList& AStored) {
  {
    // The sets in the file now; a missing or unreadable file has nothing to merge (a file
    // that cannot be read does not stop this program's settings from being written).
    TVHashedStringList now(256);
    bool read = false;
    try {
      read = ReadSettingsFile(AFileName, now);
    } catch (const rtl::EFileError&) {
      read = false;
    }
    if (read) {
      TStoredSettingsList inFile;
      inFile.LoadFromList(now, kStoredPrefix, kStoredLine);
      AStored.MergeStoredChanges(inFile);
    }
  }
  TVHashedStringList lst(256);
  SaveSettingsToList(lst, AInputs, AStored);
  WriteSettingsFile(AFileName, lst);
  AStored.MarkStored();
}
