// qvrn --infer as users run it: the inferred file is made again by the real qvrn, and the
// data it makes is held against the original column by column; no value met fewer than
// --min-count times reaches the inferred file or the data; a database's keys come back as
// keys that hold.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dataset/DataSetFile.h"
#include "infer/ProfileCompare.h"
#include "infer/RecordReader.h"
#include "infer/SourceTables.h"
#include "rtl/Strings.h"
#include "support/PostgresServer.h"
#include "support/QvrnProcess.h"
#include "support/TestFiles.h"

namespace {

using test_support::ReadBytes;
using test_support::RunQvrnIn;
using test_support::ScratchDir;
using test_support::WriteBytes;

const std::string kPeople = QUORVANE_TEST_DATA "/infer/people.csv";

// How close the made data must come to the original, per column.
constexpr double kNullShareTolerance = 0.03;      // absolute, of the rows
constexpr double kDistinctRatioTolerance = 0.05;  // absolute, of the non-NULL values
constexpr double kTopShareTolerance = 0.03;       // absolute, for values of 5% or more
constexpr double kRangeSlack = 0.25;  // the made range within the original's +- 25% of its span,
constexpr double kRangeCover = 0.70;  // and covering 70% of it at least

TProfileReport ReportOf(const std::string& APath) {
  TTableSourceRequest r;
  r.location = APath;
  return ReadSourceTables(r).front()->Report();
}

double Position(const std::string& AText) {
  TReadValue v;
  ReadValue(AText, v);
  return static_cast<double>(v.Units) / std::pow(10.0, v.Scale);
}

// Every difference beyond the tolerances, as text (empty: none).
std::string OutOfTolerance(const TProfileReport& AOriginal, const TProfileReport& AMade) {
  std::string faults;
  const TProfileComparison c = CompareProfiles(AOriginal, AMade);
  for (size_t i = 0; i < c.columns.size(); ++i) {
    const TColumnComparison& col = c.columns[i];
    const auto fault = [&](const std::string& AWhat) { faults += col.name + ": " + AWhat + "\n"; };
    if (!col.inOriginal || !col.inGenerated) {
      fault("in one side only");
      continue;
    }
    if (col.originalKind != col.generatedKind) fault("kind " + col.generatedKind);
    if (std::fabs(col.originalNullShare - col.generatedNullShare) > kNullShareTolerance)
      fault("NULL share " + std::to_string(col.generatedNullShare));
    if (std::fabs(col.originalDistinctRatio - col.generatedDistinctRatio) > kDistinctRatioTolerance)
      fault("distinct ratio " + std::to_string(col.generatedDistinctRatio));
    if (!col.originalMin.empty()) {
      const double low = Position(col.originalMin), high = Position(col.originalMax);
      const double madeLow = Position(col.generatedMin), madeHigh = Position(col.generatedMax);
      const double span = high - low;
      if (madeLow < low - kRangeSlack * span || madeHigh > high + kRangeSlack * span ||
          madeHigh - madeLow < kRangeCover * span)
        fault("range " + col.generatedMin + " .. " + col.generatedMax);
    }
    for (const TTopComparison& t : col.top)
      if (t.originalShare >= 0.05 &&
          std::fabs(t.originalShare - t.generatedShare) > kTopShareTolerance)
        fault("share of " + t.value + " " + std::to_string(t.generatedShare));
  }
  return faults;
}

// Each column's values and how often each is met (NULL apart).
std::vector<std::map<std::string, int>> ValueCounts(const std::string& APath,
                                                    std::vector<std::string>& AColumns) {
  std::vector<std::map<std::string, int>> counts;
  ReadRecordsFile(
      APath, RecordFormatOfName(APath),
      {[&](const std::vector<std::string>& ANames) {
         AColumns = ANames;
         counts.resize(ANames.size());
       },
       [&](const std::vector<std::string_view>& AValues, const std::vector<uint8_t>& ANulls) {
         for (size_t c = 0; c < AValues.size(); ++c)
           if (!ANulls[c]) ++counts[c][std::string(AValues[c])];
       }});
  return counts;
}

// A text of words parted by spaces, each met at least AMinCount times as a word of the column:
// free text is made of such words, so their rare combinations may come again.
bool MadeOfFrequentWords(const std::string& AValue, const std::map<std::string, int>& AValues,
                         int AMinCount) {
  std::map<std::string, int> words;
  for (const auto& [value, count] : AValues) {
    size_t start = 0;
    for (size_t end; (end = value.find(' ', start)) != std::string::npos; start = end + 1)
      words[value.substr(start, end - start)] += count;
    words[value.substr(start)] += count;
  }
  size_t start = 0;
  for (size_t end = 0; end != std::string::npos; start = end + 1) {
    end = AValue.find(' ', start);
    const auto it = words.find(AValue.substr(start, end == std::string::npos ? end : end - start));
    if (it == words.end() || it->second < AMinCount) return false;
  }
  return AValue.find(' ') != std::string::npos;
}

TEST(InferRun, MadeDataLooksLikeTheOriginal) {
  ScratchDir dir;
  const auto inferred = RunQvrnIn(dir.path(), {"--infer", kPeople, "-o", "people.toml"});
  ASSERT_EQ(inferred.code, 0) << inferred.err;
  // Two seeds: the tolerances hold for the patterns, not for one lucky draw.
  for (const char* seed : {"11", "12"}) {
    const auto made =
        RunQvrnIn(dir.path(), {"--dataset", "people.toml", "-o", "made", "--seed", seed});
    ASSERT_EQ(made.code, 0) << made.err;
    const TProfileReport original = ReportOf(kPeople);
    const TProfileReport generated = ReportOf((dir / "made" / "people.csv").string());
    EXPECT_EQ(generated.Rows, original.Rows);
    EXPECT_EQ(OutOfTolerance(original, generated), "") << ReadBytes(dir / "people.toml");
  }
  // The comparison qvrn writes says the same, as JSON a script reads.
  const auto compared =
      RunQvrnIn(dir.path(), {"--profile-compare", kPeople, "made/people.csv", "--profile=json"});
  ASSERT_EQ(compared.code, 0) << compared.err;
  EXPECT_NE(compared.out.find("{\"name\": \"status\", \"inOriginal\": true, \"inGenerated\": true, "
                              "\"kind\": [\"text\", \"text\"]"),
            std::string::npos)
      << compared.out;
}

TEST(InferRun, RareValuesAreNeverCopied) {
  ScratchDir dir;
  std::vector<std::string> columns;
  const std::vector<std::map<std::string, int>> counts = ValueCounts(kPeople, columns);
  const TProfileReport original = ReportOf(kPeople);
  for (const int minCount : {10, 3}) {
    const auto inferred = RunQvrnIn(dir.path(), {"--infer", kPeople, "--min-count",
                                                 std::to_string(minCount), "-o", "people.toml"});
    ASSERT_EQ(inferred.code, 0) << inferred.err;
    const std::string text = ReadBytes(dir / "people.toml");
    ASSERT_EQ(RunQvrnIn(dir.path(), {"--dataset", "people.toml", "-o", "made", "--seed", "3"}).code,
              0);
    std::vector<std::string> madeColumns;
    const auto made = ValueCounts((dir / "made" / "people.csv").string(), madeColumns);
    ASSERT_EQ(madeColumns, columns);
    int copied = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
      // Text columns: a value met fewer times than the threshold is in neither the file nor
      // the data (numbers and dates are drawn from ranges, where any value may come again).
      if (original.Columns[c].Kind != TProfileKind::Text) continue;
      for (const auto& [value, count] : counts[c]) {
        if (count >= minCount) {
          copied += text.find(":" + value + "=") != std::string::npos ||
                    text.find("," + value + "=") != std::string::npos;
          continue;
        }
        if (value.size() < 4) continue;  // short texts are made by shapes as well
        if (MadeOfFrequentWords(value, counts[c], minCount)) continue;
        EXPECT_EQ(text.find(value), std::string::npos) << columns[c] << ": " << value;
        EXPECT_EQ(made[c].count(value), 0u) << columns[c] << ": " << value;
      }
    }
    // The frequent categories are copied: status and country, and with 3 also the rare
    // statuses met 3 times or more.
    EXPECT_GE(copied, 7) << text;
  }
}

TEST(InferRun, JSONLinesReadAsTheSameTable) {
  ScratchDir dir;
  // The fixture as JSON Lines: the same values, NULL as null.
  std::string jsonl;
  std::vector<std::string> names;
  ReadRecordsFile(
      kPeople, TRecordFormat::Delimited,
      {[&](const std::vector<std::string>& ANames) { names = ANames; },
       [&](const std::vector<std::string_view>& AValues, const std::vector<uint8_t>& ANulls) {
         jsonl += "{";
         for (size_t c = 0; c < names.size(); ++c) {
           jsonl += (c ? ", \"" : "\"") + names[c] + "\": ";
           jsonl += ANulls[c] ? std::string("null") : "\"" + std::string(AValues[c]) + "\"";
         }
         jsonl += "}\n";
       }});
  WriteBytes(dir / "people.jsonl", jsonl);
  const auto fromCsv = RunQvrnIn(dir.path(), {"--infer", kPeople});
  const auto fromJson = RunQvrnIn(dir.path(), {"--infer", "people.jsonl"});
  ASSERT_EQ(fromCsv.code, 0) << fromCsv.err;
  ASSERT_EQ(fromJson.code, 0) << fromJson.err;
  EXPECT_EQ(fromJson.out, fromCsv.out);
}

TEST(InferRun, SettingsFileWithAColumnSet) {
  ScratchDir dir;
  ASSERT_EQ(RunQvrnIn(dir.path(), {"--infer", kPeople, "-o", "people.ini"}).code, 0);
  // The stored set runs as the window would run it, and so do the file's own columns.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-s", "people.ini", "--set", "people", "-n", "200", "-o", "a.csv"},
        std::vector<std::string>{"-s", "people.ini", "-n", "200", "-o", "a.csv"}}) {
    const auto made = RunQvrnIn(dir.path(), args);
    ASSERT_EQ(made.code, 0) << made.err;
    const TProfileReport report = ReportOf((dir / "a.csv").string());
    EXPECT_EQ(report.Rows, 200u);
    ASSERT_EQ(report.Columns.size(), 12u);
    EXPECT_EQ(report.Columns[3].Name, "amount");
    EXPECT_EQ(report.Columns[3].Kind, TProfileKind::Number);
  }
  // --infer-format settings writes the same to standard output.
  const auto toOut = RunQvrnIn(dir.path(), {"--infer", kPeople, "--infer-format", "settings"});
  EXPECT_EQ(toOut.out, ReadBytes(dir / "people.ini"));
}

// ---- databases ----

void Exec(sqlite3* ADb, const std::string& ASQL) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(ADb, ASQL.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

std::string SQLiteValue(const std::filesystem::path& AFile, const std::string& ASQL) {
  sqlite3* db = nullptr;
  sqlite3_open(AFile.c_str(), &db);
  std::string out;
  sqlite3_exec(
      db, ASQL.c_str(),
      [](void* AOut, int ACount, char** AValues, char**) {
        auto& s = *static_cast<std::string*>(AOut);
        for (int i = 0; i < ACount; ++i)
          s += std::string(AValues[i] ? AValues[i] : "NULL") + (i + 1 < ACount ? "|" : "\n");
        return 0;
      },
      &out, nullptr);
  sqlite3_close(db);
  return out;
}

// Customers and their orders, with keys; the values computed from the row numbers.
constexpr char kShopSQL[] = R"(
CREATE TABLE customers (id INTEGER PRIMARY KEY, email TEXT NOT NULL, tier TEXT);
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers(id),
                     amount NUMERIC(10,2), placed DATE);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO customers SELECT i, 'c' || i || '@shop.test',
  CASE i % 3 WHEN 0 THEN 'gold' WHEN 1 THEN 'silver' ELSE NULL END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)
INSERT INTO orders SELECT i, 1 + (i * 7) % 300, ((i * 37) % 5000) / 100.0 + 1,
  date('2023-01-01', '+' || (i % 365) || ' days') FROM n;
)";

TEST(InferRun, SQLiteKeysComeBackAndHold) {
  ScratchDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "shop.db").c_str(), &db), SQLITE_OK);
  Exec(db, kShopSQL);
  sqlite3_close(db);

  const auto inferred = RunQvrnIn(dir.path(), {"--infer", "shop.db", "-o", "set.toml"});
  ASSERT_EQ(inferred.code, 0) << inferred.err;
  TDataSetDescription set;
  std::vector<TDataSetProblem> problems;
  ASSERT_TRUE(ReadDataSetFile(test_support::PathString(dir / "set.toml"), set, problems));
  ASSERT_EQ(set.tables.size(), 2u);
  const TTableDescription& orders = set.tables[1];
  EXPECT_EQ(orders.name, u"orders");
  EXPECT_EQ(orders.rows, 1200);
  EXPECT_EQ(orders.key, std::vector<rtl::String>{u"id"});
  EXPECT_EQ(orders.columns.Get(1), u"customer_id=%%REF:customers.id%%");
  const std::string text = ReadBytes(dir / "set.toml");
  EXPECT_NE(text.find("\"amount\" = \"numeric(2)\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"placed\" = \"date\""), std::string::npos) << text;

  const auto made = RunQvrnIn(dir.path(), {"--dataset", "set.toml", "--sqlite", "made.db"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(SQLiteValue(dir / "made.db", "SELECT count(*) FROM customers"), "300\n");
  EXPECT_EQ(SQLiteValue(dir / "made.db", "SELECT count(*) FROM orders"), "1200\n");
  // The key is declared again, and every order's customer exists.
  EXPECT_EQ(
      SQLiteValue(dir / "made.db",
                  "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('orders')"),
      "customers|customer_id|id\n");
  EXPECT_EQ(SQLiteValue(dir / "made.db", "PRAGMA foreign_key_check"), "");
  EXPECT_EQ(
      SQLiteValue(dir / "made.db",
                  "SELECT count(*) FROM orders o LEFT JOIN customers c ON c.id = o.customer_id "
                  "WHERE c.id IS NULL"),
      "0\n");

  // A comparison is of files of rows: a database is refused, not read in part.
  const auto compared = RunQvrnIn(dir.path(), {"--profile-compare", "shop.db", "made.db"});
  EXPECT_EQ(compared.code, 2);
  EXPECT_EQ(compared.err,
            "qvrn: --profile-compare compares two files of rows (delimited or JSON Lines); "
            "\"shop.db\" is an SQLite database\n");

  // One table alone: the column that referred to a table left out is described by its values.
  const auto one = RunQvrnIn(dir.path(), {"--infer", "shop.db", "--table", "orders"});
  ASSERT_EQ(one.code, 0) << one.err;
  EXPECT_EQ(one.out.find("%%REF"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\"customer_id=%%NUM:0,300%%\""), std::string::npos) << one.out;
}

TEST(InferRun, PostgresSchemaKeysAndTypes) {
  if (!test_support::TestPostgres::Available())
    GTEST_SKIP() << test_support::TestPostgres::kMissing;
  test_support::TestPostgres pg;
  ASSERT_TRUE(pg.Started()) << pg.Log();
  ASSERT_EQ(pg.Query(R"(
CREATE SCHEMA shop;
CREATE TABLE shop.customers (id bigint PRIMARY KEY, email text NOT NULL, active boolean,
                             token uuid, joined timestamp, seen timestamp(3) with time zone);
CREATE TABLE shop.orders (id integer PRIMARY KEY, customer_id bigint NOT NULL REFERENCES shop.customers(id),
                          amount numeric(10,2), placed date);
INSERT INTO shop.customers SELECT i, 'c' || i || '@shop.test', i % 4 <> 0,
  md5(i::text)::uuid, timestamp '2024-01-01' + i * interval '37 minutes',
  timestamptz '2024-05-01 00:00:00+02' + i * interval '1234.567 seconds' FROM generate_series(1, 250) i;
INSERT INTO shop.orders SELECT i, 1 + (i * 7) % 250, ((i * 37) % 5000) / 100.0 + 1,
  date '2023-01-01' + i % 365 FROM generate_series(1, 900) i;
)"),
            "");
  ScratchDir dir;
  const auto inferred = RunQvrnIn(
      dir.path(), {"--infer-postgres", pg.ConnInfo(), "--schema", "shop", "-o", "set.toml"});
  ASSERT_EQ(inferred.code, 0) << inferred.err;
  const std::string text = ReadBytes(dir / "set.toml");
  for (const char* expected :
       {"\"customer_id=%%REF:customers.id%%\"", "\"amount\" = \"numeric(2)\"",
        "\"active\" = \"boolean\"", "\"token\" = \"uuid\"", "\"joined\" = \"timestamp\"",
        "\"seen\" = \"timestamp\"", "key = [\"id\"]"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  // Made into the public schema of the same server: keys declared and holding, types kept.
  const auto made = RunQvrnIn(dir.path(), {"--dataset", "set.toml", "--postgres", pg.ConnInfo()});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(pg.Query("SELECT count(*) FROM public.customers; SELECT count(*) FROM public.orders;"),
            "250\n900\n");
  EXPECT_EQ(pg.Query("SELECT conname IS NOT NULL FROM pg_constraint WHERE conrelid = "
                     "'public.orders'::regclass "
                     "AND contype = 'f' AND confrelid = 'public.customers'::regclass"),
            "t\n");
  EXPECT_EQ(pg.Query("SELECT count(*) FROM public.orders o LEFT JOIN public.customers c ON c.id = "
                     "o.customer_id WHERE c.id IS NULL"),
            "0\n");
  EXPECT_EQ(pg.Query("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                     "'public.customers'::regclass AND attname IN ('active', 'token', 'joined') "
                     "ORDER BY attnum"),
            "boolean\nuuid\ntimestamp without time zone\n");
}

}  // namespace
