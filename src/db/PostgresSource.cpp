// The tables of a PostgreSQL schema, read for a profile (db/TableSources.h): one connection
// in a read-only transaction, the rows fetched one at a time (libpq's single-row mode), so
// a large table is never held whole.
#include <libpq-fe.h>

#include "db/PostgresConnect.h"
#include "db/PostgresOutput.h"
#include "db/RecordFormats.h"
#include "db/TableSources.h"
#include "run/DatabaseOutput.h"

using rtl::String;
using rtl::Utf8ToString;

namespace {

// Owns one PGresult and clears it on destruction. It can be moved but not copied, so Query can
// return it; a moved-from TResult holds null.
class TResult {
 public:
  explicit TResult(PGresult* AResult) : FResult(AResult) {}
  ~TResult() { PQclear(FResult); }
  TResult(TResult&& AOther) noexcept : FResult(AOther.FResult) { AOther.FResult = nullptr; }
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;
  PGresult* get() const { return FResult; }
  int Rows() const { return PQntuples(FResult); }
  // Copies the value into a std::string; libpq gives an empty string for NULL, so NULL and empty
  // text look the same here.
  std::string Text(int ARow, int AColumn) const { return PQgetvalue(FResult, ARow, AColumn); }

 private:
  PGresult* FResult;
};

// Reads a schema's tables over one connection. The connection's read-only transaction is opened by
// the constructor, every later query runs inside it, and the class itself sends no COMMIT.
class TPostgresSource : public TTableSource {
 public:
  // FSecrets is filled before the body connects, so even a failed connection's message has its
  // passwords hidden.
  TPostgresSource(const std::string& AConnInfo, const std::string& ASchema)
      : FSecrets(PostgresPasswordsOf(AConnInfo)), FSchema(ASchema) {
    FConn = ConnectPostgres(AConnInfo, FSecrets);
    Query("BEGIN TRANSACTION READ ONLY", {});
    // Dates and moments in the forms a profile reads: 2024-01-31, 2024-01-31 10:00:00.
    Query("SET LOCAL DateStyle = 'ISO, YMD'", {});
  }

  // Lists the schema's ordinary ('r') and partitioned ('p') tables by name. The schema goes in as
  // a bound parameter, not spliced into the SQL.
  std::vector<std::string> TableNames() override {
    const TResult r = Query(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') ORDER BY c.relname",
        {FSchema});
    std::vector<std::string> names;
    for (int i = 0; i < r.Rows(); ++i) names.push_back(r.Text(i, 0));
    return names;
  }

  // Reads the columns from pg_attribute in attnum order, skipping system columns (attnum <= 0) and
  // dropped ones. format_type supplies the declared type text, such as "numeric(10,2)" or
  // "timestamp without time zone".
  TSourceTableSchema Schema(const std::string& ATable) override {
    TSourceTableSchema schema;
    schema.name = ATable;
    const std::string relation =
        "(SELECT c.oid FROM pg_class c JOIN pg_namespace n ON "
        "n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2)";
    {
      const TResult r = Query(
          "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = " +
              relation + " AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
          {FSchema, ATable});
      for (int i = 0; i < r.Rows(); ++i) {
        schema.columns.push_back(r.Text(i, 0));
        schema.declaredTypes.push_back(r.Text(i, 1));
      }
    }
    // No columns means that no table of that name exists in the schema, so this is raised before
    // the constraints are read.
    if (schema.columns.empty())
      throw EDatabaseError(u"PostgreSQL: no table \"" + Utf8ToString(ATable) + u"\" in schema \"" +
                           Utf8ToString(FSchema) + u"\"");
    // Each constraint's columns in their order: the primary key, then every foreign key.
    const TResult r = Query(
        "SELECT k.contype, k.oid, a.attname, rc.relname, ra.attname "
        "FROM pg_constraint k "
        "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS u(attnum, i) "
        "JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.attnum "
        "LEFT JOIN pg_class rc ON rc.oid = k.confrelid "
        "LEFT JOIN pg_attribute ra ON ra.attrelid = k.confrelid AND ra.attnum = k.confkey[u.i] "
        "WHERE k.conrelid = " +
            relation +
            " AND k.contype IN ('p', 'f') "
            "ORDER BY k.contype DESC, k.oid, u.i",
        {FSchema, ATable});
    // Rows come sorted 'p' before 'f' (DESC), then by constraint oid, then by column position, so
    // each change of oid starts a new foreign key. For example, a key (a, b) referencing t(x, y)
    // gives two rows with the same oid: one entry with columns a, b and refColumns x, y.
    std::string lastKey;
    for (int i = 0; i < r.Rows(); ++i) {
      // A table has at most one primary key, so all its rows append to the same list in key order.
      if (r.Text(i, 0) == "p") {
        schema.primaryKey.push_back(r.Text(i, 2));
        continue;
      }
      if (r.Text(i, 1) != lastKey) {
        schema.foreignKeys.emplace_back();
        schema.foreignKeys.back().refTable = r.Text(i, 3);
        lastKey = r.Text(i, 1);
      }
      schema.foreignKeys.back().columns.push_back(r.Text(i, 2));
      schema.foreignKeys.back().refColumns.push_back(r.Text(i, 4));
    }
    return schema;
  }

  // Calls Schema first, so a missing table raises before any row query is sent. Each column is
  // selected in schema order.
  void ReadRows(const std::string& ATable, const TSourceRowCallback& ARow) override {
    // Moments as a profile reads them: whole seconds, without a time zone (an offset or a
    // fraction of a second would make them text).
    const TSourceTableSchema schema = Schema(ATable);
    std::string columns;
    for (size_t c = 0; c < schema.columns.size(); ++c) {
      // Column names are held as UTF-8 and converted for QuoteIdentifier; a name my"col becomes
      // "my""col".
      const std::string name = QuoteIdentifier(Utf8ToString(schema.columns[c]));
      if (c) columns += ", ";
      columns += schema.declaredTypes[c].starts_with("timestamp")
                     ? "date_trunc('second', " + name + ")::timestamp"
                     : name;
    }
    const std::string sql = "SELECT " + columns + " FROM " +
                            QuoteIdentifier(Utf8ToString(FSchema)) + "." +
                            QuoteIdentifier(Utf8ToString(ATable));
    // Single-row mode must be set right after the query is sent and before the first PQgetResult;
    // either failure raises with the connection's message.
    if (!PQsendQuery(FConn.get(), sql.c_str()) || !PQsetSingleRowMode(FConn.get())) Fail();
    std::vector<std::string_view> values;
    std::vector<uint8_t> nulls;
    String error;
    // Results are read until null even after an error, because the connection accepts no new query
    // before then. A successful query ends with a PGRES_TUPLES_OK result holding no rows.
    while (PGresult* raw = PQgetResult(FConn.get())) {
      // Frees each result at the end of its iteration, so the string_views in values point into it
      // only while ARow runs; a callback must copy what it keeps.
      const TResult result(raw);
      const ExecStatusType status = PQresultStatus(raw);
      if (status == PGRES_SINGLE_TUPLE) {
        // Once an error is recorded, later rows are skipped but still taken off the connection.
        if (!error.empty()) continue;
        const int count = PQnfields(raw);
        values.resize(static_cast<size_t>(count));
        nulls.resize(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c) {
          const auto i = static_cast<size_t>(c);
          nulls[i] = PQgetisnull(raw, 0, c) ? 1 : 0;
          values[i] =
              std::string_view(PQgetvalue(raw, 0, c), static_cast<size_t>(PQgetlength(raw, 0, c)));
        }
        try {
          // nulls[i] is 1 for a NULL value, whose view is empty.
          ARow(values, nulls);
        } catch (...) {
          // Drain the connection before the failure goes on.
          while (PGresult* rest = PQgetResult(FConn.get())) PQclear(rest);
          throw;
        }
      } else if (status != PGRES_TUPLES_OK && error.empty()) {
        error = PostgresText(PQresultErrorMessage(raw));
      }
    }
    // Only the first error message is kept, with the passwords hidden.
    if (!error.empty()) throw EDatabaseError(HideSecrets(u"PostgreSQL: " + error, FSecrets));
  }

 private:
  [[noreturn]] void Fail() const { throw EDatabaseError(PostgresFailure(FConn.get(), FSecrets)); }
  // Runs one statement with text parameters and returns the owned result. Both rows and command
  // completion count as success; anything else raises, and r clears the result as the exception
  // leaves. The pointers in params stay valid because AParams outlives the call.
  TResult Query(const std::string& ASQL, const std::vector<std::string>& AParams) {
    std::vector<const char*> params;
    for (const std::string& p : AParams) params.push_back(p.c_str());
    TResult r(PQexecParams(FConn.get(), ASQL.c_str(), static_cast<int>(params.size()), nullptr,
                           params.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
      throw EDatabaseError(
          HideSecrets(u"PostgreSQL: " + PostgresText(PQresultErrorMessage(r.get())), FSecrets));
    return r;
  }

  // Declared before FConn, so FSecrets is already built when the constructor connects.
  std::vector<String> FSecrets;
  std::string FSchema;
  TPostgresConnection FConn;
};

}  // namespace

// Connects and opens the read-only transaction at once; raises EDatabaseError on failure.
std::unique_ptr<TTableSource> OpenPostgresSource(const std::string& AConnInfo,
                                                 const std::string& ASchema) {
  return std::make_unique<TPostgresSource>(AConnInfo, ASchema);
}
