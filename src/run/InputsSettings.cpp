#include "run/InputsSettings.h"

#include <string>

#include "containers/VHashedStringList.h"
#include "rtl/NumberedChoices.h"
#include "rtl/SysUtils.h"
#include "settings/NumberedKeys.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"

using rtl::String;

namespace {

const String kStoredPrefix = u"StoredColumns";
const String kStoredLine = u"Column";

String Bool01(bool b) { return b ? u"1" : u"0"; }

// The numbers the Mode and SQLQuotes keys hold: the window's page and item order, as
// files have always stored them.
constexpr TGenerateMode kModeKeys[] = {gmList, gmFile, gmSQL};
constexpr TSQLQuoting kSQLQuotesKeys[] = {TSQLQuoting::DoubleQuotes, TSQLQuoting::Backticks,
                                          TSQLQuoting::SquareBrackets};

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
  lst.SetValue(u"Mode", rtl::IntToStr(rtl::NumberOfChoice(kModeKeys, in.Mode)));
  lst.SetValue(u"OutputFile", in.OutputFile);
  lst.SetValue(u"OutFileFormat",
               in.OutFileFormat == TOutFileFormat::UTF8BOM ? u"UTF8BOM" : u"UTF8");
  lst.SetValue(u"OutFileEndings", in.OutFileEndings == TLineEnds::Unix ? u"Unix" : u"Windows");
  lst.SetValue(u"SQLTableName", in.SQLTableName);
  lst.SetValue(u"SQLEscapeNames", Bool01(in.SQLEscapeNames));
  lst.SetValue(u"SQLQuotes", rtl::IntToStr(rtl::NumberOfChoice(kSQLQuotesKeys, in.SQLQuotes)));
  // Keys newer than the rest: a file without them loads their defaults.
  lst.SetValue(u"OutFileRows", in.FileRows == TFileRows::JSONLines ? u"JSONLines" : u"Delimited");
  lst.SetValue(u"SQLCreateTable", Bool01(in.SQLCreateTable));
  lst.SetValue(u"SQLBatchRows", rtl::IntToStr(in.SQLBatchRows));
  lst.SetValue(u"SQLTransaction", Bool01(in.SQLTransaction));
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
  if (!rtl::ChoiceOfNumber(kModeKeys, rtl::StrToIntDef(lst.GetValue(u"Mode"), -1), in.Mode))
    in.Mode = gmList;
  in.OutputFile = lst.GetValue(u"OutputFile");
  in.OutFileFormat =
      lst.GetValue(u"OutFileFormat") == u"UTF8BOM" ? TOutFileFormat::UTF8BOM : TOutFileFormat::UTF8;
  in.OutFileEndings =
      lst.GetValue(u"OutFileEndings") == u"Unix" ? TLineEnds::Unix : TLineEnds::Windows;
  in.SQLTableName = lst.GetValue(u"SQLTableName");
  in.SQLEscapeNames = lst.GetValue(u"SQLEscapeNames") == u"1";
  // A number no style has keeps the style as it stands.
  rtl::ChoiceOfNumber(kSQLQuotesKeys, rtl::StrToIntDef(lst.GetValue(u"SQLQuotes"), -1),
                      in.SQLQuotes);
  in.FileRows =
      lst.GetValue(u"OutFileRows") == u"JSONLines" ? TFileRows::JSONLines : TFileRows::Delimited;
  in.SQLCreateTable = lst.GetValue(u"SQLCreateTable") == u"1";
  int64_t batch = 1;
  in.SQLBatchRows =
      rtl::TryStrToInt64(lst.GetValue(u"SQLBatchRows"), batch) && batch >= 1 ? batch : 1;
  in.SQLTransaction = lst.GetValue(u"SQLTransaction") == u"1";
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
