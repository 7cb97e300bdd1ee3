#include "settings/SettingsFile.h"

#include <string>

#include "containers/VHashedStringList.h"
#include "rtl/FileReplace.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "settings/AppFolder.h"
#include "settings/NumberedKeys.h"

using rtl::String;

namespace {

const String kApplicationName = u"Quorvane";
const String kSettingsFile = u"qvrn.ini";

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

bool ReadSettingsFile(const String& AFileName, TVHashedStringList& lst) {
  if (!rtl::FileExists(AFileName)) return false;
  lst.LoadFromFile(AFileName, kSettingsFileLimit);
  return true;
}

void WriteSettingsFile(const String& AFileName, const TVHashedStringList& lst) {
  ReplaceFile(AFileName, rtl::StringToUtf8(lst.Text()));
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
