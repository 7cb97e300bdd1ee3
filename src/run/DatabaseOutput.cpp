#include "run/DatabaseOutput.h"

#include <algorithm>

using rtl::String;

String TemporaryTableProblem(const String& ATable, TDatabaseKind AKind) {
  const size_t dot = ATable.find(u'.');
  if (dot == String::npos) return String();
  const String schema = ATable.substr(0, dot);
  bool temporary = false;
  if (AKind == TDatabaseKind::SQLite) {
    // SQLite looks schema names up without regard to case, quoted or not.
    temporary = rtl::SameText(schema, u"temp");
  } else if (AKind == TDatabaseKind::PostgreSQL) {
    // Names are quoted as written, so only these exact names are the temporary schema.
    const String prefix = u"pg_temp";
    temporary = schema == prefix;
    if (!temporary && schema.size() > prefix.size() + 1 && schema.compare(0, 8, u"pg_temp_") == 0)
      temporary = std::all_of(schema.begin() + 8, schema.end(),
                              [](char16_t c) { return c >= u'0' && c <= u'9'; });
  }
  if (!temporary) return String();
  const String server = AKind == TDatabaseKind::SQLite ? u"SQLite" : u"PostgreSQL";
  return u"Table name \"" + ATable + u"\" is a temporary table, which " + server +
         u" drops when the load ends: the rows would be lost. Name a table of the database "
         u"itself, such as " +
         ATable.substr(dot + 1) + u".";
}
