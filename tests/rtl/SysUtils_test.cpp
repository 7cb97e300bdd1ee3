/*
 * Tests integer parsing and printing, Format, case-insensitive comparison, replacement, casing,
 * trimming and Copy. Parsing takes an optional sign, then decimal digits or a hex prefix of $, x,
 * X or 0x. It rejects surrounding spaces and values out of range. The Try, plain and Def forms
 * must agree, with the plain form throwing EConvertError whose message names the text.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace rtl;

// Hex may fill all 32 bits, so $FFFFFFFF gives -1, while a ninth digit, as in $100000000, fails. A
// sign may come before the hex prefix, so -$10 gives -16.
TEST(SysUtils, StrToIntReadsDecimalAndHex) {
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {u"0", true, 0},
      {u"42", true, 42},
      {u"+7", true, 7},
      {u"-15", true, -15},
      {u"007", true, 7},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"$1F", true, 31},
      {u"x1f", true, 31},
      {u"X10", true, 16},
      {u"0x7FFFFFFF", true, 2147483647},
      {u"0XFF", true, 255},
      {u"-$10", true, -16},
      {u"$FFFFFFFF", true, -1},
      {u"2147483648", false, 0},
      {u"-2147483649", false, 0},
      {u"$100000000", false, 0},
      {u"99999999999999999999", false, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"0x", false, 0},
      {u"abc", false, 0},
      {u"12a", false, 0},
      {u" 12", false, 0},
      {u"12 ", false, 0},
      {u"1.5", false, 0},
      {u"$G", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    // -99 is also the default passed to StrToIntDef, so a failed parse shows up there as -99.
    int32_t v = -99;
    // ASSERT ends the test at the first wrong verdict, so the value checks below never run on a
    // result of the wrong kind.
    ASSERT_EQ(TryStrToInt(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
      EXPECT_EQ(StrToInt(c.text), c.value);
      EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
    } else {
      EXPECT_EQ(StrToIntDef(c.text, -99), -99);
      EXPECT_THROW(StrToInt(c.text), EConvertError);
    }
  }
}

TEST(SysUtils, StrToInt64CoversTheFullRange) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64(u"9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(TryStrToInt64(u"-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(TryStrToInt64(u"9223372036854775808", v));
  EXPECT_TRUE(TryStrToInt64(u"$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  // The hex magnitude 2^63 is accepted under a minus sign and gives the minimum, while the same
  // magnitude in decimal without a sign fails.
  EXPECT_TRUE(TryStrToInt64(u"-$8000000000000000", v));
  EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(TryStrToInt64(u"4294967296", v));
  EXPECT_EQ(v, 4294967296);
  EXPECT_EQ(StrToInt64Def(u"junk", -3), -3);
}

TEST(SysUtils, StrToIntErrorNamesTheText) {
  try {
    StrToInt(u"abc");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
    // what() holds the same message as UTF-8, as the next case shows with é written as C3 A9.
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  try {
    StrToInt64(u"\u00E9");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'\xC3\xA9' is not a valid integer value");
  }
}

TEST(SysUtils, IntToStr) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), u"9223372036854775807");
  String s = u"row ";
  AppendInt(s, 17);
  EXPECT_EQ(s, u"row 17");
}

TEST(SysUtils, IntToStrAroundEveryDigitCount) {
  // Each power of ten and its neighbours: digits are written two at a time.
  int64_t power = 1;
  // power runs 1, 10, …, 10^17 over the 18 passes. The largest value, 7 * 10^17 + 3, stays inside
  // int64_t. At one digit, power - 1 is 0, so zero and its negation are checked too.
  for (int digits = 1; digits <= 18; ++digits, power *= 10) {
    for (const int64_t v : {power - 1, power, power + 1, 7 * power + 3}) {
      EXPECT_EQ(rtl::StringToUtf8(IntToStr(v)), std::to_string(v));
      EXPECT_EQ(rtl::StringToUtf8(IntToStr(-v)), std::to_string(-v));
    }
  }
}

TEST(SysUtils, FormatConversionsAndWidths) {
  struct Case {
    const char16_t* fmt;
    std::initializer_list<FmtArg> args;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"%s", {u"abc"}, u"abc"},
      {u"[%5s]", {u"ab"}, u"[   ab]"},
      {u"[%-5s]", {u"ab"}, u"[ab   ]"},
      {u"[%.2s]", {u"abcdef"}, u"[ab]"},
      {u"[%2s]", {u"abcdef"}, u"[abcdef]"},
      {u"%d", {-17}, u"-17"},
      {u"%.2d", {5}, u"05"},
      {u"%.2d", {123}, u"123"},
      {u"%.3d", {-5}, u"-005"},
      {u"[%4d]", {42}, u"[  42]"},
      {u"[%-4d]", {42}, u"[42  ]"},
      {u"%d", {int64_t{9000000000}}, u"9000000000"},
      {u"%x %X", {255, 255}, u"ff FF"},
      {u"%.2f", {3.14159}, u"3.14"},
      {u"100%%", {}, u"100%"},
      {u"List index out of bounds (%d)", {-1}, u"List index out of bounds (-1)"},
      {u"%s=%d", {u"Rows", 10}, u"Rows=10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.fmt));
    // Precision pads digits with zeros without counting the sign (-5 under %.3d gives -005) and
    // cuts a %s. Width only pads and never cuts, as [%2s] of abcdef shows.
    EXPECT_EQ(Format(c.fmt, c.args), c.expected);
  }
}

TEST(SysUtils, FormatRejectsBadFormatsAndArguments) {
  // Each call throws EConvertError: an argument type that does not match its conversion, too few
  // arguments, a lone % at the end, or an unknown conversion letter.
  EXPECT_THROW(Format(u"%d", {u"text"}), EConvertError);
  EXPECT_THROW(Format(u"%s", {5}), EConvertError);
  EXPECT_THROW(Format(u"%d %d", {5}), EConvertError);
  EXPECT_THROW(Format(u"50%", {}), EConvertError);
  EXPECT_THROW(Format(u"%q", {5}), EConvertError);
}

TEST(SysUtils, CompareTextIgnoresAsciiCase) {
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_LT(CompareText(u"a", u"B"), 0);
  EXPECT_GT(CompareText(u"b", u"A"), 0);
  // Only the sign of the result is checked; a proper prefix compares less than the longer text.
  EXPECT_LT(CompareText(u"ab", u"abc"), 0);
  EXPECT_GT(CompareText(u"abc", u"AB"), 0);
  EXPECT_EQ(CompareText(u"", u""), 0);
  // Only ASCII letters fold.
  EXPECT_NE(CompareText(u"\u00E9", u"\u00C9"), 0);
  EXPECT_TRUE(SameText(u"Column1", u"COLUMN1"));
  EXPECT_FALSE(SameText(u"Column1", u"Column"));
}

TEST(SysUtils, StringReplace) {
  struct Case {
    const char16_t* s;
    const char16_t* from;
    const char16_t* to;
    TReplaceFlags flags;
    const char16_t* expected;
  } cases[] = {
      {u"a-b-c", u"-", u"+", 0, u"a+b-c"},
      {u"a-b-c", u"-", u"+", rfReplaceAll, u"a+b+c"},
      {u"aXbxc", u"x", u"_", rfReplaceAll, u"aXb_c"},
      {u"aXbxc", u"x", u"_", rfReplaceAll | rfIgnoreCase, u"a_b_c"},
      {u"aXbxc", u"x", u"_", rfIgnoreCase, u"a_bxc"},
      {u"%%ROW%% and %%row%%", u"%%ROW%%", u"1", rfReplaceAll | rfIgnoreCase, u"1 and 1"},
      {u"aaa", u"aa", u"b", rfReplaceAll, u"ba"},
      {u"abc", u"", u"x", rfReplaceAll, u"abc"},
      {u"abc", u"b", u"", rfReplaceAll, u"ac"},
      {u"ab", u"abc", u"x", rfReplaceAll, u"ab"},
      {u"x\u00E9x", u"\u00C9", u"e", rfReplaceAll | rfIgnoreCase, u"xex"},
      {u"\u0436\u0416", u"\u0416", u"z", rfReplaceAll | rfIgnoreCase, u"zz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.s) + " / " + StringToUtf8(c.from));
    // Without rfReplaceAll only the first match changes. Matches do not overlap, so aa in aaa
    // gives ba. An empty pattern leaves the text unchanged. rfIgnoreCase folds beyond ASCII here
    // (é with É, ж with Ж), unlike CompareText.
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected);
  }
}

TEST(SysUtils, UnicodeUpperKeepsLength) {
  EXPECT_EQ(UnicodeUpper(u'a'), u'A');
  EXPECT_EQ(UnicodeUpper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(UnicodeUpper(u'\u0436'), u'\u0416');
  EXPECT_EQ(UnicodeUpper(u'\u03B1'), u'\u0391');
  EXPECT_EQ(UnicodeUpper(u'1'), u'1');
  // A lone surrogate has no case mapping and comes back unchanged.
  EXPECT_EQ(UnicodeUpper(u'\xD83D'), u'\xD83D');
  // German sharp s has no one-unit upper case and stays.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00DFe"), u"STRA\u00DFE");
  // UpperCase and LowerCase fold only ASCII letters and leave é and É as they are, while
  // AnsiUpperCase maps beyond ASCII one unit at a time.
  EXPECT_EQ(UpperCase(u"ab\u00E9"), u"AB\u00E9");
  EXPECT_EQ(LowerCase(u"AB\u00C9"), u"ab\u00C9");
}

TEST(SysUtils, TrimAndCopy) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a "), u"  a");
  EXPECT_EQ(Trim(u"   "), u"");
  // Copy counts from 1: start 2 takes bcd, and a start of 0 acts as 1. The count is cut at the
  // end. A start past the end or a negative count gives an empty string.
  EXPECT_EQ(Copy(u"abcdef", 2, 3), u"bcd");
  EXPECT_EQ(Copy(u"abcdef", 0, 2), u"ab");
  EXPECT_EQ(Copy(u"abcdef", 5, 100), u"ef");
  EXPECT_EQ(Copy(u"abcdef", 7, 1), u"");
  EXPECT_EQ(Copy(u"abcdef", 2, -1), u"");
}
