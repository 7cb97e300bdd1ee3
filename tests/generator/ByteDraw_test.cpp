// A line's bytes drawn by TByteDraw must be exactly what AppendTo draws for each pattern in
// turn from the same seed, with the output's escapes applied to the drawn characters only.
#include "generator/ByteDraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "generator/CompiledPattern.h"
#include "generator/PredefinedTags.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

std::string Escaped(const rtl::String& AValue, const TByteEscapes& AEscapes) {
  std::string out;
  for (const char16_t u : AValue) {
    if (u < 128 && AEscapes.before[u] != 0) out.push_back(AEscapes.before[u]);
    out.push_back(static_cast<char>(u));
  }
  return out;
}

TByteEscapes CsvAndBackslash() {
  TByteEscapes escapes;
  escapes.before['"'] = '"';
  escapes.before['\\'] = '\\';
  return escapes;
}

}  // namespace

TEST(ByteDraw, DrawsWhatAppendToDrawsWithTheEscapesApplied) {
  struct TCase {
    const char16_t* pattern;
    bool escape;
  } const cases[] = {
      {u"[0-9]{6}", false},
      {u"[A-Z]{5,10}", false},
      {u"[A-Z][a-z]{3,9}", true},
      {u"[a-z]{5,10}@(example|test|mail)\\.(com|org|net)", false},
      {u"[1-9][0-9]{0,4}\\.[0-9]{2}", false},
      // Quotes and backslashes in classes, literals and choices (one of them empty).
      {u"x[ab\"]{0,3}(c|d\"d|)[\"\\\\]{1,4}\"", true},
      {u"[\"]{3}q[a\"]{2,70}", true},
      {u"[q]{2,5}[a-c]{0}(one)z", true},
      {u"[!-~]{0,40}", true},
      {u"(a|b|c|d|e|f|g)[0-9a-f]{32}", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.pattern));
    const TCompiledPattern pattern(c.pattern);
    ASSERT_TRUE(TByteDraw::CanDraw(pattern));
    const TByteEscapes escapes = c.escape ? CsvAndBackslash() : TByteEscapes();
    TByteDraw draw(escapes);
    draw.AddPattern(pattern);

    rtl::RandSeed(2024);
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
      rtl::String value;
      pattern.AppendTo(value);
      expected.push_back(Escaped(value, escapes));
    }
    const uint32_t after = rtl::Random(1000000);

    rtl::RandSeed(2024);
    std::string buffer(draw.Longest(), '\0');
    for (int i = 0; i < 300; ++i) {
      rtl::TLocalRandom random;
      char* const end = draw.Draw(buffer.data(), random);
      random.Save();
      ASSERT_LE(static_cast<size_t>(end - buffer.data()), draw.Longest());
      ASSERT_EQ(std::string(buffer.data(), end), expected[static_cast<size_t>(i)]) << "value " << i;
    }
    // Every draw taken, none more: the sequence goes on where AppendTo's went on.
    EXPECT_EQ(rtl::Random(1000000), after);
  }
}

TEST(ByteDraw, ALineJoinsFixedBytesAndSeveralPatternsInOrder) {
  const TCompiledPattern first(u"[0-9]{2,4}");
  const TCompiledPattern second(u"[a\"]{1,3}(u|v)");
  TByteEscapes escapes;
  escapes.before['"'] = '"';
  TByteDraw line(escapes);
  // The fixed bytes are written as they stand, even the quote.
  line.AddBytes("\"");
  line.AddPattern(first);
  line.AddBytes("\",\"");
  line.AddPattern(second);
  line.AddBytes("\"\r\n");

  for (uint64_t seed = 1; seed <= 200; ++seed) {
    rtl::RandSeed(seed);
    rtl::String a, b;
    first.AppendTo(a);
    second.AppendTo(b);
    const std::string expected =
        "\"" + Escaped(a, escapes) + "\",\"" + Escaped(b, escapes) + "\"\r\n";
    rtl::RandSeed(seed);
    std::string buffer(line.Longest(), '\0');
    rtl::TLocalRandom random;
    char* const end = line.Draw(buffer.data(), random);
    ASSERT_EQ(std::string(buffer.data(), end), expected) << "seed " << seed;
  }
}

TEST(ByteDraw, OnlyFlatPatternsOfAsciiUnitsCanBeDrawn) {
  struct TCase {
    const char16_t* pattern;
    bool can;
  } const cases[] = {
      {u"[a-z]{3}x(p|q)", true},
      {u"[a\u00e9]{2}", false},    // a unit beyond ASCII
      {u"(a|b[0-9]){2}", false},   // a nested group
      {u"[a-z]{5000000}", false},  // longer than a value may be
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.pattern));
    EXPECT_EQ(TByteDraw::CanDraw(TCompiledPattern(c.pattern)), c.can);
  }
}

// Row numbers counted on in decimal text must be what the tag writes for every row, from any
// first row: across powers of ten and zero, and where the number leaves the 64-bit range
// (nothing is written), also when only the product (row - 1) * Increment leaves it.
TEST(ByteDraw, RowNumbersAreWhatTheRowTagWritesForEveryRow) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct TCase {
    int64_t first, step, startRow, rows;
  } const cases[] = {
      {1, 1, 1, 12000},                // the plain row number
      {1, 1, 999990, 20},              // to a million
      {5, -3, 1, 40},                  // down through zero
      {-1010, 1, 1, 2100},             // up through -1000, -100, -10, zero
      {1000, -7, 3, 400},              // down through 100, 10, zero, -100
      {-5, 999999999999, 1, 30},       // long steps across zero
      {7, 0, 1, 5},                    // no step
      {kMax - 500, 1, 1, 600},         // past the largest number: nothing
      {kMin + 3, -1, 1, 8},            // past the smallest
      {kMin, int64_t{1} << 62, 1, 6},  // the product overflows, the sum would not
      {0, kMin, 1, 4},                 // the smallest step
      {0, kMax, 1, 4},                 // the largest
      {-kMax, 2, 1, 20},               // a number of 19 digits and its sign
      {1, 1, kMax - 3, 4},             // the last rows there are
      {-3, 1, kMax - 2, 3},            // the same, its own number in range
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.step) + " from row " +
                 std::to_string(c.startRow));
    TByteDraw line;
    line.AddBytes("<");
    ASSERT_TRUE(line.AddRowNumber(c.first, c.step));
    line.AddBytes(">\n");
    TTagPlan plan;
    plan.kind = ptRowRange;
    plan.first = c.first;
    plan.step = c.step;
    TByteDraw::TRowNumbers numbers;
    line.StartRows(numbers, c.startRow);
    std::string buffer(line.Longest(), '\0');
    rtl::TLocalRandom random;
    for (int64_t i = 0; i < c.rows; ++i) {
      const int64_t row = c.startRow + i;
      rtl::String text;
      AppendTagResult(plan, row, text);
      char* const end = line.Draw(buffer.data(), random, numbers);
      ASSERT_EQ(std::string(buffer.data(), end), "<" + rtl::StringToUtf8(text) + ">\n")
          << "row " << row;
    }
  }
}

TEST(ByteDraw, ARowNumberIsRefusedWhereTheOutputEscapesADigitOrTheMinus) {
  for (const char escaped : {'0', '5', '9', '-'}) {
    TByteEscapes escapes;
    escapes.before[static_cast<unsigned char>(escaped)] = escaped;
    TByteDraw line(escapes);
    EXPECT_FALSE(line.AddRowNumber(1, 1)) << escaped;
    EXPECT_FALSE(line.HasRowNumbers()) << escaped;
  }
  TByteEscapes quote;
  quote.before['"'] = '"';
  TByteDraw line(quote);
  EXPECT_TRUE(line.AddRowNumber(1, 1));
}
