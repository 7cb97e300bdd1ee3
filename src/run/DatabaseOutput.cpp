/*
 * Builds the description of a table to create from a load request and checks table names against
 * the temporary schemas of SQLite and PostgreSQL. Key and foreign-key columns are given as indexes
 * into Columns and are renumbered to their positions among the Written (loaded) columns.
 */
#include "run/DatabaseOutput.h"

#include <algorithm>

using rtl::String;

namespace {

// The key's columns as indexes among the loaded columns.
std::vector<size_t> LoadedKey(const TDatabaseRequest& ARequest, const std::vector<size_t>& AKey) {
  // Written {0,2,5} with key {5,2} gives {2,1}; a key column that is not written raises, naming
  // the column, or "#n" when its index is past Columns.
  std::vector<size_t> key;
  for (size_t column : AKey) {
    const auto at = std::find(ARequest.Written.begin(), ARequest.Written.end(), column);
    if (at == ARequest.Written.end()) {
      const String name = column < ARequest.Columns.size()
                              ? u"\"" + ARequest.Columns[column] + u"\""
                              : u"#" + rtl::IntToStr(static_cast<int64_t>(column));
      throw EDatabaseError(u"Column " + name + u" of a key of table " + ARequest.Table +
                           u" is not loaded: a key is made of loaded columns.");
    }
    key.push_back(static_cast<size_t>(at - ARequest.Written.begin()));
  }
  return key;
}

}  // namespace

TCreatedTable CreatedTableOf(const TDatabaseRequest& ARequest) {
  TCreatedTable table;
  for (size_t column : ARequest.Written) {
    table.columns.push_back(ARequest.Columns[column]);
    // Columns past the end of Types get a default TColumnType.
    table.types.push_back(column < ARequest.Types.size() ? ARequest.Types[column] : TColumnType{});
  }
  table.primaryKey = LoadedKey(ARequest, ARequest.PrimaryKey);
  for (const TForeignKey& fk : ARequest.ForeignKeys) {
    if (fk.columns.empty() || fk.columns.size() != fk.refColumns.size())
      throw EDatabaseError(
          u"A foreign key of table " + ARequest.Table + u" to " + fk.table + u" names " +
          rtl::IntToStr(static_cast<int64_t>(fk.columns.size())) + u" columns that refer to " +
          rtl::IntToStr(static_cast<int64_t>(fk.refColumns.size())) + u": the counts must match.");
    // Only this table's columns are renumbered; refColumns belong to the referenced table and are
    // kept as given.
    table.foreignKeys.push_back(
        TForeignKey{LoadedKey(ARequest, fk.columns), fk.table, fk.refColumns});
  }
  return table;
}

String TemporaryTableProblem(const String& ATable, TDatabaseKind AKind) {
  const size_t dot = ATable.find(u'.');
  // A name without a dot has no schema, and the empty result means no problem.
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
    // "pg_temp_3" counts as temporary; "pg_temp_" and "pg_temp_x" do not, because at least one
    // character, all digits, must follow the underscore.
    if (!temporary && schema.size() > prefix.size() + 1 && schema.compare(0, 8, u"pg_temp_") == 0)
      temporary = std::all_of(schema.begin() + 8, schema.end(),
                              [](char16_t c) { return c >= u'0' && c <= u'9'; });
  }
  if (!temporary) return String();
  const String server = AKind == TDatabaseKind::SQLite ? u"SQLite" : u"PostgreSQL";
  // The suggestion drops the schema, so "temp.orders" proposes "orders".
  return u"Table name \"" + ATable + u"\" is a temporary table, which " + server +
         u" drops when the load ends: the rows would be lost. Name a table of the database "
         u"itself, such as " +
         ATable.substr(dot + 1) + u".";
}
