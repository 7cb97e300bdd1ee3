// The reader of delimited and JSON Lines files that an inference profiles: NULL against the
// empty text, quoting, line breaks inside values, the delimiter found, and the faults it
// names by their line.
#include "infer/RecordReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row as its values joined by |, NULL written as <null>.
struct TRead {
  std::vector<std::string> columns;
  std::vector<std::string> rows;
};

TRead Read(const std::string& AText, TRecordFormat AFormat) {
  TRead r;
  ReadRecordsText(
      AText, AFormat,
      {[&](const std::vector<std::string>& ANames) { r.columns = ANames; },
       [&](const std::vector<std::string_view>& AValues, const std::vector<uint8_t>& ANulls) {
         std::string row;
         for (size_t i = 0; i < AValues.size(); ++i) {
           if (i) row += '|';
           row += ANulls[i] ? std::string("<null>") : std::string(AValues[i]);
         }
         r.rows.push_back(row);
       }});
  return r;
}

TEST(RecordReader, DelimitedValues) {
  struct Case {
    const char* text;
    std::vector<std::string> columns, rows;
  } cases[] = {
      // An empty unquoted value is NULL, a quoted one the empty text.
      {"a,b,c\n1,,\"\"\n", {"a", "b", "c"}, {"1|<null>|"}},
      // Doubled quotes, a delimiter and a line break inside quotes; CR LF line ends.
      {"a,b\r\n\"x \"\"y\"\"\",\"p,q\r\nr\"\r\n", {"a", "b"}, {"x \"y\"|p,q\r\nr"}},
      // The delimiter is the one the header holds most: ; here, so commas are text.
      {"a;b\n1,5;2\n", {"a", "b"}, {"1,5|2"}},
      {"a\tb\n1\t2\n", {"a", "b"}, {"1|2"}},
      // Blank lines are skipped; a short record's missing values are NULL.
      {"a,b\n\n1\n\n2,3", {"a", "b"}, {"1|<null>", "2|3"}},
      // A byte-order mark is not part of the first name.
      {"\xEF\xBB\xBFid\n7\n", {"id"}, {"7"}},
  };
  for (const Case& c : cases) {
    const TRead r = Read(c.text, TRecordFormat::Delimited);
    EXPECT_EQ(r.columns, c.columns) << c.text;
    EXPECT_EQ(r.rows, c.rows) << c.text;
  }
}

TEST(RecordReader, DelimitedHeaderAfterBlankLinesAndBreaksInQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> columns, rows;
  } cases[] = {
      // The delimiter is read from the header, wherever blank lines put it.
      {"\n\r\na;b\n1;2\n", {"a", "b"}, {"1|2"}},
      // Text after a closing quote stays with the value.
      {"a,b\n\"x\"y,\"2\"\n", {"a", "b"}, {"xy|2"}},
      // A quoted line break in the header hides its candidates.
      {"\"n;a\nme\",b;c,d\n1,2,3\n", {"n;a\nme", "b;c", "d"}, {"1|2|3"}},
  };
  for (const Case& c : cases) {
    const TRead r = Read(c.text, TRecordFormat::Delimited);
    EXPECT_EQ(r.columns, c.columns) << c.text;
    EXPECT_EQ(r.rows, c.rows) << c.text;
  }
  // Every line end counts for the line a fault names, CR-only ones inside quotes too.
  try {
    Read("a\r\"x\ry\"\r1,2\r", TRecordFormat::Delimited);
    ADD_FAILURE() << "read without a fault";
  } catch (const ERecordError& e) {
    EXPECT_EQ(std::string(e.what()), "line 4: 2 values, but the header names 1 columns");
  }
}

TEST(RecordReader, JSONLinesValues) {
  const TRead r = Read(
      "{\"id\": 1, \"name\": \"null\", \"n\": null}\n"
      "\n"
      "{\"name\": \"a\\\"b\\u00e9\\ud83d\\ude00\", \"extra\": [1, {\"x\": \"]\"}], \"id\": -2.5}\n"
      "{\"id\": true}\n",
      TRecordFormat::JSONLines);
  // Every key met, in the order first met; a missing key and null are NULL, "null" is text.
  EXPECT_EQ(r.columns, (std::vector<std::string>{"id", "name", "n", "extra"}));
  EXPECT_EQ(r.rows, (std::vector<std::string>{
                        "1|null|<null>|<null>",
                        "-2.5|a\"b\xC3\xA9\xF0\x9F\x98\x80|<null>|[1, {\"x\": \"]\"}]",
                        "true|<null>|<null>|<null>"}));
}

// A value that is no JSON is refused with its line, never taken into the profile as text.
TEST(RecordReader, JSONValuesThatAreNoJSONAreRefused) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"a\": 1}\n{\"a\": nul}\n", "line 2: a value that does not read"},
      {"{\"a\": tru}\n", "line 1: a value that does not read"},
      {"{\"a\": 1.}\n", "line 1: a value that does not read"},
      {"{\"a\": [1,]}\n", "line 1: a value that does not read"},
      {"{\"a\": {\"b\"}}\n", "line 1: a value that does not read"},
      {"{\"a\": x}\n", "line 1: a value that does not read"},
      {"\n{\"a\": 01}\n", "line 2: no ',' or '}' after a value"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.text, TRecordFormat::JSONLines);
      ADD_FAILURE() << "read without a fault: " << c.text;
    } catch (const ERecordError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(RecordReader, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    TRecordFormat format;
    const char* message;
  } cases[] = {
      {"a,b\n1,2\n1,2,3\n", TRecordFormat::Delimited,
       "line 3: 3 values, but the header names 2 columns"},
      {"a\n\"open\n", TRecordFormat::Delimited, "line 2: a quoted value is not closed"},
      {"{\"a\": 1}\n[1]\n", TRecordFormat::JSONLines, "line 2: no JSON object"},
      {"{\"a\": 1} x\n", TRecordFormat::JSONLines, "line 1: text after the object"},
      {"{\"a\": \"x}\n", TRecordFormat::JSONLines, "line 1: a value that does not read"},
      {"", TRecordFormat::Delimited, "line 1: no header line names the columns"},
      {"\n\r\n", TRecordFormat::Delimited, "line 1: no header line names the columns"},
      {"{}\n", TRecordFormat::JSONLines, "line 1: no JSON object names a column"},
  };
  for (const Case& c : cases) {
    try {
      Read(c.text, c.format);
      ADD_FAILURE() << "read without a fault: " << c.text;
    } catch (const ERecordError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(RecordReader, FormatOfName) {
  EXPECT_EQ(RecordFormatOfName("x/people.jsonl"), TRecordFormat::JSONLines);
  EXPECT_EQ(RecordFormatOfName("people.ndjson"), TRecordFormat::JSONLines);
  EXPECT_EQ(RecordFormatOfName("people.csv"), TRecordFormat::Delimited);
  EXPECT_EQ(RecordFormatOfName("people.tsv"), TRecordFormat::Delimited);
}

}  // namespace
