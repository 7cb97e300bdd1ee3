// A data set loaded into a real database through one session: an SQLite file and a
// PostgreSQL server of the test's own (support/PostgresServer.h). Every table and foreign key
// is there after the commit; a failure in any table, the last one included, leaves the
// database exactly as it was; a Break keeps the tables made so far.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DataSetRun.h"
#include "db/DatabaseOutputs.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "support/DataSetTables.h"
#include "support/PostgresServer.h"
#include "support/TestFiles.h"

namespace {

using test_support::ScratchDir;
using test_support::TestPostgres;

// A table with a primary key.
TTableDescription Table(const char16_t* name, std::vector<rtl::String> columns, int64_t rows,
                        std::vector<rtl::String> key, const char16_t* parent = u"",
                        TChildCount perParent = {}) {
  TTableDescription t = test_support::Table(name, std::move(columns), rows, parent, perParent);
  t.key = std::move(key);
  return t;
}

// Customers, products, 0 to 5 orders per customer and 1 to 4 items per order, each naming a
// random product: whole numbers, decimals, dates and timestamps, keys and foreign keys.
TDataSetDescription Shop() {
  TDataSetDescription s;
  s.seed = 2026;
  s.tables.push_back(
      Table(u"customers",
            {u"id=%%ROW%%", u"name=[A-Z][a-z]{3,8}", u"signed_up=%%DATE:2020-01-01,2024-12-31%%"},
            300, {u"id"}));
  s.tables.push_back(Table(u"products",
                           {u"id=%%ROW%%", u"sku=[A-Z]{3}-[0-9]{5}", u"price=%%NUM:1.00,499.99%%"},
                           40, {u"id"}));
  s.tables.push_back(Table(u"orders",
                           {u"id=%%ROW%%", u"customer_id=%%PARENT:id%%",
                            u"placed_at=%%DATETIME:2025-01-01 00:00:00,2025-12-31 23:59:59%%"},
                           0, {u"id"}, u"customers", {0, 5}));
  s.tables.push_back(Table(u"order_items",
                           {u"id=%%ROW%%", u"order_id=%%PARENT:id%%",
                            u"product_id=%%REF:products.id%%", u"quantity=%%NUM:1,5%%"},
                           0, {u"id"}, u"orders", {1, 4}));
  return s;
}

// A last table whose key column repeats its values: the database refuses it.
TDataSetDescription ShopWithClashingLastTable() {
  TDataSetDescription s = Shop();
  s.tables.push_back(
      Table(u"tags", {u"v=%%NUM:1,3%%", u"product_id=%%REF:products.id%%"}, 100, {u"v"}));
  return s;
}

// A database of either kind, read back as text: rows one a line, fields joined by a tab.
struct Database {
  virtual ~Database() = default;
  virtual TDatabaseKind Kind() const = 0;
  virtual std::string Location() const = 0;
  virtual std::string Query(const std::string& sql) = 0;
  virtual std::string TableNames() = 0;  // sorted, one a line
};

struct SQLiteDatabase : Database {
  ScratchDir dir;
  std::filesystem::path file = dir / "shop.db";
  TDatabaseKind Kind() const override { return TDatabaseKind::SQLite; }
  std::string Location() const override { return file.string(); }
  std::string Query(const std::string& sql) override {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK) {
      char* error = nullptr;
      sqlite3_exec(
          db, sql.c_str(),
          [](void* text, int n, char** values, char**) {
            std::string& s = *static_cast<std::string*>(text);
            for (int i = 0; i < n; ++i)
              s += (i ? "\t" : "") + std::string(values[i] ? values[i] : "");
            s += "\n";
            return 0;
          },
          &out, &error);
      if (error) {
        out += std::string("error: ") + error;
        sqlite3_free(error);
      }
    }
    sqlite3_close(db);
    return out;
  }
  std::string TableNames() override {
    return Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  }
};

struct PostgresDatabase : Database {
  TestPostgres pg;
  TDatabaseKind Kind() const override { return TDatabaseKind::PostgreSQL; }
  std::string Location() const override { return pg.ConnInfo(); }
  std::string Query(const std::string& sql) override { return pg.Query(sql); }
  std::string TableNames() override {
    return Query("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1");
  }
};

// Every kind of database this machine can run; PostgreSQL only with its server programs.
std::vector<std::unique_ptr<Database>> Databases() {
  std::vector<std::unique_ptr<Database>> all;
  all.push_back(std::make_unique<SQLiteDatabase>());
  if (TestPostgres::Available()) {
    auto pg = std::make_unique<PostgresDatabase>();
    EXPECT_TRUE(pg->pg.Started()) << pg->pg.Log();
    if (pg->pg.Started()) all.push_back(std::move(pg));
  } else {
    std::fprintf(stderr, "PostgreSQL not tried: %s\n", TestPostgres::kMissing);
  }
  return all;
}

std::string KindName(const Database& db) {
  return db.Kind() == TDatabaseKind::SQLite ? "SQLite" : "PostgreSQL";
}

// Loads the data set through one session. ABreakIn names a table broken off once it has
// made 5,000 rows.
TDataSetOutcome Load(const TDataSetDescription& dataSet, const Database& db,
                     const std::string& breakIn = "") {
  TProgress progress;
  TMsgEvent done;
  TDataSetRun run(progress, done);
  run.SetThreads(2);
  run.SetDatabaseSessionOpener(OpenDatabaseSession);
  if (!run.Prepare(dataSet)) return run.Outcome();
  TDataSetTarget target;
  target.kind = TDataSetTargetKind::Database;
  target.output.kind = TOutputKind::Database;
  target.output.database = db.Kind();
  target.output.location = rtl::Utf8ToString(db.Location());
  std::string current;
  return run.Run(
      target,
      [&] {
        if (!breakIn.empty() && current == breakIn && progress.Position() >= 5000 &&
            !progress.Terminated())
          progress.BreakClick();
      },
      [&](const rtl::String& table, int64_t) { current = rtl::StringToUtf8(table); }, {}, 5);
}

std::string RowCounts(Database& db, const TDataSetOutcome& outcome) {
  std::string counts;
  for (const TTableOutcome& t : outcome.tables)
    counts += db.Query("SELECT count(*) FROM " + rtl::StringToUtf8(t.table));
  return counts;
}

std::string ExpectedCounts(const TDataSetOutcome& outcome) {
  std::string counts;
  for (const TTableOutcome& t : outcome.tables) counts += std::to_string(t.run.Rows) + "\n";
  return counts;
}

TEST(DataSetDatabase, TheWholeShopIsCommittedWithItsTypesAndValidForeignKeys) {
  for (const auto& db : Databases()) {
    SCOPED_TRACE(KindName(*db));
    const TDataSetOutcome outcome = Load(Shop(), *db);
    ASSERT_EQ(outcome.status, TRunStatus::rsCompleted) << rtl::StringToUtf8(outcome.message);
    EXPECT_FALSE(outcome.rolledBack);
    EXPECT_FALSE(outcome.committedTo.empty());
    ASSERT_EQ(outcome.tables.size(), 4u);
    EXPECT_GT(outcome.tables[2].run.Rows, 300);  // orders: 2.5 per customer on average
    EXPECT_EQ(db->TableNames(), "customers\norder_items\norders\nproducts\n");
    EXPECT_EQ(RowCounts(*db, outcome), ExpectedCounts(outcome));
    // Every item's order and product exist.
    EXPECT_EQ(db->Query("SELECT count(*) FROM order_items i JOIN orders o ON o.id = i.order_id "
                        "JOIN products p ON p.id = i.product_id"),
              std::to_string(outcome.tables[3].run.Rows) + "\n");
    if (db->Kind() == TDatabaseKind::SQLite) {
      EXPECT_EQ(db->Query("PRAGMA foreign_key_check"), "");
      EXPECT_EQ(db->Query("SELECT m.name, f.\"from\", f.\"table\", f.\"to\" FROM sqlite_master m, "
                          "pragma_foreign_key_list(m.name) f ORDER BY 1, 2"),
                "order_items\torder_id\torders\tid\n"
                "order_items\tproduct_id\tproducts\tid\n"
                "orders\tcustomer_id\tcustomers\tid\n");
      EXPECT_EQ(db->Query("SELECT type FROM pragma_table_info('orders')"),
                "INTEGER\nINTEGER\nTEXT\n");
      EXPECT_EQ(db->Query("SELECT type FROM pragma_table_info('products')"),
                "INTEGER\nTEXT\nNUMERIC\n");
    } else {
      EXPECT_EQ(db->Query("SELECT conrelid::regclass::text, pg_get_constraintdef(oid), "
                          "convalidated FROM pg_constraint WHERE contype = 'f' ORDER BY 1, 2"),
                "order_items\tFOREIGN KEY (order_id) REFERENCES orders(id)\tt\n"
                "order_items\tFOREIGN KEY (product_id) REFERENCES products(id)\tt\n"
                "orders\tFOREIGN KEY (customer_id) REFERENCES customers(id)\tt\n");
      EXPECT_EQ(db->Query("SELECT count(*) FROM pg_constraint WHERE contype = 'p' AND "
                          "connamespace = 'public'::regnamespace"),
                "4\n");
      EXPECT_EQ(db->Query("SELECT attrelid::regclass, attname, format_type(atttypid, atttypmod) "
                          "FROM pg_attribute WHERE attrelid IN ('customers'::regclass, "
                          "'products'::regclass, 'orders'::regclass) AND attnum > 0 "
                          "ORDER BY attrelid::regclass::text, attnum"),
                "customers\tid\tbigint\n"
                "customers\tname\ttext\n"
                "customers\tsigned_up\tdate\n"
                "orders\tid\tbigint\n"
                "orders\tcustomer_id\tbigint\n"
                "orders\tplaced_at\ttimestamp without time zone\n"
                "products\tid\tbigint\n"
                "products\tsku\ttext\n"
                "products\tprice\tnumeric(38,2)\n");
    }
  }
}

TEST(DataSetDatabase, AFailureInTheLastTableLeavesTheDatabaseAsItWas) {
  for (const auto& db : Databases()) {
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(KindName(*db) + (existed ? ", a database with a table of its own" : ""));
      if (existed) {
        ASSERT_EQ(db->Query("CREATE TABLE notes (n text); INSERT INTO notes VALUES ('kept')"), "");
      }
      const TDataSetOutcome outcome = Load(ShopWithClashingLastTable(), *db);
      EXPECT_EQ(outcome.status, TRunStatus::rsFailed);
      EXPECT_EQ(rtl::StringToUtf8(outcome.table), "tags");
      EXPECT_TRUE(outcome.rolledBack);
      EXPECT_TRUE(outcome.committedTo.empty());
      ASSERT_EQ(outcome.tables.size(), 5u);  // every table was made; the last one failed
      if (db->Kind() == TDatabaseKind::SQLite && !existed) {
        auto& sqlite = static_cast<SQLiteDatabase&>(*db);
        EXPECT_FALSE(std::filesystem::exists(sqlite.file));  // the run created it: gone
        EXPECT_FALSE(std::filesystem::exists(sqlite.file.string() + "-journal"));
        continue;
      }
      EXPECT_EQ(db->TableNames(), existed ? "notes\n" : "");
      if (existed) {
        EXPECT_EQ(db->Query("SELECT n FROM notes"), "kept\n");
      }
    }
  }
}

// A table of the data set that exists already is loaded as it is (its own columns and keys
// stand), as a single table's load would: rows that clash with its key fail the whole data
// set, which leaves that table and every other as they were.
TEST(DataSetDatabase, ATableThatExistsIsLoadedAsItIsAndAClashUndoesEverything) {
  for (const auto& db : Databases()) {
    SCOPED_TRACE(KindName(*db));
    ASSERT_EQ(db->Query("CREATE TABLE products (id bigint PRIMARY KEY, sku text, price text, "
                        "note text DEFAULT 'old'); INSERT INTO products (id, sku, price) VALUES "
                        "(1, 'AAA-00001', '2.50')"),
              "");
    const TDataSetOutcome clash = Load(Shop(), *db);
    EXPECT_EQ(clash.status, TRunStatus::rsFailed);
    EXPECT_EQ(rtl::StringToUtf8(clash.table), "products");
    EXPECT_TRUE(clash.rolledBack);
    EXPECT_EQ(db->TableNames(), "products\n");
    EXPECT_EQ(db->Query("SELECT id, sku, price, note FROM products"), "1\tAAA-00001\t2.50\told\n");

    // Without the clashing row the same data set goes in, into the table as it is.
    ASSERT_EQ(db->Query("DELETE FROM products"), "");
    const TDataSetOutcome loaded = Load(Shop(), *db);
    ASSERT_EQ(loaded.status, TRunStatus::rsCompleted) << rtl::StringToUtf8(loaded.message);
    EXPECT_EQ(db->TableNames(), "customers\norder_items\norders\nproducts\n");
    EXPECT_EQ(RowCounts(*db, loaded), ExpectedCounts(loaded));
    EXPECT_EQ(db->Query("SELECT count(*) FROM products WHERE note = 'old'"), "40\n");
  }
}

// A Break keeps what a single table's Break keeps, for every table: the tables made before
// it and the broken table's complete rows, committed together; no table after it.
TEST(DataSetDatabase, ABreakCommitsTheTablesMadeAndTheBrokenTablesCompleteRows) {
  for (const auto& db : Databases()) {
    SCOPED_TRACE(KindName(*db));
    TDataSetDescription dataSet = Shop();
    dataSet.tables.push_back(Table(u"visits", {u"id=%%ROW%%", u"customer_id=%%REF:customers.id%%"},
                                   100'000'000, {u"id"}));
    dataSet.tables.push_back(Table(u"after_visits", {u"visit=%%REF:visits.id%%"}, 10, {}));
    const TDataSetOutcome outcome = Load(dataSet, *db, "visits");
    ASSERT_EQ(outcome.status, TRunStatus::rsCompleted) << rtl::StringToUtf8(outcome.message);
    ASSERT_TRUE(outcome.broken);
    EXPECT_FALSE(outcome.committedTo.empty());
    ASSERT_EQ(outcome.tables.size(), 5u);
    EXPECT_GE(outcome.tables.back().run.Rows, 5000);
    EXPECT_LT(outcome.tables.back().run.Rows, 100'000'000);
    EXPECT_EQ(db->TableNames(), "customers\norder_items\norders\nproducts\nvisits\n");
    EXPECT_EQ(RowCounts(*db, outcome), ExpectedCounts(outcome));
    EXPECT_EQ(db->Query("SELECT count(*) FROM visits v JOIN customers c ON c.id = v.customer_id"),
              std::to_string(outcome.tables.back().run.Rows) + "\n");
    if (db->Kind() == TDatabaseKind::SQLite) {
      EXPECT_EQ(db->Query("PRAGMA foreign_key_check"), "");
    } else {
      EXPECT_EQ(db->Query("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND "
                          "convalidated AND conrelid = 'visits'::regclass"),
                "1\n");
    }
  }
}

}  // namespace
