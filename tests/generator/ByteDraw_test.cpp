// A line's bytes drawn by TByteDraw must be exactly what AppendTo draws for each pattern in
// turn from the same seed, with the output's escapes applied to the drawn characters only.
#include "generator/ByteDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/CompiledPattern.h"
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
