// Patterns inferred from a column's values: the kind, range, NULL share and look they keep,
// the values they may copy (only frequent ones of a categorical column) and the shapes of
// numbers they recognise.
#include "infer/InferPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rtl/Strings.h"

namespace {

using Values = std::vector<std::optional<std::string>>;

// A table of one column "v" holding the values (nullopt: NULL).
TSourceTable TableOf(const Values& AValues) {
  TSourceTable t;
  t.schema.name = "t";
  t.Start({"v"});
  std::vector<std::string_view> row(1);
  std::vector<uint8_t> nulls(1);
  for (const auto& v : AValues) {
    nulls[0] = v ? 0 : 1;
    row[0] = v ? std::string_view(*v) : std::string_view();
    t.AddRow(row, nulls);
  }
  return t;
}

TInferredColumn Infer(const Values& AValues, uint64_t AMinCount = 10, TColumnFacts AFacts = {}) {
  const TSourceTable t = TableOf(AValues);
  TInferOptions options;
  options.minCount = AMinCount;
  return InferColumn(t.Report().Columns[0], t.Shape(0), AFacts, options);
}

// AValue ACount times, appended.
void Add(Values& AValues, const std::string& AValue, int ACount) {
  for (int i = 0; i < ACount; ++i) AValues.push_back(AValue);
}

TEST(InferPatterns, KindsAndRanges) {
  struct Case {
    const char* what;
    Values values;
    std::string pattern;
    std::optional<TColumnType> type;
  };
  Values counter, dates, moments, codes, uuids, nulls, emptyOnly, zeros;
  for (int i = 1; i <= 40; ++i) counter.push_back(std::to_string(i));
  for (int d = 1; d <= 28; ++d)
    dates.push_back("2021-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d));
  dates.push_back("2021-05-17");
  for (int h = 1; h <= 20; ++h)
    moments.push_back("2024-03-0" + std::to_string(1 + h % 5) + " 1" + std::to_string(h % 10) +
                      ":07:31");
  for (int i = 0; i < 30; ++i)
    codes.push_back(std::string(1, static_cast<char>('A' + i % 26)) + "B-" +
                    std::to_string(100 + i * 7));
  for (int i = 0; i < 12; ++i)
    uuids.push_back("1b4e28ba-2fa1-41d2-883f-0016d3cca4" + std::to_string(10 + i));
  nulls = counter;
  for (int i = 0; i < 10; ++i) nulls.push_back(std::nullopt);  // 10 of 50: 20%
  for (int i = 0; i < 5; ++i) emptyOnly.push_back(std::nullopt);
  for (int i = 0; i < 30; ++i) zeros.push_back("00" + std::to_string(100 + i));
  const Case cases[] = {
      // 1..40 all different: a counter.
      {"counter", counter, "%%ROW%%", TColumnType{TColumnKind::Integer, 0}},
      // Dates: whole months around the range.
      {"dates", dates, "%%DATE:2021-02-01,2021-05-31%%", TColumnType{TColumnKind::Date, 0}},
      // Moments: whole days around the range.
      {"moments", moments, "%%DATETIME:2024-03-01 00:00:00,2024-03-05 23:59:59%%",
       TColumnType{TColumnKind::Timestamp, 0}},
      // Codes: their shape, unique as the values are.
      {"codes", codes, "[A-Z]{2}\\-[0-9]{3}%%UNIQUE%%", std::nullopt},
      {"uuids", uuids, "%%UUID%%", TColumnType{TColumnKind::Uuid, 0}},
      {"nulls", nulls, "%%NULL:20%%%%ROW%%", TColumnType{TColumnKind::Integer, 0}},
      {"only NULL", emptyOnly, "%%NULL:100%%", std::nullopt},
      // Digits with a leading zero are a code, not a number.
      {"leading zeros", zeros, "[0-9]{5}%%UNIQUE%%", std::nullopt},
  };
  for (const Case& c : cases) {
    const TInferredColumn r = Infer(c.values);
    EXPECT_EQ(r.pattern, c.pattern) << c.what;
    EXPECT_EQ(r.type, c.type) << c.what;
  }
}

TEST(InferPatterns, NumberRangesAreRoundedOutward) {
  struct Case {
    std::vector<std::string> values;
    std::string pattern;
  } cases[] = {
      // Two significant digits of the larger bound: 98,234.55 -> 99,000.00.
      {{"3.10", "98234.55", "17.5"}, "%%NUM:0.00,99000.00%%"},
      {{"-1234", "56", "7"}, "%%NUM:-1300,100%%"},
      // Below 100 whole numbers stay as they are.
      {{"18", "87", "40"}, "%%NUM:18,87%%"},
      {{"0.25", "0.75"}, "%%NUM:0.25,0.75%%"},
  };
  for (const Case& c : cases) {
    Values values;
    // Every value twice, so none is unique and none frequent.
    for (const auto& v : c.values) Add(values, v, 2);
    EXPECT_EQ(Infer(values).pattern, c.pattern) << c.values[1];
  }
}

TEST(InferPatterns, OnlyFrequentValuesAreCopied) {
  Values values;
  Add(values, "gold", 30);
  Add(values, "silver", 12);
  Add(values, "bronze", 9);  // one short of the default threshold
  // Met 9 times: described, never copied; with a threshold of 9 it is copied.
  const std::string normal = Infer(values).pattern;
  EXPECT_EQ(normal.find("bronze"), std::string::npos) << normal;
  EXPECT_EQ(normal,
            "(%%PICK:gold=30,silver=12%%|%%PICK:gold=30,silver=12%%|%%PICK:gold=30,silver=12%%|"
            "%%PICK:gold=30,silver=12%%|[a-z]{4,6})");
  EXPECT_EQ(Infer(values, 9).pattern, "%%PICK:gold=30,silver=12,bronze=9%%");
  // A value of PICK's own syntax, or of a group's around it, is escaped.
  Values odd;
  Add(odd, "a,b=c%d\\e", 10);
  Add(odd, "x", 10);
  EXPECT_EQ(Infer(odd).pattern, "%%PICK:a\\,b\\=c\\%d\\\\e=10,x=10%%");
  Values grouped;
  Add(grouped, "0)23", 10);
  Add(grouped, "[x|y(", 10);
  Add(grouped, "u", 1);
  Add(grouped, "v", 1);
  EXPECT_EQ(Infer(grouped).pattern,
            "(%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|"
            "%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|"
            "%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|"
            "%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|"
            "%%PICK:0\\)23=10,\\[x\\|y\\(=10%%|"
            // The rarer ones' shapes: a parenthesis inside a group is a tag of its own.
            "([0-9]%%PICK:\\)=1%%[0-9]{2}|\\[[a-z]\\|[a-z]%%PICK:\\(=1%%))");
}

TEST(InferPatterns, DeclaredTypesWin) {
  Values values;
  for (int i = 0; i < 30; ++i) values.push_back(std::to_string(i * 3) + ".5");
  TColumnFacts facts;
  facts.declaredType = "numeric(12,4)";
  EXPECT_EQ(Infer(values, 10, facts).type, (TColumnType{TColumnKind::Numeric, 4}));
  struct Case {
    const char* declared;
    std::optional<TColumnType> type;
  } cases[] = {
      {"bigint", TColumnType{TColumnKind::Integer, 0}},
      {"INTEGER", TColumnType{TColumnKind::Integer, 0}},
      {"timestamp without time zone", TColumnType{TColumnKind::Timestamp, 0}},
      {"date", TColumnType{TColumnKind::Date, 0}},
      {"boolean", TColumnType{TColumnKind::Boolean, 0}},
      {"uuid", TColumnType{TColumnKind::Uuid, 0}},
      {"double precision", TColumnType{TColumnKind::Numeric, 3}},
      {"character varying(20)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclaredColumnType(c.declared, 3), c.type) << c.declared;
}

// Values drawn from a distribution, rounded to 2 decimals.
Values Drawn(const std::function<double(std::mt19937_64&)>& ADraw, int ACount) {
  std::mt19937_64 random(7);
  Values values;
  char text[32];
  for (int i = 0; i < ACount; ++i) {
    std::snprintf(text, sizeof text, "%.2f", ADraw(random));
    values.push_back(text);
  }
  return values;
}

TEST(InferPatterns, ShapesOfNumbers) {
  struct Case {
    const char* what;
    std::function<double(std::mt19937_64&)> draw;
    std::string shape;  // the start of the shape item, "" for none
  } cases[] = {
      {"normal", [](auto& r) { return std::normal_distribution<double>(500, 60)(r); }, ",normal:"},
      {"lognormal", [](auto& r) { return std::lognormal_distribution<double>(3, 0.9)(r); },
       ",lognormal:"},
      {"exponential",
       [](auto& r) { return 10 + std::exponential_distribution<double>(1 / 40.0)(r); },
       ",exponential:"},
      {"uniform", [](auto& r) { return std::uniform_real_distribution<double>(100, 900)(r); }, ""},
  };
  for (const Case& c : cases) {
    const std::string pattern = Infer(Drawn(c.draw, 5000)).pattern;
    const size_t comma = pattern.find(',', pattern.find(',') + 1);
    const std::string shape = comma == std::string::npos ? "" : pattern.substr(comma);
    EXPECT_TRUE(c.shape.empty() ? shape.empty() : shape.starts_with(c.shape))
        << c.what << ": " << pattern;
  }
}

TEST(InferPatterns, NormalParametersFollowTheValues) {
  const std::string pattern =
      Infer(Drawn([](auto& r) { return std::normal_distribution<double>(500, 60)(r); }, 5000))
          .pattern;
  double mean = 0, deviation = 0;
  ASSERT_EQ(
      std::sscanf(pattern.c_str() + pattern.find("normal:"), "normal:%lf,%lf", &mean, &deviation),
      2)
      << pattern;
  EXPECT_NEAR(mean, 500, 5);
  EXPECT_NEAR(deviation, 60, 3);
}

TEST(InferPatterns, TextShapes) {
  struct Case {
    const char* what;
    Values values;
    std::string pattern;
  };
  Values words, rareWords, mixed, freeText;
  const char* w[] = {"alpha", "beta", "gamma", "delta"};
  for (int i = 0; i < 60; ++i) {
    std::string v = w[i % 4];
    for (int k = 0; k < i % 3; ++k) v += std::string(" ") + w[(i + k) % 4];
    words.push_back(v);
  }
  // Words met twice or so (and values all different): described by their lengths.
  for (int i = 0; i < 30; ++i)
    rareWords.push_back(std::string(3 + i % 3, static_cast<char>('a' + i % 26)) + " " +
                        std::string(3 + (i + 1) % 3, static_cast<char>('a' + (i + 1) % 26)));
  // Two shapes, 3 to 1: drawn in that proportion.
  for (int i = 0; i < 40; ++i)
    mixed.push_back(i % 4 ? "AB" + std::to_string(10 + i) : "x-" + std::to_string(i % 10));
  for (int i = 0; i < 40; ++i)
    freeText.push_back(std::string(1 + i % 7, "!a1?B#"[i % 6]) + "/" + std::string(i % 5, 'q') +
                       std::to_string(i) + "~" + (i % 2 ? "Z" : "z"));
  const Case cases[] = {
      // Words met often enough are copied, in their proportions.
      {"words", words,
       "%%PICK:alpha=30,beta=30,delta=30,gamma=30%%(\\ "
       "%%PICK:alpha=30,beta=30,delta=30,gamma=30%%){0,2}"},
      {"rare words", rareWords, "[a-z]{3,5}\\ [a-z]{3,5}%%UNIQUE%%"},
      {"two shapes", mixed, "([A-Z]{2}[0-9]{2}|[A-Z]{2}[0-9]{2}|[A-Z]{2}[0-9]{2}|[a-z]\\-[0-9])"},
      {"free text", freeText, "[A-Za-z0-9!#/?~]{5,16}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Infer(c.values).pattern, c.pattern) << c.what;
}

}  // namespace

namespace {

// The columns' names of the data set inferred from a table whose header has these names.
std::vector<std::string> DataSetColumnNames(const std::vector<std::string>& AHeader,
                                            const std::string& ATable) {
  TSourceTable t;
  t.schema.name = ATable;
  t.Start(AHeader);
  std::vector<std::string_view> row(AHeader.size(), "1");
  t.AddRow(row, std::vector<uint8_t>(AHeader.size(), 0));
  const TDataSetDescription set = InferDataSet({&t}, TInferOptions{});
  std::vector<std::string> names{rtl::StringToUtf8(set.tables[0].name)};
  for (int i = 0; i < set.tables[0].columns.Count(); ++i) {
    const std::string line = rtl::StringToUtf8(set.tables[0].columns.Get(i));
    names.push_back(line.substr(0, line.find('=')));
  }
  return names;
}

TEST(InferPatterns, NamesADataSetCanTake) {
  // An empty name, a name twice (in any case), '=' in a name, a leading '@' (a column left
  // out), a table name that is no file name.
  EXPECT_EQ(DataSetColumnNames({"a", "", "A", "b=c", "@d", "a"}, "x/y"),
            (std::vector<std::string>{"x_y", "a", "column_2", "A_2", "b_c", "_d", "a_3"}));
  EXPECT_EQ(DataSetColumnNames({"id"}, ".hidden"), (std::vector<std::string>{"_hidden", "id"}));
  EXPECT_EQ(DataSetColumnNames({"id"}, "a.b.c"), (std::vector<std::string>{"table_1", "id"}));
}

}  // namespace

namespace {

TEST(InferPatterns, DatabaseColumnsLoadBack) {
  // A key of text whose shape has too few values for its rows: a longer shape, unique.
  Values codes;
  for (int i = 0; i < 26 * 10; ++i)
    codes.push_back(std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10));
  TColumnFacts key;
  key.unique = true;
  EXPECT_EQ(Infer(codes, 10, key).pattern, "[A-Z0-9]{2}%%UNIQUE%%");
  // Values all different whose shape has a piece of too many values to count (26^65): no
  // %%UNIQUE%% on it; a key gets letters and digits of a length that can be counted.
  Values longCodes;
  for (int i = 0; i < 40; ++i)
    longCodes.push_back(std::string(2 + i % 64, 'A') + static_cast<char>('A' + i % 26));
  longCodes.push_back(std::string(65, 'B'));
  EXPECT_EQ(Infer(longCodes).pattern, "[A-Z]{3,65}");
  EXPECT_EQ(Infer(longCodes, 10, key).pattern, "[A-Z0-9]{24}%%UNIQUE%%");
  // A boolean's values are copied however rare.
  Values flags{"t", "t", "f"};
  TColumnFacts boolean;
  boolean.declaredType = "boolean";
  const TInferredColumn flag = Infer(flags, 10, boolean);
  EXPECT_EQ(flag.pattern, "%%PICK:t=2,f=1%%");
  EXPECT_EQ(flag.type, (TColumnType{TColumnKind::Boolean, 0}));
  // A declared type the values do not fit (moments with an offset read as text) is not
  // kept: made text would not load into it.
  Values offsets;
  for (int i = 0; i < 20; ++i)
    offsets.push_back("2024-01-0" + std::to_string(1 + i % 9) + " 10:00:00+01");
  TColumnFacts timestamp;
  timestamp.declaredType = "timestamp with time zone";
  EXPECT_EQ(Infer(offsets, 10, timestamp).type, std::nullopt);
}

}  // namespace

namespace {

TEST(InferPatterns, NumbersBeyondTheNumberTagAreText) {
  // 38 digits, and 17 digits with 2 decimals: more than %%NUM%% takes, described by shape.
  Values wide, scaled;
  for (int i = 0; i < 20; ++i) {
    wide.push_back(std::to_string(1 + i % 9) + std::string(37, '0'));
    scaled.push_back("1234567890123456" + std::to_string(i % 10) + "." + std::to_string(10 + i));
  }
  wide.push_back("0.5");
  EXPECT_EQ(Infer(wide).type, std::nullopt);
  EXPECT_EQ(Infer(wide).pattern.find("%%NUM"), std::string::npos) << Infer(wide).pattern;
  EXPECT_EQ(Infer(scaled).pattern.find("%%NUM"), std::string::npos) << Infer(scaled).pattern;
}

}  // namespace
