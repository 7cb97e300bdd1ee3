/*
 * Tests the checks run over a parsed data set description. These are CheckDataSet's problem
 * reports, TableRelations' listing of the %%REF%% and %%PARENT%% tags in one table's column
 * patterns, and DataSetOrder's table order. Most cases build TOML text from Table sections and
 * parse it with Described, which fails the test if reading reports any problem. Shown prints each
 * problem with its table and column, so a failing assertion says what was found.
 */
#include "dataset/DataSetCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/DataSetFile.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;

std::string Utf8(const String& s) { return rtl::StringToUtf8(s); }

std::string Shown(const std::vector<TDataSetProblem>& problems) {
  std::string text;
  for (const TDataSetProblem& p : problems)
    text += Utf8(DataSetProblemText(p)) + " [table " + Utf8(p.table) + ", column " +
            Utf8(p.column) + "]\n";
  // An empty report prints as a marker, so an expected clean result reads plainly.
  return text.empty() ? "(no problem)" : text;
}

// The dataSet of a data set file's text, which must read without a problem.
TDataSetDescription Described(const std::string& text) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  EXPECT_TRUE(ReadDataSetText(text, u"set.toml", dataSet, problems, false)) << Shown(problems);
  return dataSet;
}

// [[table]] sections: a table of its own, or one per parent row of AParent.
std::string Table(const std::string& name, const std::string& columns,
                  const std::string& parent = "") {
  return "[[table]]\nname = \"" + name + "\"\n" +
         (parent.empty() ? "rows = 3\n" : "parent = \"" + parent + "\"\nper_parent = [0, 2]\n") +
         "columns = [" + columns + "]\n";
}

// Customers takes its id from the row number, so references to customers.id resolve.
const std::string kCustomers = Table("customers", R"("id=%%ROW%%", "name=[A-Z][a-z]{3}")");

TEST(DataSetCheck, AGoodDataSetHasNoProblem) {
  // Covers forms that must pass: a macro wrapping a reference, a child table reading its parent's
  // column, a dotted table name, a lower-case ref tag and other predefined tags.
  const TDataSetDescription dataSet = Described(
      "macros = [\"%%CUST%%=%%REF:customers.id%%\"]\n" + kCustomers +
      Table("sales.orders", R"("id=%%ROW%%", "customer=%%PARENT:id%%", "again=%%CUST%%")",
            "customers") +
      Table("items", R"("order=%%ref:sales.orders.id%%", "n=%%NUM:1,9%%", "c=%%=order%%")"));
  EXPECT_EQ(Shown(CheckDataSet(dataSet)), "(no problem)");
}

// One broken data set: the text, the line of the offending table's [[table]] header, and the table
// and column the problem is charged to. The column is empty when the problem concerns the whole
// table. The last field is a part of the expected message.
struct TBroken {
  const char* what;
  std::string text;
  int line;
  const char16_t* table;
  const char16_t* column;
  const char16_t* messagePart;
};

TEST(DataSetCheck, EachBrokenRelationIsOneProblem) {
  // Tag names are matched ignoring case, but column names must match case too. Each cycle message
  // follows what each table needs: x needs z, z needs y, and y needs x. In these cases the cycle
  // is charged to its earliest table in the file.
  const std::vector<TBroken> cases = {
      {"a reference to no table", kCustomers + Table("orders", R"("c=%%REF:custmers.id%%")"), 5,
       u"orders", u"c",
       u"Table \"orders\": column \"c\": %%REF:custmers.id%% names no table \"custmers\" of the "
       u"data set."},
      {"a reference to no column", kCustomers + Table("orders", R"("c=%%REF:customers.ident%%")"),
       5, u"orders", u"c",
       u"%%REF:customers.ident%% names no column \"ident\" of table \"customers\"."},
      {"a column name in another case", kCustomers + Table("orders", R"("c=%%REF:customers.ID%%")"),
       5, u"orders", u"c", u"names no column \"ID\""},
      {"a reference without a column", kCustomers + Table("orders", R"("c=%%REF:customers%%")"), 5,
       u"orders", u"c", u"must name a table and one of its columns: %%REF:table.column%%."},
      {"a tag name in lower case", kCustomers + Table("orders", R"("c=%%ref:custs.id%%")"), 5,
       u"orders", u"c", u"%%ref:custs.id%% names no table \"custs\""},
      {"a reference right after another tag",
       kCustomers + Table("orders", R"("c=%%ROW%%%%REF:x.id%%")"), 5, u"orders", u"c",
       u"%%REF:x.id%% names no table \"x\""},
      {"a reference inside a macro tag",
       "macros = [\"%%CUST%%=(%%REF:custs.id%%)\"]\n" + kCustomers +
           Table("orders", R"("id=1", "c=%%CUST%%")"),
       6, u"orders", u"c", u"%%REF:custs.id%% names no table \"custs\""},
      {"a parent column in a table of its own",
       kCustomers + Table("orders", R"("c=%%PARENT:id%%")"), 5, u"orders", u"c",
       u"%%PARENT:id%% is in a table that is not made for each parent row"},
      {"a parent column the parent lacks",
       kCustomers + Table("orders", R"("c=%%Parent:ident%%")", "customers"), 5, u"orders", u"c",
       u"%%Parent:ident%% names no column \"ident\" of the parent table \"customers\"."},
      {"a parent tag without a column",
       kCustomers + Table("orders", R"("c=%%PARENT%%")", "customers"), 5, u"orders", u"c",
       u"%%PARENT%% is no predefined tag and stays as text; write %%PARENT:Column%%"},
      {"a parent that is no table",
       kCustomers + Table("orders", R"("c=%%PARENT:id%%")", "custmers"), 5, u"orders", u"",
       u"Table \"orders\": parent \"custmers\" is no table of the data set."},
      {"a table referring to itself", Table("a", R"("id=%%ROW%%", "up=%%REF:a.id%%")"), 1, u"a",
       u"", u"Table \"a\" refers to itself (through parent and %%REF%%)"},
      {"a table that is its own parent", Table("a", R"("id=%%ROW%%")", "a"), 1, u"a", u"",
       u"Table \"a\" refers to itself"},
      {"a cycle through a parent and a reference",
       Table("c", R"("x=1")") + Table("a", R"("b=%%REF:b.id%%")") +
           Table("b", R"("id=%%ROW%%")", "a"),
       5, u"a", u"", u"Tables \"a\" -> \"b\" -> \"a\" form a cycle"},
      {"a cycle of three references",
       Table("x", R"("id=%%REF:z.id%%")") + Table("y", R"("id=%%REF:x.id%%")") +
           Table("z", R"("id=%%REF:y.id%%")"),
       1, u"x", u"", u"Tables \"x\" -> \"z\" -> \"y\" -> \"x\" form a cycle"},
      {"a pattern with a habit from elsewhere", Table("t", R"('phone=\d{3}')"), 1, u"t", u"phone",
       u"Table \"t\": column phone: \\d is a literal d here"},
      {"a tag that only starts like a reference", Table("t", R"("id=%%REFS:t%%")"), 1, u"t", u"id",
       u"%%REFS:t%% is no predefined tag"},
  };
  for (const TBroken& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TDataSetProblem> problems = CheckDataSet(Described(c.text));
    // Each broken relation must give exactly one problem, so no fault is also reported under a
    // second check.
    ASSERT_EQ(problems.size(), 1u) << Shown(problems);
    const TDataSetProblem& p = problems[0];
    EXPECT_EQ(p.file, u"set.toml");
    EXPECT_EQ(p.line, c.line) << Shown(problems);
    EXPECT_EQ(p.table, String(c.table)) << Shown(problems);
    EXPECT_EQ(p.column, String(c.column)) << Shown(problems);
    EXPECT_NE(p.message.find(c.messagePart), String::npos) << Shown(problems);
  }
}

TEST(DataSetCheck, AMacroTagsWarningIsReportedOnceForAllTables) {
  const std::vector<TDataSetProblem> problems = CheckDataSet(Described(
      "macros = ['%%D%%=\\d']\n" + Table("a", R"("x=%%D%%")") + Table("b", R"("y=%%D%%")")));
  ASSERT_EQ(problems.size(), 1u) << Shown(problems);
  EXPECT_EQ(problems[0].table, u"");
  EXPECT_NE(Utf8(problems[0].message).find("macro tag %%D%%: \\d is a literal d"),
            std::string::npos)
      << Shown(problems);
}

TEST(DataSetCheck, TableRelationsNameTargetsAndHolders) {
  const TDataSetDescription dataSet = Described(
      "macros = [\"%%CUST%%=%%REF:customers.name%%\"]\n" + Table("sales", R"("id=%%ROW%%")") +
      Table("sales.orders", R"("id=%%ROW%%")") + kCustomers +
      Table("items",
            R"("n=1", "order=x%%REF:sales.orders.id%%y%%Parent:name%%", "who=%%CUST%%", )"
            R"("gone=%%REF:nope.id%%")",
            "customers"));
  // Lists the relations of table index 3, items. The tables sit in the order the text gives: 0
  // sales, 1 sales.orders, 2 customers, 3 items.
  const std::vector<TTableRelation> relations = TableRelations(dataSet, 3);
  // Four relations, by holder column and then by position in the pattern. The order column yields
  // a reference and a parent tag, who yields one through the macro, and gone yields one more; n
  // has none.
  ASSERT_EQ(relations.size(), 4u);

  // The longest table name before a dot: sales.orders, not sales.
  EXPECT_EQ(relations[0].kind, TRelationKind::Ref);
  EXPECT_EQ(relations[0].tag, u"%%REF:sales.orders.id%%");
  EXPECT_EQ(relations[0].holderColumn, 1);
  EXPECT_EQ(relations[0].holderName, u"order");
  EXPECT_EQ(relations[0].table, u"sales.orders");
  EXPECT_EQ(relations[0].column, u"id");
  EXPECT_EQ(relations[0].tableIndex, 1u);
  EXPECT_EQ(relations[0].columnIndex, 0);

  EXPECT_EQ(relations[1].kind, TRelationKind::Parent);
  EXPECT_EQ(relations[1].holderColumn, 1);
  EXPECT_EQ(relations[1].table, u"customers");
  EXPECT_EQ(relations[1].column, u"name");
  EXPECT_EQ(relations[1].tableIndex, 2u);
  // The parent is customers, where name is column 1, after id.
  EXPECT_EQ(relations[1].columnIndex, 1);

  // Through the macro tag.
  EXPECT_EQ(relations[2].holderName, u"who");
  EXPECT_EQ(relations[2].table, u"customers");
  EXPECT_EQ(relations[2].columnIndex, 1);

  EXPECT_EQ(relations[3].table, u"nope");
  EXPECT_EQ(relations[3].tableIndex, kNoTable);
  // A target missing from the data set is still listed, with kNoTable and -1 as its indexes.
  EXPECT_EQ(relations[3].columnIndex, -1);
}

TEST(DataSetCheck, TheClosingMarksOfOneTagNeverOpenTheNext) {
  struct TCase {
    const char* pattern;
    std::vector<std::string> tags;
  };
  // A %% that closes one tag cannot also open the next, so a reference glued to NUM or to a column
  // copy is not seen. A fresh %% or a third stray percent sign still opens one. A space instead of
  // the colon, or a missing closing %%, makes no reference.
  const std::vector<TCase> cases = {
      {"%%NUM:1,9%%REF:x.id%%", {}},
      {"%%=a%%REF:x.id%%", {}},
      {"%%ROW%%%%REF:x.id%%", {"%%REF:x.id%%"}},
      {"%%%REF:x.id%%", {"%%REF:x.id%%"}},
      {"100%%REF:x.id%%", {"%%REF:x.id%%"}},
      {"%%REF x.id%% %%PARENT:a%%", {"%%PARENT:a%%"}},
      {"%%REF:x.id", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    TDataSetDescription dataSet;
    // The data set is built directly, without parsing: one table t with a single column.
    // TableRelations lists the PARENT tag even though t has no parent.
    dataSet.tables.emplace_back();
    dataSet.tables[0].name = u"t";
    dataSet.tables[0].columns.Add(u"c=" + rtl::Utf8ToString(c.pattern));
    std::vector<std::string> tags;
    for (const TTableRelation& r : TableRelations(dataSet, 0)) tags.push_back(Utf8(r.tag));
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(DataSetCheck, OrderPutsEachTableAfterWhatItNeeds) {
  struct TCase {
    const char* what;
    std::string text;
    std::vector<size_t> order;
  };
  // As the expected orders show, each step takes the earliest table in file order whose needed
  // tables are all placed. So in the second case b goes before c, even though only a waited for c.
  // Tables in or behind a cycle come after all others, in file order, and needs on missing tables
  // are ignored.
  const std::vector<TCase> cases = {
      {"no relations: the file's order",
       Table("a", R"("x=1")") + Table("b", R"("x=1")") + Table("c", R"("x=1")"),
       {0, 1, 2}},
      {"a reference moves its table after the target",
       Table("a", R"("x=%%REF:c.x%%")") + Table("b", R"("x=1")") + Table("c", R"("x=1")") +
           Table("d", R"("x=1")", "a"),
       {1, 2, 0, 3}},
      {"a child listed before its parent",
       Table("items", R"("x=%%PARENT:x%%")", "orders") + Table("orders", R"("x=1")", "customers") +
           Table("customers", R"("x=1")"),
       {2, 1, 0}},
      {"a cycle and what needs it come last",
       Table("a", R"("x=%%REF:b.x%%")") + Table("b", R"("x=%%REF:a.x%%")") +
           Table("c", R"("x=1")") + Table("d", R"("x=%%REF:a.x%%")") + Table("e", R"("x=1")"),
       {2, 4, 0, 1, 3}},
      {"a missing target is no need",
       Table("a", R"("x=%%REF:zz.x%%")") + Table("b", R"("x=1")", "nothing"),
       {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DataSetOrder(Described(c.text)), c.order);
  }
}

}  // namespace
