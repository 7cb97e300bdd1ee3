// The delimited splitter of UTF-8 bytes against the window's line parser (TCSVParser, UTF-16):
// over the same text both must give the same fields, quoted flags and delimiter; and the
// guess of a file's delimiter.
#include "textio/DelimitedSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rtl/Strings.h"
#include "textio/CSVParser.h"

namespace {

// A field's text and its quoted flag. The defaulted == lets EXPECT_EQ compare whole records, and
// operator<< prints a quoted field with a "q:" mark.
struct TField {
  std::string text;
  bool quoted = false;
  bool operator==(const TField&) const = default;
};
using TRecord = std::vector<TField>;

std::ostream& operator<<(std::ostream& AOut, const TField& AField) {
  return AOut << (AField.quoted ? "q:" : "") << '[' << AField.text << ']';
}

// The records of AText as the byte splitter reads them with the window's rules (delimiter
// among , ; | fixed by the first record that shows one), each with its span in the text.
std::vector<std::pair<TRecord, std::string_view>> SplitBytes(std::string_view AText) {
  // A copy of kLineRules, so that turning on Records here leaves the shared constant unchanged.
  TSplitRules rules = kLineRules;
  rules.Records = true;
  TDelimitedSplitter splitter(rules);
  // As the cases show, the first candidate met in a record fixes the delimiter for every record
  // after it. A record with no candidate, like "one", leaves it open.
  splitter.SetDelimiters(",;|", true);
  splitter.Reset(AText);
  std::vector<std::pair<TRecord, std::string_view>> out;
  for (;;) {
    TRecord record;
    // Next hands each field of one record to the callback and returns how the record ended. None
    // means no record was left, and it ends the loop.
    const TRecordEnd end = splitter.Next([&](const TSplitField& AField) {
      TField field{"", AField.Quoted};
      // The value is built from the field's place in AText with the quote character of the rules.
      // That is how "say ""hi""" becomes say "hi".
      AppendFieldValue(field.text, AText, AField, rules.Quote);
      record.push_back(field);
    });
    if (end == TRecordEnd::None) break;
    // RecordBegin and RecordEnd are byte offsets into AText. The span they mark is what
    // ParseWithCSVParser later reads, so both parsers see the same bytes.
    const std::string_view span =
        AText.substr(splitter.RecordBegin(), splitter.RecordEnd() - splitter.RecordBegin());
    // A record that ends in any other way becomes one unquoted field holding its raw span. For
    // example, "\"open,c\nd,e" becomes a single field instead of being split at the commas.
    if (end != TRecordEnd::Complete) record = {{std::string(span), false}};  // as the window
    out.emplace_back(record, span);
  }
  return out;
}

// Turns the UTF-8 span into UTF-16 for TCSVParser, then turns each column back into UTF-8. Its
// result can then be compared field by field with what SplitBytes gives.
TRecord ParseWithCSVParser(TCSVParser& AParser, std::string_view ALine) {
  AParser.ParseLine(rtl::Utf8ToString(ALine), true);
  TRecord record;
  for (int i = 0; i < AParser.ColumnCount(); ++i)
    record.push_back({rtl::StringToUtf8(AParser.ColumnView(i)), AParser.Column(i).Quoted});
  return record;
}

TEST(DelimitedSplitter, BytesAndTheLineParserGiveTheSameFields) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TRecord> records;
  } cases[] = {
      {"quotes hold delimiters and doubled quotes",
       "\"a,b\",c\n\"say \"\"hi\"\"\",x",
       {{{"a,b", true}, {"c"}}, {{"say \"hi\"", true}, {"x"}}}},
      {"empty fields, quoted and not",
       "a,,\n\"\",x,\"\"",
       {{{"a"}, {""}, {""}}, {{"", true}, {"x"}, {"", true}}}},
      {"spaces trimmed outside quotes only", " a , \" b \" ,c ", {{{"a"}, {" b ", true}, {"c"}}}},
      {"line breaks inside quotes",
       "\"x\ny\",z\r\n\"p\r\nq\",\"r\rs\"",
       {{{"x\ny", true}, {"z"}}, {{"p\r\nq", true}, {"r\rs", true}}}},
      {"a missing closing quote makes the rest one field",
       "a,b\n\"open,c\nd,e",
       {{{"a"}, {"b"}}, {{"\"open,c\nd,e"}}}},
      {"text after a closing quote makes its line one field",
       "\"abc\"x,d\n1,2",
       {{{"\"abc\"x,d"}}, {{"1"}, {"2"}}}},
      {"a byte-order mark is no part of the first field",
       "\xEF\xBB\xBFid,name\n1,x",
       {{{"id"}, {"name"}}, {{"1"}, {"x"}}}},
      {"CR-only line ends", "a;b\rc;d\r", {{{"a"}, {"b"}}, {{"c"}, {"d"}}}},
      {"the first delimiter met holds for later records",
       "a|b;c\nx;y|z",
       {{{"a"}, {"b;c"}}, {{"x;y"}, {"z"}}}},
      {"a record without a candidate leaves the delimiter open",
       "one\nx;y,z",
       {{{"one"}}, {{"x"}, {"y,z"}}}},
      {"letters past ASCII",
       "\xC3\xA9,\"\xE2\x82\xAC \xF0\x9F\x98\x80\"\n",
       {{{"\xC3\xA9"}, {"\xE2\x82\xAC \xF0\x9F\x98\x80", true}}}},
      {"empty lines are no records", "\n\na\r\n\r\nb\n", {{{"a"}}, {{"b"}}}},
  };
  // Each case is checked twice: once on the splitter's own fields, and once on TCSVParser's
  // reading of each record span the splitter found. Both must equal the expected records.
  for (const Case& c : cases) {
    const auto split = SplitBytes(c.text);
    std::vector<TRecord> bytes, lines;
    // One parser reads every record of a case. In the case "a|b;c\nx;y|z", it must keep the '|'
    // found in the first line to split "x;y|z" into "x;y" and "z", just as the splitter does.
    TCSVParser parser(500);
    for (const auto& [record, span] : split) {
      bytes.push_back(record);
      lines.push_back(ParseWithCSVParser(parser, span));
    }
    EXPECT_EQ(bytes, c.records) << c.name;
    EXPECT_EQ(lines, c.records) << c.name;
  }
}

// The file rules keep the spaces of " b". They join text after a closing quote to the field, so
// "x\ry" followed by z gives "x\ryz". A quote still open at the end gives QuoteNotClosed instead
// of a field.
TEST(DelimitedSplitter, FileRulesKeepSpacesTextAfterQuotesAndCountLines) {
  const std::string text = "a, b\r\"x\ry\"z,\"\"\r\n\n\"open";
  TDelimitedSplitter splitter(kFileRules);
  splitter.SetDelimiters(",", false);
  splitter.Reset(text);
  struct TSeen {
    TRecordEnd end;
    uint64_t line;
    TRecord fields;
    bool operator==(const TSeen&) const = default;
  };
  std::vector<TSeen> seen;
  for (;;) {
    TSeen s{TRecordEnd::None, 0, {}};
    s.end = splitter.Next([&](const TSplitField& AField) {
      TField field{"", AField.Quoted};
      AppendFieldValue(field.text, std::string_view(text), AField, u'"');
      s.fields.push_back(field);
    });
    if (s.end == TRecordEnd::None) break;
    s.line = splitter.RecordLine();
    // An unfinished record's fields are dropped, so only its end and line are compared.
    if (s.end != TRecordEnd::Complete) s.fields.clear();
    seen.push_back(s);
  }
  const std::vector<TSeen> expected = {
      {TRecordEnd::Complete, 1, {{"a"}, {" b"}}},
      {TRecordEnd::Complete, 2, {{"x\ryz", true}, {"", true}}},
      {TRecordEnd::QuoteNotClosed, 5, {}},
  };
  // The sizes are asserted first, so the indexed loop below never reads past either vector.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].end, expected[i].end) << i;
    EXPECT_EQ(seen[i].line, expected[i].line) << i;
    EXPECT_EQ(seen[i].fields, expected[i].fields) << i;
  }
}

// The first record here is "a,b;c;d". In it ',' ends one field and ';' ends two, so ';' is
// guessed. When no candidate ends a field, the result is 0.
TEST(DelimitedSplitter, GuessTakesTheDelimiterThatEndsMostFieldsOfTheFirstRecord) {
  struct Case {
    const char* text;
    char delimiter;
  } cases[] = {
      {"a,b;c;d\n1,2", ';'},
      {"a;b|c\n", ';'},  // a tie: the one listed first
      {"a\tb\tc", '\t'},
      {"\"x;y;z\",b\n", ','},       // candidates inside quotes end no field
      {"\"x\ny;z;w\",b|c\n", ','},  // nor in a quoted line break's next line
      {"\n\r\na;b\n1,2,3", ';'},    // the first record, not the first line
      {"abc\n1,2", 0},
      {"", 0},
  };
  // kFileRules decide what counts as quoted and where the first record starts, as the cases with
  // quotes and leading empty lines show.
  for (const Case& c : cases)
    EXPECT_EQ(GuessDelimiter<char>(c.text, ",;\t|", kFileRules), c.delimiter) << c.text;
  // The same rule over UTF-16 text.
  EXPECT_EQ(GuessDelimiter<char16_t>(u"\u00e9;x;y,z", u",;\t|", kFileRules), u';');
}

}  // namespace
