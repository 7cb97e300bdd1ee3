#include "run/MainSettings.h"

#include <string>

#include "containers/VHashedStringList.h"
#include "rtl/FileReplace.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "settings/NumberedKeys.h"
#include "settings/uAppFolder.h"
#include "settings/uStoredSettings.h"

using rtl::String;

namespace {

const String kApplicationName = u"Quorvane";
const String kSettingsFile = u"qvrn.ini";
const String kStoredPrefix = u"StoredColumns";
const String kStoredLine = u"Column";

String Bool01(bool b) { return b ? u"1" : u"0"; }

// Applies a check-box key only when present: ticked exactly when the value is "1".
void ReadFlagIfPresent(const TVHashedStringList& lst, const String& key, bool& flag) {
  if (lst.IndexOfName(key) >= 0) flag = lst.GetValue(key) == u"1";
}

void ReadTextIfPresent(const TVHashedStringList& lst, const String& key, String& text) {
  if (lst.IndexOfName(key) >= 0) text = lst.GetValue(key);
}

// Writes the bytes to a new file beside the target and renames it over the target, so
// the target holds either its old or its new content, never part of it. A link is
// written through to the file it names, which keeps its permissions; a device or FIFO
// is written in place.
// Errors name the file and the reason ("Cannot create file ...", "Cannot write to file ...").
void ReplaceFile(const String& fileName, const std::string& bytes) {
  if (rtl::WritesThroughTemporaryFile(fileName)) {
    rtl::TReplacementFile file(fileName);
    file.Stream().WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    file.Commit();
  } else {
    rtl::TFileStream out(fileName, rtl::fmCreate);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    out.Close();
  }
}

}  // namespace

String GetSettingsFileName(bool ForLoad) {
  const String folder = GetAppSettingsFolder(kApplicationName, ForLoad ? kSettingsFile : String());
  return GetAppSettingsFile(kSettingsFile, folder);
}

void SaveMemoLines(TVHashedStringList& lst, const rtl::TStringList& AMemo, const String& APrefix) {
  int k = 0;
  for (int i = 0; i < AMemo.Count(); ++i) {
    const String& line = AMemo.Get(i);
    if (line.empty()) continue;
    String entry = APrefix;
    rtl::AppendInt(entry, ++k);
    entry += u'=';
    entry += line;
    lst.Add(entry);
  }
  String count = APrefix + u"N=";
  rtl::AppendInt(count, k);
  lst.Add(count);
}

void LoadMemoLines(const TVHashedStringList& lst, rtl::TStringList& AMemo, const String& APrefix) {
  LoadMemoLines(lst, TNumberedKeys(lst), AMemo, APrefix);
}

void LoadMemoLines(const TVHashedStringList& lst, const TNumberedKeys& ANumbered,
                   rtl::TStringList& AMemo, const String& APrefix) {
  const int k = rtl::StrToIntDef(lst.GetValue(APrefix + u"N"), -1);
  rtl::TStringList lines;
  int pos = -1;
  int last = 0;
  String key;
  // Only the numbers 1..k that a key holds: any other number finds no line, and the file,
  // not its count, bounds the work (ColumnsN=2000000000 in a small file ends at once).
  for (const int j : ANumbered.Numbers(APrefix, k)) {
    // A number skipped found no line, which forgets the position.
    if (j != last + 1) pos = -1;
    last = j;
    key = APrefix;
    rtl::AppendInt(key, j);
    // A file written by SaveMemoLines has the numbered lines in a row: try the next one
    // before asking the name index.
    int found = -1;
    if (pos >= 0 && pos < lst.Count() - 1 && rtl::SameText(lst.Names(pos + 1), key))
      found = pos + 1;
    else
      found = lst.IndexOfName(key);
    pos = found;
    if (found >= 0) {
      String value = lst.ValueFromIndex(found);
      if (!value.empty()) lines.Add(value);
    }
  }
  AMemo.Assign(lines);
}

void SaveSettingsToList(TVHashedStringList& lst, const TGenerateInputs& in,
                        const TStoredSettingsList& AStored) {
  SaveMemoLines(lst, in.Columns, u"Columns");
  SaveMemoLines(lst, in.Macroses, u"Macroses");
  SaveMemoLines(lst, in.Rotates, u"Rotates");
  lst.SetValue(u"UseAliasSymbol", Bool01(in.UseAliasSymbol));
  lst.SetValue(u"AliasSymbol", in.AliasSymbol);
  lst.SetValue(u"RotateRegExp", Bool01(in.RotateRegExp));
  lst.SetValue(u"PredefinedMacroses", Bool01(in.PredefinedMacroses));
  lst.SetValue(u"Rows", in.Rows);
  lst.SetValue(u"Delimiter", in.Delimiter);
  lst.SetValue(u"QuoteValues", Bool01(in.QuoteValues));
  lst.SetValue(u"QuoteChar", in.QuoteChar);
  lst.SetValue(u"WriteHeader", Bool01(in.WriteHeader));
  lst.SetValue(u"Mode", rtl::IntToStr(in.Mode));
  lst.SetValue(u"OutputFile", in.OutputFile);
  if (in.OutFileFormat == ffUTF8) lst.SetValue(u"OutFileFormat", u"UTF8");
  if (in.OutFileFormat == ffUTF8BOM) lst.SetValue(u"OutFileFormat", u"UTF8BOM");
  if (in.OutFileEndings == feWindows) lst.SetValue(u"OutFileEndings", u"Windows");
  if (in.OutFileEndings == feUnix) lst.SetValue(u"OutFileEndings", u"Unix");
  lst.SetValue(u"SQLTableName", in.SQLTableName);
  lst.SetValue(u"SQLEscapeNames", Bool01(in.SQLEscapeNames));
  lst.SetValue(u"SQLQuotes", rtl::IntToStr(in.SQLQuotes));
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
  LoadMemoLines(lst, numbered, in.Macroses, u"Macroses");
  LoadMemoLines(lst, numbered, in.Rotates, u"Rotates");
  ReadFlagIfPresent(lst, u"UseAliasSymbol", in.UseAliasSymbol);
  ReadTextIfPresent(lst, u"AliasSymbol", in.AliasSymbol);
  ReadFlagIfPresent(lst, u"RotateRegExp", in.RotateRegExp);
  ReadFlagIfPresent(lst, u"PredefinedMacroses", in.PredefinedMacroses);
  in.Rows = rtl::IntToStr(rtl::StrToIntDef(lst.GetValue(u"Rows"), 1000));
  ReadTextIfPresent(lst, u"Delimiter", in.Delimiter);
  ReadFlagIfPresent(lst, u"QuoteValues", in.QuoteValues);
  ReadTextIfPresent(lst, u"QuoteChar", in.QuoteChar);
  ReadFlagIfPresent(lst, u"WriteHeader", in.WriteHeader);
  const int mode = rtl::StrToIntDef(lst.GetValue(u"Mode"), -1);
  in.Mode = (mode < 0 || mode >= PageCount) ? pgList : mode;
  in.OutputFile = lst.GetValue(u"OutputFile");
  in.OutFileFormat = lst.GetValue(u"OutFileFormat") == u"UTF8BOM" ? ffUTF8BOM : ffUTF8;
  in.OutFileEndings = lst.GetValue(u"OutFileEndings") == u"Unix" ? feUnix : feWindows;
  in.SQLTableName = lst.GetValue(u"SQLTableName");
  in.SQLEscapeNames = lst.GetValue(u"SQLEscapeNames") == u"1";
  const int quotes = rtl::StrToIntDef(lst.GetValue(u"SQLQuotes"), -1);
  if (quotes >= 0 && quotes <= 2) in.SQLQuotes = quotes;
  in.FileRows = lst.GetValue(u"OutFileRows") == u"JSONLines" ? TFileRows::JSONLines : TFileRows::Delimited;
  in.SQLCreateTable = lst.GetValue(u"SQLCreateTable") == u"1";
  int64_t batch = 1;
  in.SQLBatchRows = rtl::TryStrToInt64(lst.GetValue(u"SQLBatchRows"), batch) && batch >= 1 ? batch : 1;
  in.SQLTransaction = lst.GetValue(u"SQLTransaction") == u"1";
  AStored.LoadFromList(lst, kStoredPrefix, kStoredLine);
}

bool LoadSettings(const String& AFileName, TGenerateInputs& AInputs, TStoredSettingsList& AStored) {
  if (!rtl::FileExists(AFileName)) return false;
  TVHashedStringList lst(256);
  lst.LoadFromFile(AFileName);  // raises before anything has changed
  LoadSettingsFromList(lst, AInputs, AStored);
  return true;
}

void SaveSettings(const String& AFileName, const TGenerateInputs& AInputs,
                  const TStoredSettingsList& AStored) {
  TVHashedStringList lst(256);
  SaveSettingsToList(lst, AInputs, AStored);
  ReplaceFile(AFileName, rtl::StringToUtf8(lst.Text()));
}
