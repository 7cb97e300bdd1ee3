/*
 * Tests that turn data set text into a TDataSetDescription through ReadDataSetText and
 * ReadDataSetFile, and check the TDataSetProblem list that comes back when the text is wrong.
 * Shown and Lines turn problems and string lists into std::string values, so gtest can compare
 * them and print them when a check fails. One test checks that a full file fills every part and
 * that missing parts take their defaults. A table of malformed files checks that each one gives
 * exactly one problem, on the right line and table. The last tests read real files from a scratch
 * folder: one whose columns come from a column set in a saved settings file, and one that does not
 * exist.
 */
#include "dataset/DataSetFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"
#include "run/InputsSettings.h"
#include "settings/StoredSettings.h"
#include "support/TestFiles.h"

namespace {

using rtl::String;

std::string Utf8(const String& s) { return rtl::StringToUtf8(s); }

// One line per problem: the DataSetProblemText form, then the table and column in brackets. It is
// used as the failure message, and at the first check it is also compared to "(no problem)", so an
// empty list has to read as that text and not as an empty string.
std::string Shown(const std::vector<TDataSetProblem>& problems) {
  std::string text;
  for (const TDataSetProblem& p : problems)
    text += Utf8(DataSetProblemText(p)) + " [table " + Utf8(p.table) + ", column " +
            Utf8(p.column) + "]\n";
  return text.empty() ? "(no problem)" : text;
}

// Copies the list into a vector so a check can compare it with a braced literal and gtest can
// print both sides when they differ.
std::vector<std::string> Lines(const rtl::TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(Utf8(list[i]));
  return lines;
}

TEST(DataSetFile, AGoodFileGivesEveryPartOfTheDescription) {
  const std::string text = R"toml(# a shop
seed = 42
macros = ["%%CITY%%=(Paris|Rome|Oslo)"]
rotates = ["Names=names.txt", "Skus=/abs/skus.txt"]
rotate_as_patterns = true

[[table]]
name = "customers"
rows = 1000
key = "id"
columns = [
  "id=%%ROW%%",
  "name=[A-Z][a-z]{3,9}",
  "signed_up=%%DATE:2020-01-01,2024-12-31%%",
]
types = { signed_up = "date", id = "Integer" }

[[table]]
name = "orders"
parent = "customers"
per_parent = [0, 5]
key = ["id", "line"]
columns = ["id=%%ROW%%", "line=[0-9]", "customer_id=%%PARENT:id%%", "a=b=c"]

[[table]]
name = "sales.notes"
parent = "orders"
per_parent = 3
columns = ["text=[a-z]{5}"]
)toml";
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  // The file name passed here is where relative rotate paths start: "names.txt" becomes
  // "data/names.txt", while "/abs/skus.txt" stays as it is.
  ASSERT_TRUE(ReadDataSetText(text, u"data/shop.toml", dataSet, problems)) << Shown(problems);
  EXPECT_EQ(Shown(problems), "(no problem)");

  EXPECT_EQ(dataSet.file, u"data/shop.toml");
  ASSERT_TRUE(dataSet.seed.has_value());
  EXPECT_EQ(*dataSet.seed, 42u);
  EXPECT_EQ(Lines(dataSet.macroTagLines), std::vector<std::string>{"%%CITY%%=(Paris|Rome|Oslo)"});
  // A relative rotate path is read from the file's folder; an absolute one stays.
  EXPECT_EQ(Lines(dataSet.rotates),
            (std::vector<std::string>{"Names=data/names.txt", "Skus=/abs/skus.txt"}));
  EXPECT_TRUE(dataSet.rotateAsPatterns);

  ASSERT_EQ(dataSet.tables.size(), 3u);
  const TTableDescription& customers = dataSet.tables[0];
  EXPECT_EQ(customers.name, u"customers");
  // The line is the table's [[table]] header, counted from 1 at "# a shop": comment 1, seed 2,
  // macros 3, rotates 4, rotate_as_patterns 5, blank 6, header 7.
  EXPECT_EQ(customers.line, 7);
  // A table given by rows and not by parent is not a per-parent table.
  EXPECT_FALSE(customers.PerParent());
  EXPECT_EQ(customers.rows, 1000);
  EXPECT_EQ(customers.key, std::vector<String>{u"id"});
  EXPECT_EQ(Lines(customers.columns),
            (std::vector<std::string>{"id=%%ROW%%", "name=[A-Z][a-z]{3,9}",
                                      "signed_up=%%DATE:2020-01-01,2024-12-31%%"}));
  // Only the two columns named under types get an entry. The pattern-only name column gets none.
  ASSERT_EQ(customers.types.size(), 2u);
  // The types by column, whatever order TOML keeps them in.
  for (const auto& [column, type] : customers.types) {
    if (column == u"signed_up")
      EXPECT_EQ(type.kind, TColumnKind::Date);
    else
      EXPECT_EQ(column == u"id" && type.kind == TColumnKind::Integer, true) << Utf8(column);
  }

  const TTableDescription& orders = dataSet.tables[1];
  EXPECT_EQ(orders.name, u"orders");
  EXPECT_EQ(orders.line, 18);
  EXPECT_TRUE(orders.PerParent());
  EXPECT_EQ(orders.parent, u"customers");
  // per_parent = [0, 5] is read as the bounds min 0 and max 5.
  EXPECT_EQ(orders.perParent.min, 0);
  EXPECT_EQ(orders.perParent.max, 5);
  EXPECT_EQ(orders.key, (std::vector<String>{u"id", u"line"}));
  // The name ends at the first '=': the rest is the pattern.
  EXPECT_EQ(Lines(orders.columns).back(), "a=b=c");
  EXPECT_TRUE(orders.types.empty());

  const TTableDescription& notes = dataSet.tables[2];
  EXPECT_EQ(notes.name, u"sales.notes");  // schema.table
  // A single number such as per_parent = 3 sets both bounds to that number.
  EXPECT_EQ(notes.perParent.min, 3);
  EXPECT_EQ(notes.perParent.max, 3);
  EXPECT_TRUE(notes.key.empty());
}

// The file name is empty here, and the text has only one table with its required keys. Seed,
// macros, rotates and rotate_as_patterns are all left out.
TEST(DataSetFile, OptionalPartsTakeTheirDefaults) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  ASSERT_TRUE(ReadDataSetText("[[table]]\nname = \"t\"\nrows = 0\ncolumns = [\"a=1\"]\n", u"",
                              dataSet, problems))
      << Shown(problems);
  EXPECT_FALSE(dataSet.seed.has_value());
  EXPECT_EQ(dataSet.macroTagLines.Count(), 0);
  EXPECT_EQ(dataSet.rotates.Count(), 0);
  EXPECT_FALSE(dataSet.rotateAsPatterns);
  ASSERT_EQ(dataSet.tables.size(), 1u);
  EXPECT_EQ(dataSet.tables[0].rows, 0);
  // The largest row count TOML can write.
  ASSERT_TRUE(
      ReadDataSetText("[[table]]\nname = \"t\"\nrows = 9223372036854775807\ncolumns = [\"a=1\"]\n",
                      u"", dataSet, problems))
      << Shown(problems);
  EXPECT_EQ(dataSet.tables[0].rows, INT64_MAX);
}

// One malformed file each: the one problem it has, its line, its table and a part of its
// message.
struct TMalformed {
  // Label for SCOPED_TRACE, so a failing case can be told apart.
  const char* what;
  std::string text;
  // The line the one problem must name. It is 0 when the problem belongs to no line, as with a
  // file that has no tables.
  int line;
  // The table the problem must name. It is empty when the problem is outside any table, or when
  // the table has no usable name.
  const char16_t* table;
  // Checked with find, so a case can give just the start of the message.
  const char16_t* messagePart;
};

// A table "t" with the given lines between its name and its columns.
std::string Table(const std::string& middle, const std::string& columns = "[\"id=%%ROW%%\"]") {
  return "[[table]]\nname = \"t\"\n" + middle + "columns = " + columns + "\n";
}

TEST(DataSetFile, EachMalformedFileGetsItsProblem) {
  const std::string perParentForm =
      "per_parent must be a whole number or [min, max] with 0 <= min <= max <= 1000000.";
  const std::vector<TMalformed> cases = {
      {"a TOML syntax error", "seed = 1\n\n[[table]\nname = \"t\"\n", 3, u"", u"TOML syntax: "},
      {"a string left open", Table("rows = 1\n") + "macros = [\"x=1]\n", 5, u"", u"TOML syntax"},
      {"a row count past 64 bits", Table("rows = 9223372036854775808\n"), 3, u"", u"TOML syntax"},
      {"a misspelt top-level key", "sed = 4\n" + Table("rows = 1\n"), 1, u"",
       u"Unknown key \"sed\""},
      {"a misspelt table key", Table("rows = 1\nkeys = \"id\"\n"), 4, u"t",
       u"Table \"t\": unknown key \"keys\""},
      {"a negative seed", "seed = -1\n" + Table("rows = 1\n"), 1, u"",
       u"seed must be a whole number >= 0."},
      {"a seed in quotes", "seed = \"7\"\n" + Table("rows = 1\n"), 1, u"",
       u"seed must be a whole number >= 0."},
      {"a negative row count", Table("rows = -1\n"), 3, u"t",
       u"Table \"t\": rows must be a whole number from 0 to 9223372036854775807."},
      {"a row count with a fraction", Table("rows = 1.5\n"), 3, u"t", u"rows must be a whole"},
      {"rows and parent", Table("rows = 1\nparent = \"p\"\nper_parent = 1\n"), 3, u"t",
       u"Table \"t\": give rows for a table of its own, or parent and per_parent"},
      {"neither rows nor parent", Table(""), 1, u"t", u"Table \"t\": give rows (a table"},
      {"per_parent reversed", Table("parent = \"p\"\nper_parent = [5, 2]\n"), 4, u"t",
       u"Table \"t\": per_parent must be a whole number or [min, max] with 0 <= min <= max <= "
       u"1000000."},
      {"per_parent past the cap", Table("parent = \"p\"\nper_parent = 1000001\n"), 4, u"t",
       u"per_parent must be"},
      {"per_parent negative", Table("parent = \"p\"\nper_parent = [-1, 2]\n"), 4, u"t",
       u"per_parent must be"},
      {"per_parent of three numbers", Table("parent = \"p\"\nper_parent = [1, 2, 3]\n"), 4, u"t",
       u"per_parent must be"},
      {"per_parent in quotes", Table("parent = \"p\"\nper_parent = \"2\"\n"), 4, u"t",
       u"per_parent must be"},
      {"a mean of 0", Table("parent = \"p\"\nper_parent = { mean = 0 }\n"), 4, u"t",
       u"per_parent as a distribution is { mean = M }"},
      {"a mean past the cap", Table("parent = \"p\"\nper_parent = { mean = 501 }\n"), 4, u"t",
       u"per_parent as a distribution is"},
      {"a mean outside its bounds",
       Table("parent = \"p\"\nper_parent = { mean = 2.5, min = 3, max = 9 }\n"), 4, u"t",
       u"per_parent as a distribution is"},
      {"a distribution it does not know",
       Table("parent = \"p\"\nper_parent = { mean = 2, shape = 1 }\n"), 4, u"t",
       u"per_parent as a distribution is"},
      {"parent without per_parent", Table("parent = \"p\"\n"), 3, u"t",
       u"Table \"t\": a table made for each parent row needs per_parent"},
      {"per_parent without parent", Table("per_parent = 2\n"), 3, u"t",
       u"Table \"t\": per_parent needs parent"},
      {"an empty parent name", Table("parent = \"\"\nper_parent = 1\n"), 3, u"t",
       u"parent must be the name of a table."},
      {"a table without a name", Table("rows = 1\n") + "[[table]]\nrows = 2\ncolumns = [\"a=1\"]\n",
       5, u"", u"Table 2 has no name"},
      {"a name that is no text", "[[table]]\nname = 3\nrows = 1\ncolumns = [\"a=1\"]\n", 2, u"",
       u"Table 1: name must be text."},
      {"a table name with a slash", "[[table]]\nname = \"a/b\"\nrows = 1\ncolumns = [\"a=1\"]\n", 2,
       u"a/b", u"Table name \"a/b\" holds / or \\"},
      {"a table name with a backslash",
       "[[table]]\nname = \"a\\\\b\"\nrows = 1\ncolumns = [\"a=1\"]\n", 2, u"a\\b",
       u"holds / or \\"},
      {"a hidden file's name", "[[table]]\nname = \".t\"\nrows = 1\ncolumns = [\"a=1\"]\n", 2,
       u".t", u"Table name \".t\" has an empty part"},
      {"an empty table name", "[[table]]\nname = \"\"\nrows = 1\ncolumns = [\"a=1\"]\n", 2, u"",
       u"Table name \"\" has an empty part"},
      {"three dotted parts", "[[table]]\nname = \"a.b.c\"\nrows = 1\ncolumns = [\"a=1\"]\n", 2,
       u"a.b.c", u"more than two parts"},
      {"a table given twice (by ASCII case)",
       Table("rows = 1\n") + "[[table]]\nname = \"T\"\nrows = 1\ncolumns = [\"a=1\"]\n", 6, u"T",
       u"Table \"T\" is given twice (first at line 1)"},
      {"a column given twice (by ASCII case)", Table("rows = 1\n", "[\"id=1\", \"ID=2\"]"), 4, u"t",
       u"Table \"t\": column \"ID\" is given twice."},
      {"a column line without =", Table("rows = 1\n", "[\"id=1\", \"name\"]"), 4, u"t",
       u"column \"name\" has no '='"},
      {"an empty column name", Table("rows = 1\n", "[\"=1\"]"), 4, u"t",
       u"Column name \"\" is empty."},
      {"a column that is no text", Table("rows = 1\n", "[\"id=1\", 2]"), 4, u"t",
       u"columns: an entry is no line Name=Pattern."},
      {"columns that are no list", Table("rows = 1\n", "\"id=1\""), 4, u"t",
       u"columns must be a list of lines Name=Pattern."},
      {"no columns", Table("rows = 1\n", "[]"), 4, u"t", u"columns is empty"},
      {"columns missing", "[[table]]\nname = \"t\"\nrows = 1\n", 1, u"t",
       u"Table \"t\": has no columns"},
      {"columns and columns_from",
       Table("rows = 1\ncolumns_from = { settings = \"q.ini\", set = \"S\" }\n"), 4, u"t",
       u"give columns or columns_from, not both."},
      {"a key naming no column", Table("rows = 1\nkey = \"ident\"\n"), 4, u"t",
       u"Table \"t\": key column \"ident\" is no column of the table."},
      {"a key column in another case", Table("rows = 1\nkey = [\"ID\"]\n"), 4, u"t",
       u"key column \"ID\" is no column"},
      {"a key given twice", Table("rows = 1\nkey = [\"id\", \"id\"]\n"), 4, u"t",
       u"key column \"id\" is given twice."},
      {"an empty key list", Table("rows = 1\nkey = []\n"), 4, u"t",
       u"key must be a column name or a list of column names."},
      {"a key that is a number", Table("rows = 1\nkey = 1\n"), 4, u"t", u"key must be"},
      {"a type naming no column", Table("rows = 1\ntypes = { idx = \"integer\" }\n"), 4, u"t",
       u"Table \"t\": types: \"idx\" is no column of the table."},
      {"a type no database has", Table("rows = 1\ntypes = { id = \"blob\" }\n"), 4, u"t",
       u"types: the type of column \"id\" must be one of text, integer"},
      {"a numeric scale out of range", Table("rows = 1\ntypes = { id = \"numeric(19)\" }\n"), 4,
       u"t", u"types: the type of column \"id\""},
      {"types that are no table", Table("rows = 1\ntypes = \"date\"\n"), 4, u"t",
       u"types must be a table"},
      {"a table written as one section", "[table]\nname = \"t\"\nrows = 1\n", 1, u"",
       u"table must be written as [[table]] sections"},
      {"a table that is a number", "table = 5\n", 1, u"", u"[[table]] sections"},
      {"no table at all", "seed = 1\n", 0, u"", u"The data set has no tables"},
      {"a macro line without a name", "macros = [\"%%A%%=1\", \"=x\"]\n" + Table("rows = 1\n"), 1,
       u"", u"macros: \"=x\" is no line TagName=Pattern."},
      {"macros as one text", "macros = \"%%A%%=1\"\n" + Table("rows = 1\n"), 1, u"",
       u"macros must be a list of lines TagName=Pattern."},
      {"a rotate line without a path", "rotates = [\"Names=\"]\n" + Table("rows = 1\n"), 1, u"",
       u"rotates: \"Names=\" is no line TagName=FilePath."},
      {"a rotate entry that is no text", "rotates = [\n  1,\n]\n" + Table("rows = 1\n"), 2, u"",
       u"rotates: an entry is no line"},
      {"rotate_as_patterns in quotes", "rotate_as_patterns = \"yes\"\n" + Table("rows = 1\n"), 1,
       u"", u"rotate_as_patterns must be true or false."},
      {"columns_from without a set",
       "[[table]]\nname = \"t\"\nrows = 1\ncolumns_from = { settings = \"q.ini\" }\n", 4, u"t",
       u"columns_from must be { settings = \"file.ini\", set = \"Name\" }."},
      {"columns_from with a misspelt key",
       "[[table]]\nname = \"t\"\nrows = 1\ncolumns_from = { settings = \"q.ini\", sets = \"S\", "
       "set = \"S\" }\n",
       4, u"t", u"columns_from: unknown key \"sets\""},
      {"columns_from that is text", "[[table]]\nname = \"t\"\nrows = 1\ncolumns_from = \"q.ini\"\n",
       4, u"t", u"columns_from must be"},
      {"unique as text", Table("rows = 1\nunique = \"id\"\n"), 4, u"t",
       u"Table \"t\": unique must be a list of column names"},
      {"unique naming no column", Table("rows = 1\nunique = [\"id\", \"mail\"]\n"), 4, u"t",
       u"Table \"t\": unique: \"mail\" is no column of the table."},
      {"unique with a column twice", Table("rows = 1\nunique = [\"id\", \"id\"]\n"), 4, u"t",
       u"unique: \"id\" is given twice."},
      {"unique with a number", Table("rows = 1\nunique = [1]\n"), 4, u"t",
       u"unique: an entry is no column name."},
  };
  // Each case reads into a fresh description and problem list, so nothing carries over from an
  // earlier case.
  for (const TMalformed& c : cases) {
    SCOPED_TRACE(c.what);
    TDataSetDescription dataSet;
    std::vector<TDataSetProblem> problems;
    EXPECT_FALSE(ReadDataSetText(c.text, u"shop.toml", dataSet, problems, false));
    // Exactly one problem is allowed. An ASSERT returns from the whole test body, so a case that
    // fails here also skips every case after it.
    ASSERT_EQ(problems.size(), 1u) << Shown(problems);
    const TDataSetProblem& p = problems[0];
    EXPECT_EQ(p.file, u"shop.toml");
    EXPECT_EQ(p.line, c.line) << Shown(problems);
    EXPECT_EQ(p.table, String(c.table)) << Shown(problems);
    // The message only has to contain messagePart. Messages with a leading "Table \"t\": " prefix
    // can match on a later part.
    EXPECT_NE(p.message.find(c.messagePart), String::npos) << Shown(problems);
  }
}

// unique keeps the order it is written in ("mail" before "id"), not the order of the columns.
TEST(DataSetFile, UniqueNamesTheTablesUniqueColumns) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  ASSERT_TRUE(ReadDataSetText(
      Table("rows = 1\nunique = [\"mail\", \"id\"]\n", "[\"id=%%ROW%%\", \"mail=[a-z]{8}\"]"), u"",
      dataSet, problems, false))
      << Shown(problems);
  EXPECT_EQ(dataSet.tables[0].unique, (std::vector<String>{u"mail", u"id"}));
  // A second read without unique, into the same description, leaves the list empty.
  ASSERT_TRUE(ReadDataSetText(Table("rows = 1\n"), u"", dataSet, problems, false));
  EXPECT_TRUE(dataSet.tables[0].unique.empty());
}

// Each of the lines from 1 to 7 that has a fault gives one problem: zeta is an unknown top-level
// key (1), rows is negative (4), "id" appears twice among the columns (5), key names no column
// (6), and alpha is an unknown key inside the table (7). Alpha comes after the [[table]] header,
// so it belongs to the table.
TEST(DataSetFile, ProblemsNameTheirColumnAndComeInTheFilesOrder) {
  // The keys of a table are stored by name; the problems still follow the lines.
  const std::string text =
      "zeta = 1\n"
      "[[table]]\n"
      "name = \"t\"\n"
      "rows = -4\n"
      "columns = [\"id=1\", \"id=2\"]\n"
      "key = \"nope\"\n"
      "alpha = 2\n";
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  EXPECT_FALSE(ReadDataSetText(text, u"f.toml", dataSet, problems));
  ASSERT_EQ(problems.size(), 5u) << Shown(problems);
  std::vector<int> lines;
  for (const TDataSetProblem& p : problems) lines.push_back(p.line);
  // The lines come back in file order, 1 to 7, even though alpha sorts before zeta by name.
  EXPECT_EQ(lines, (std::vector<int>{1, 4, 5, 6, 7})) << Shown(problems);
  EXPECT_EQ(problems[2].column, u"id");
  EXPECT_EQ(problems[3].column, u"nope");
  // The full text has the form file:line: message.
  EXPECT_EQ(Utf8(DataSetProblemText(problems[1])),
            "f.toml:4: Table \"t\": rows must be a whole number from 0 to 9223372036854775807.");
  // What could be read is kept.
  ASSERT_EQ(dataSet.tables.size(), 1u);
  // Of the two "id" columns only one is kept, so the table still has one column after the failed
  // read.
  EXPECT_EQ(dataSet.tables[0].columns.Count(), 1);
}

// Writes a settings file with a column set named "Orders" next to shop.toml. Then it reads a table
// that takes its columns from that set by the bare file name "qvrn.ini" and the lower-case name
// "orders".
TEST(DataSetFile, ReadsAFileAndItsColumnSet) {
  test_support::ScratchDir dir;
  {
    TGenerateInputs inputs;
    TStoredSettingsList sets;
    auto set = std::make_unique<TStoredSettings>(u"Orders");
    set->Settings().Add(u"id=%%ROW%%");
    set->Settings().Add(u"amount=[1-9][0-9]");
    sets.Add(std::move(set));
    SaveSettings(test_support::PathString(dir / "qvrn.ini"), inputs, sets);
  }
  const std::string table = "[[table]]\nname = \"orders\"\nrows = 5\n";
  // The text starts with the UTF-8 byte order mark. The read must still succeed, and the line
  // numbers must still start at the header.
  test_support::WriteBytes(dir / "shop.toml",
                           "\xEF\xBB\xBF" + table +
                               "columns_from = { settings = \"qvrn.ini\", set = \"orders\" }\n" +
                               "key = \"id\"\n");
  const String path = test_support::PathString(dir / "shop.toml");
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  ASSERT_TRUE(ReadDataSetFile(path, dataSet, problems)) << Shown(problems);
  EXPECT_EQ(dataSet.file, path);
  ASSERT_EQ(dataSet.tables.size(), 1u);
  // The set's name is found in any ASCII case, as the window finds it.
  EXPECT_EQ(Lines(dataSet.tables[0].columns),
            (std::vector<std::string>{"id=%%ROW%%", "amount=[1-9][0-9]"}));
  // The key check runs against the columns taken from the set, and "id" is found among them.
  EXPECT_EQ(dataSet.tables[0].key, std::vector<String>{u"id"});

  // A set the file does not hold, a settings file that is not there: one problem each, and
  // none about a key that cannot be held against columns that could not be read.
  const std::vector<std::pair<std::string, std::string>> missing = {
      {"columns_from = { settings = \"qvrn.ini\", set = \"Invoices\" }\n",
       "has no column set \"Invoices\""},
      {"columns_from = { settings = \"other.ini\", set = \"Orders\" }\n", "does not exist"},
  };
  // Each missing source rewrites shop.toml without the byte order mark. In each case key = "id"
  // must not give a second problem.
  for (const auto& [from, part] : missing) {
    SCOPED_TRACE(from);
    test_support::WriteBytes(dir / "shop.toml", table + from + "key = \"id\"\n");
    // Cleared so that the count of one covers only this read.
    problems.clear();
    EXPECT_FALSE(ReadDataSetFile(path, dataSet, problems));
    ASSERT_EQ(problems.size(), 1u) << Shown(problems);
    EXPECT_EQ(problems[0].line, 4);
    EXPECT_EQ(problems[0].table, u"orders");
    EXPECT_NE(Utf8(problems[0].message).find(part), std::string::npos) << Shown(problems);
  }
}

// The description starts with one table, so the test can show that a read that fails empties the
// tables.
TEST(DataSetFile, AFileThatCannotBeReadIsOneProblem) {
  test_support::ScratchDir dir;
  const String path = test_support::PathString(dir / "none.toml");
  TDataSetDescription dataSet;
  dataSet.tables.emplace_back();
  std::vector<TDataSetProblem> problems;
  EXPECT_FALSE(ReadDataSetFile(path, dataSet, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, path);
  EXPECT_EQ(problems[0].line, 0);
  EXPECT_NE(problems[0].message.find(path), String::npos) << Shown(problems);
  EXPECT_TRUE(dataSet.tables.empty());
}

}  // namespace
