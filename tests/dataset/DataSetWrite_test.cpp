/*
 * Round-trips data-set descriptions through text. Read parses TOML text with ReadDataSetText and
 * turns any failure into a test failure that lists every problem. DataSetFileText writes a
 * description back out, and ExpectSame compares every field the two descriptions hold. The first
 * test starts from text and also requires the writer to be stable: the reread description must
 * write to exactly the same text. The second starts from a description built in code, with a
 * control character in a pattern and a typed column.
 */
#include "dataset/DataSetWrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/DataSetFile.h"
#include "generator/ColumnType.h"
#include "rtl/Strings.h"

namespace {

std::string Utf8(const rtl::String& s) { return rtl::StringToUtf8(s); }

// Puts each problem's text on its own line, so a failed read shows all of its problems and not
// just the first.
std::string Problems(const std::vector<TDataSetProblem>& AProblems) {
  std::string text;
  for (const TDataSetProblem& p : AProblems) text += Utf8(DataSetProblemText(p)) + "\n";
  return text;
}

// A failed read is only recorded as a failure: the description is still returned, so the test goes
// on and compares whatever was read.
TDataSetDescription Read(const std::string& AText) {
  TDataSetDescription dataSet;
  std::vector<TDataSetProblem> problems;
  EXPECT_TRUE(ReadDataSetText(AText, u"", dataSet, problems, false))
      << Problems(problems) << "in:\n"
      << AText;
  return dataSet;
}

// Everything a TDataSetDescription holds but where its tables stood in the file.
void ExpectSame(const TDataSetDescription& a, const TDataSetDescription& b) {
  // Macro lines and rotates are compared as their joined text, so a change in the order of their
  // entries counts as a difference.
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(Utf8(a.macroTagLines.Text()), Utf8(b.macroTagLines.Text()));
  EXPECT_EQ(Utf8(a.rotates.Text()), Utf8(b.rotates.Text()));
  EXPECT_EQ(a.rotateAsPatterns, b.rotateAsPatterns);
  // ASSERT stops this helper before the loop when the counts differ, so the loop never indexes
  // past the end of the shorter list of tables.
  ASSERT_EQ(a.tables.size(), b.tables.size());
  for (size_t t = 0; t < a.tables.size(); ++t) {
    const TTableDescription& x = a.tables[t];
    const TTableDescription& y = b.tables[t];
    EXPECT_EQ(Utf8(x.name), Utf8(y.name));
    EXPECT_EQ(Utf8(x.columns.Text()), Utf8(y.columns.Text()));
    EXPECT_EQ(x.rows, y.rows);
    EXPECT_EQ(Utf8(x.parent), Utf8(y.parent));
    EXPECT_EQ(x.perParent.min, y.perParent.min);
    EXPECT_EQ(x.perParent.max, y.perParent.max);
    EXPECT_EQ(x.perParent.mean, y.perParent.mean);
    EXPECT_EQ(x.key, y.key);
    EXPECT_EQ(x.types, y.types);
    EXPECT_EQ(x.unique, y.unique);
  }
}

TEST(DataSetWrite, WhatIsWrittenReadsBackAsTheSameDataSet) {
  const char* const files[] = {
      // Every top-level key; a key of two columns; a range per parent.
      R"toml(seed = 9223372036854775807
macros = ["%%CITY%%=(Paris|Rome)", "W=[a-z]{2}"]
rotates = ["Names=/lists/names.txt"]
rotate_as_patterns = true
[[table]]
name = "a"
rows = 0
key = ["x", "y"]
types = { y = "numeric(2)", x = "integer" }
unique = ["z", "x"]
columns = ["x=%%ROW%%", "y=%%NUM:1.00,2.00%%", "z=[a-z]{6}"]
[[table]]
name = "b"
parent = "a"
per_parent = [0, 5]
columns = ["x=%%PARENT:x%%"]
)toml",
      // Quotes, backslashes, tabs, controls and other scripts in the patterns; a fixed count
      // and Poisson counts with a mean that is and one that is not a whole number.
      "[[table]]\nname = \"t\"\nrows = 9223372036854775807\ncolumns = ["
      "\"q=\\\"[a-z]\\\\d\\\\\\\"\", \"tab=a\\tb\\u0001\", \"e=\xc3\xa9\xe6\x97\xa5{2}\"]\n"
      "[[table]]\nname = \"u\"\nparent = \"t\"\nper_parent = 3\ncolumns = [\"v=1\"]\n"
      "[[table]]\nname = \"p\"\nparent = \"t\"\nper_parent = { mean = 2 }\ncolumns = [\"v=1\"]\n"
      "[[table]]\nname = \"r\"\nparent = \"t\"\n"
      "per_parent = { mean = 0.1, min = 0, max = 7 }\ncolumns = [\"v=1\"]\n",
      // No seed, no tags, a schema-qualified name.
      "[[table]]\nname = \"shop.items\"\nrows = 1\nkey = \"id\"\ncolumns = [\"id=1\"]\n",
  };
  // SCOPED_TRACE attaches the source text, and then the written text, to every failure inside the
  // loop, so a mismatch shows both.
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const TDataSetDescription first = Read(file);
    const std::string written = DataSetFileText(first);
    SCOPED_TRACE(written);
    const TDataSetDescription second = Read(written);
    ExpectSame(first, second);
    // Written again, the text does not change.
    EXPECT_EQ(DataSetFileText(second), written);
  }
}

TEST(DataSetWrite, ADataSetBuiltInCodeReadsBack) {
  TDataSetDescription dataSet;
  TTableDescription table;
  table.name = u"odd";
  table.rows = 4;
  // In the C++ literal, "\\x7f" is a backslash followed by the letters x7f, and "\x7f" is the
  // single control character 0x7F, so the pattern holds the escape as plain text next to the raw
  // character the writer has to quote.
  table.columns.Add(u"c=\\x7f\x7f");
  table.columns.Add(u"d=[0-9]");
  table.key = {u"c"};
  TColumnType text;
  ASSERT_TRUE(ParseColumnType(u"text", text));
  table.types = {{u"d", text}};
  dataSet.tables.push_back(table);
  dataSet.seed = 0;
  // Nothing here was read from text, so every field the writer leaves out must read back equal to
  // the value that a newly made TTableDescription holds.
  ExpectSame(dataSet, Read(DataSetFileText(dataSet)));
}

}  // namespace
