// Ordered ranges in a data set: each table's values grow over that table's own rows, a
// per-parent table's included (its row count is known before its first row), and a table's
// rows made again for another table's references carry the same values.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dataset/DataSetRun.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "support/DataSetTables.h"
#include "support/TestFiles.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Table;

std::map<std::string, std::vector<std::vector<std::string>>> Make(const TDataSetDescription& ASet,
                                                                  const ScratchDir& ADir,
                                                                  int AThreads) {
  TProgress progress;
  TMsgEvent done;
  TDataSetRun run(progress, done);
  run.SetThreads(AThreads);
  std::map<std::string, std::vector<std::vector<std::string>>> tables;
  EXPECT_TRUE(run.Prepare(ASet)) << rtl::StringToUtf8(run.Outcome().message);
  TDataSetTarget target;
  target.folder = test_support::PathString(ADir / std::to_string(AThreads));
  run.Run(target, {});
  EXPECT_EQ(run.Outcome().status, TRunStatus::rsCompleted)
      << rtl::StringToUtf8(run.Outcome().message);
  for (const TTableOutcome& t : run.Outcome().tables)
    tables[rtl::StringToUtf8(t.table)] =
        test_support::CsvRows(ReadBytes(rtl::StringToUtf8(t.file)));
  return tables;
}

TEST(DataSetOrdered, EachTableOrdersOverItsOwnRows) {
  TDataSetDescription set;
  set.seed = 5;
  set.tables.push_back(
      Table(u"customers", {u"id=%%ROW%%", u"since=%%DATE:2020-01-01,2024-12-31,ordered%%"}, 3000));
  set.tables.push_back(
      Table(u"orders", {u"id=%%ROW%%", u"customer=%%PARENT:id%%", u"n=%%NUM:1,1000000,ordered%%"},
            0, u"customers", {0, 4}));
  set.tables.push_back(Table(u"reviews", {u"order=%%REF:orders.id%%", u"n=%%REF:orders.n%%"}, 500));
  ScratchDir dir;
  auto tables = Make(set, dir, 1);
  EXPECT_EQ(Make(set, dir, 3), tables);

  const auto& customers = tables["customers"];
  ASSERT_EQ(customers.size(), 3000u);
  for (size_t i = 1; i < customers.size(); ++i)
    ASSERT_LE(customers[i - 1][1], customers[i][1]) << i;  // yyyy-mm-dd sorts as it reads
  EXPECT_EQ(customers.front()[1], "2020-01-01");
  EXPECT_EQ(customers.back()[1], "2024-12-31");

  // Row k of the orders' own count R: within the k-th of R slices of 1..1000000.
  const auto& orders = tables["orders"];
  const auto r = static_cast<int64_t>(orders.size());
  ASSERT_GT(r, 3000);
  for (int64_t k = 0; k < r; ++k) {
    const int64_t offset = std::stoll(orders[static_cast<size_t>(k)][2]) - 1;
    ASSERT_GE(offset, k * 1000000 / r) << k;
    ASSERT_LT(offset, (k + 1) * 1000000 / r) << k;
  }
  // A review's order carries the n its own row has.
  for (const auto& review : tables["reviews"]) {
    const size_t order = std::stoul(review[0]);
    ASSERT_LE(order, orders.size());
    EXPECT_EQ(review[1], orders[order - 1][2]) << review[0];
  }
}

}  // namespace
