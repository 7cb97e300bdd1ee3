#include "run/DatabaseOutput.h"

using rtl::String;

String DatabaseNameProblem(const String& AName, bool ATable) {
  const String what = ATable ? u"Table name \"" + AName + u"\"" : u"Column name \"" + AName + u"\"";
  if (AName.find(u'\0') != String::npos)
    return what + u" holds a NUL character, which no database name can.";
  if (!ATable) return AName.empty() ? what + u" is empty." : String();
  size_t parts = 1;
  size_t start = 0;
  for (size_t i = 0; i <= AName.size(); ++i) {
    if (i < AName.size() && AName[i] != u'.') continue;
    if (i == start) return what + u" has an empty part: write table or schema.table.";
    if (i < AName.size()) ++parts;
    start = i + 1;
  }
  if (parts > 2) return what + u" has more than two parts: write table or schema.table.";
  return String();
}
