// A data set made into a folder of CSV files: keys that always match, parents' values carried
// to their children, the same bytes for any thread count and for parts joined, and the
// relations refused before anything is written.
#include "dataset/DataSetRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generator/RowValueGenerator.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "support/DataSetTables.h"
#include "support/TestFiles.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Table;

// Customers, products, orders per customer (0 to 4 each, carrying the customer's id and
// sign-up date), order items per order (1 to 3 each, referring to a random product), and
// reviews referring to random orders (a table made per parent, found again by its row).
TDataSetDescription Shop() {
  TDataSetDescription s;
  s.seed = 11;
  s.tables.push_back(Table(u"orders",
                           {u"id=%%ROW%%", u"customer_id=%%PARENT:id%%",
                            u"signed_up=%%PARENT:signed_up%%", u"total=%%NUM:1.00,500.00%%"},
                           0, u"customers", {0, 4}));
  s.tables.push_back(Table(
      u"customers",
      {u"id=%%ROW%%", u"name=[A-Z][a-z]{3,8}", u"signed_up=%%DATE:2020-01-01,2024-12-31%%"}, 60));
  s.tables.push_back(Table(u"products", {u"id=%%ROW:100,1%%", u"sku=[A-Z]{3}-[0-9]{4}"}, 9));
  s.tables.push_back(Table(u"order_items",
                           {u"order_id=%%PARENT:id%%", u"product_id=%%REF:products.id%%",
                            u"sku=%%REF:products.sku%%", u"qty=%%NUM:1,5%%"},
                           0, u"orders", {1, 3}));
  s.tables.push_back(Table(
      u"reviews", {u"order_id=%%REF:orders.id%%", u"customer=%%REF:orders.customer_id%%"}, 25));
  return s;
}

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& file) {
  return test_support::CsvRows(ReadBytes(file));
}

struct Made {
  TDataSetOutcome outcome;
  std::map<std::string, std::string> files;  // table -> bytes
};

Made MakeInto(const TDataSetDescription& dataSet, const std::filesystem::path& folder,
              int threads = 2, int64_t partK = 1, int64_t partN = 1) {
  TProgress progress;
  TMsgEvent done;
  TDataSetRun run(progress, done);
  run.SetThreads(threads);
  run.SetPart(partK, partN);
  Made made;
  if (run.Prepare(dataSet)) {
    TDataSetTarget target;
    target.folder = test_support::PathString(folder);
    run.Run(target, {});
  }
  made.outcome = run.Outcome();
  for (const TTableOutcome& t : made.outcome.tables)
    made.files[rtl::StringToUtf8(t.table)] = ReadBytes(rtl::StringToUtf8(t.file));
  return made;
}

TEST(DataSetRun, KeysAlwaysMatchAndChildrenCarryTheirParentsValues) {
  ScratchDir dir;
  const Made made = MakeInto(Shop(), dir.path());
  ASSERT_EQ(made.outcome.status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(made.outcome.message);
  // Parents and referred tables come first.
  std::vector<std::string> order;
  for (const TTableOutcome& t : made.outcome.tables) order.push_back(rtl::StringToUtf8(t.table));
  const auto at = [&](const std::string& n) { return std::find(order.begin(), order.end(), n); };
  EXPECT_LT(at("customers"), at("orders"));
  EXPECT_LT(at("orders"), at("order_items"));
  EXPECT_LT(at("products"), at("order_items"));
  EXPECT_LT(at("orders"), at("reviews"));

  const auto customers = ReadCsv(dir / "customers.csv");
  const auto products = ReadCsv(dir / "products.csv");
  const auto orders = ReadCsv(dir / "orders.csv");
  const auto items = ReadCsv(dir / "order_items.csv");
  const auto reviews = ReadCsv(dir / "reviews.csv");
  ASSERT_EQ(customers.size(), 60u);
  ASSERT_EQ(products.size(), 9u);
  std::map<std::string, std::string> signedUp;
  for (const auto& c : customers) signedUp[c[0]] = c[2];
  std::map<std::string, std::string> skus;
  for (const auto& p : products) skus[p[0]] = p[1];

  // Orders: grouped by customer in the customers' order, 0 to 4 each, each with its
  // customer's sign-up date; their ids are the row numbers.
  std::map<std::string, int> perCustomer;
  long lastCustomer = 0;
  for (size_t i = 0; i < orders.size(); ++i) {
    const auto& o = orders[i];
    EXPECT_EQ(o[0], std::to_string(i + 1));
    ASSERT_TRUE(signedUp.count(o[1])) << o[1];
    EXPECT_EQ(o[2], signedUp[o[1]]);
    EXPECT_GE(std::stol(o[1]), lastCustomer);
    lastCustomer = std::stol(o[1]);
    ++perCustomer[o[1]];
  }
  for (const auto& [c, n] : perCustomer) EXPECT_LE(n, 4) << c;
  EXPECT_GT(orders.size(), 60u);  // 2 per customer on average: far more than 60 by chance
  EXPECT_LT(orders.size(), 180u);

  // Order items: 1 to 3 per order, in the orders' order, each product an existing one with
  // its own sku.
  std::map<std::string, int> perOrder;
  for (const auto& it : items) {
    ASSERT_TRUE(skus.count(it[1])) << it[1];
    EXPECT_EQ(it[2], skus[it[1]]);
    ++perOrder[it[0]];
  }
  EXPECT_EQ(perOrder.size(), orders.size());
  for (const auto& [o, n] : perOrder) {
    EXPECT_GE(n, 1) << o;
    EXPECT_LE(n, 3) << o;
  }

  // Reviews: existing orders with their own customers.
  std::map<std::string, std::string> customerOf;
  for (const auto& o : orders) customerOf[o[0]] = o[1];
  for (const auto& r : reviews) {
    ASSERT_TRUE(customerOf.count(r[0])) << r[0];
    EXPECT_EQ(r[1], customerOf[r[0]]);
  }
}

TEST(DataSetRun, SameBytesForAnyThreadCountAndForPartsJoined) {
  TDataSetDescription dataSet = Shop();
  dataSet.tables[1].rows = 5000;  // several blocks of rows in every table
  ScratchDir dir;
  const Made one = MakeInto(dataSet, dir / "t1", 1);
  ASSERT_EQ(one.outcome.status, TRunStatus::rsCompleted) << rtl::StringToUtf8(one.outcome.message);
  for (int threads : {2, 3, 8}) {
    const Made many = MakeInto(dataSet, dir / ("t" + std::to_string(threads)), threads);
    EXPECT_EQ(many.files, one.files) << threads << " threads";
  }
  std::map<std::string, std::string> joined;
  for (int k = 1; k <= 3; ++k) {
    const Made part = MakeInto(dataSet, dir / ("p" + std::to_string(k)), 2, k, 3);
    ASSERT_EQ(part.outcome.status, TRunStatus::rsCompleted);
    for (const auto& [table, bytes] : part.files) joined[table] += bytes;
  }
  EXPECT_EQ(joined, one.files);
}

// Unique columns of a table of its own and of a table made per parent: every value once,
// the same bytes on any threads.
TEST(DataSetRun, UniqueColumnsGiveEachValueOnceOnAnyThreads) {
  TDataSetDescription dataSet = Shop();
  dataSet.tables[0].columns.Add(u"code=[A-Z]{2}[0-9]");
  dataSet.tables[0].unique = {u"code"};
  dataSet.tables[1].columns.Put(1, u"name=[A-Z][a-z]{3,8}%%UNIQUE%%");
  ScratchDir dir;
  const Made one = MakeInto(dataSet, dir / "one", 1);
  ASSERT_EQ(one.outcome.status, TRunStatus::rsCompleted) << rtl::StringToUtf8(one.outcome.message);
  EXPECT_EQ(MakeInto(dataSet, dir / "three", 3).files, one.files);
  struct Column {
    const char* table;
    size_t column;
  } unique[] = {{"orders", 4}, {"customers", 1}};
  for (const Column& c : unique) {
    std::set<std::string> seen;
    const auto rows = ReadCsv(dir / "one" / (std::string(c.table) + ".csv"));
    EXPECT_GT(rows.size(), 30u) << c.table;
    for (const auto& row : rows) EXPECT_TRUE(seen.insert(row.at(c.column)).second) << c.table;
  }
}

TEST(DataSetRun, RefusesRelationsItCannotHonourBeforeWritingAnything) {
  struct Case {
    const char* what;
    std::function<void(TDataSetDescription&)> change;
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"missing table",
       [](TDataSetDescription& s) { s.tables[3].columns.Add(u"x=%%REF:vendors.id%%"); },
       "order_items", "names no table"},
      {"missing column",
       [](TDataSetDescription& s) { s.tables[3].columns.Add(u"x=%%REF:products.price%%"); },
       "order_items", "names no column of table \"products\""},
      {"parent of a table of its own",
       [](TDataSetDescription& s) { s.tables[2].columns.Add(u"x=%%PARENT:id%%"); }, "products",
       "is not made per parent"},
      {"missing parent", [](TDataSetDescription& s) { s.tables[0].parent = u"clients"; }, "orders",
       "parent table \"clients\" is not in the data set"},
      {"cycle", [](TDataSetDescription& s) { s.tables[1].columns.Add(u"last=%%REF:orders.id%%"); },
       "", "cycle"},
      {"a table refers to itself",
       [](TDataSetDescription& s) { s.tables[2].columns.Add(u"x=%%REF:products.id%%"); },
       "products", "cycle"},
      {"nothing to refer to", [](TDataSetDescription& s) { s.tables[2].rows = 0; }, "order_items",
       "which has no rows"},
      {"a unique column with fewer values than rows",
       [](TDataSetDescription& s) {
         s.tables[1].columns.Add(u"grade=[A-C]");
         s.tables[1].unique = {u"grade"};
       },
       "customers", "Column \"grade\": the pattern has 3 different values, fewer than the 60 rows"},
      {"a unique column that cannot be proven",
       [](TDataSetDescription& s) { s.tables[2].unique = {u"id"}; }, "products",
       "a unique column holds no tag but"},
      {"a parent table too large to count",
       [](TDataSetDescription& s) { s.tables[1].rows = kMaxParentRows + 1; }, "orders",
       "more than a parent table may have"},
  };
  for (const Case& c : cases) {
    TDataSetDescription dataSet = Shop();
    c.change(dataSet);
    ScratchDir dir;
    const Made made = MakeInto(dataSet, dir / "out");
    EXPECT_EQ(made.outcome.status, TRunStatus::rsRefused) << c.what;
    EXPECT_NE(rtl::StringToUtf8(made.outcome.message).find(c.message), std::string::npos)
        << c.what << ": " << rtl::StringToUtf8(made.outcome.message);
    if (*c.table) {
      EXPECT_EQ(rtl::StringToUtf8(made.outcome.table), c.table) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.what;
  }
}

// Columns whose names start with the alias symbol are made but not written, so an output that
// declares keys (an SQL script, a database) cannot build one of them: refused before anything
// is written. A folder of files declares no keys and leaves the column out.
TEST(DataSetRun, AKeyOnAColumnThatIsNotWrittenIsRefusedWhereKeysAreDeclared) {
  TDataSetDescription dataSet;
  dataSet.seed = 3;
  dataSet.tables.push_back(Table(u"p", {u"@id=%%ROW%%", u"name=[a-z]{3}"}, 3));
  dataSet.tables.back().key = {u"@id"};
  dataSet.tables.push_back(Table(u"c", {u"pid=%%REF:p.@id%%", u"n=%%REF:p.name%%"}, 4));
  ScratchDir dir;
  {
    TProgress progress;
    TMsgEvent done;
    TDataSetRun run(progress, done);
    ASSERT_TRUE(run.Prepare(dataSet));
    TDataSetTarget script;
    script.kind = TDataSetTargetKind::SQLScript;
    script.script = test_support::PathString(dir / "shop.sql");
    const TDataSetOutcome& outcome = run.Run(script, {});
    EXPECT_EQ(outcome.status, TRunStatus::rsRefused);
    EXPECT_EQ(outcome.table, u"p");
    EXPECT_EQ(outcome.column, u"@id");
    EXPECT_NE(outcome.message.find(u"is not written"), rtl::String::npos)
        << rtl::StringToUtf8(outcome.message);
    EXPECT_FALSE(std::filesystem::exists(dir / "shop.sql"));
  }
  const Made made = MakeInto(dataSet, dir / "files");
  ASSERT_EQ(made.outcome.status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(made.outcome.message);
  EXPECT_EQ(made.files.at("p").substr(0, 8), "\"name\"\r\n");
  EXPECT_EQ(made.files.at("c").substr(0, 11), "\"pid\",\"n\"\r\n");
}

// The counts of rows per parent follow their distribution (fixed seeds, loose bounds): the
// uniform range equally often each, the Poisson count as its probabilities say, and never
// outside the bounds.
TEST(DataSetRows, RowsPerParentFollowTheirDistribution) {
  struct Case {
    const char* what;
    TChildCount count;
    std::vector<double> expected;  // probability of 0, 1, ... (the last: that and above)
  };
  std::vector<double> poisson;  // mean 3 within 1..8: the probabilities of 1..8, scaled
  double p = std::exp(-3.0), inside = 0;
  for (int n = 0; n <= 8; ++n) {
    if (n >= 1) poisson.push_back(p), inside += p;
    p *= 3.0 / (n + 1);
  }
  for (double& q : poisson) q /= inside;
  poisson.insert(poisson.begin(), 0.0);  // no parent gets 0
  const Case cases[] = {
      {"uniform 0..4", {0, 4, 0}, {0.2, 0.2, 0.2, 0.2, 0.2}},
      {"Poisson of mean 3 within 1..8", {1, 8, 3.0}, poisson},
  };
  for (const Case& c : cases) {
    TDataSetDescription dataSet;
    dataSet.tables.push_back(Table(u"parents", {u"id=%%ROW%%"}, 20000));
    dataSet.tables.push_back(Table(u"children", {u"p=%%PARENT:id%%"}, 0, u"parents", c.count));
    TRowValueGenerator generator;
    TDataSetRows rows;
    rows.Prepare(dataSet, generator, 77);
    std::vector<int64_t> seen(c.expected.size(), 0);
    int64_t total = 0;
    for (int64_t parent = 1; parent <= 20000; ++parent) {
      const int64_t n = rows.ChildCount(1, parent);
      ASSERT_GE(n, c.count.min) << c.what;
      ASSERT_LE(n, c.count.max) << c.what;
      ++seen[std::min<size_t>(static_cast<size_t>(n), seen.size() - 1)];
      total += n;
    }
    EXPECT_EQ(rows.Table(1).rows, total) << c.what;
    double chi2 = 0;
    for (size_t k = 0; k < seen.size(); ++k) {
      if (c.expected[k] == 0) {
        EXPECT_EQ(seen[k], 0) << c.what << ": " << k;
        continue;
      }
      const double e = c.expected[k] * 20000;
      chi2 += (seen[k] - e) * (seen[k] - e) / e;
    }
    // Far above the 0.999 quantile of chi-square with 8 degrees of freedom (26.1).
    EXPECT_LT(chi2, 40) << c.what;
  }
}

}  // namespace
