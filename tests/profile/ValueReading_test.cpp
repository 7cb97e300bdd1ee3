/*
 * Checks how ReadValue turns text into a kind, integer units and a decimal scale, and which
 * near-miss texts it refuses. It also walks every calendar day through DaysFromCivil and
 * CivilFromDays, and checks the date, time and decimal text formatters and CompareDecimals. Dates
 * read as whole days counted from 0001-01-01 as day 0, and moments read as seconds from that same
 * start.
 */
#include "profile/ValueReading.h"

#include <gtest/gtest.h>

namespace {

// Prints an Int128 as a whole number, so 128-bit units can be compared as strings.
std::string Text(Int128 v) { return DecimalText(v, 0); }

TEST(ValueReading, FormsAndWhatTheyReadAs) {
  struct Case {
    const char* text;
    TValueKind kind;
    // Units are given as text because many expected values do not fit in a 64-bit literal.
    const char* units;  // as decimal text
    int scale;
  } cases[] = {
      {"0", TValueKind::Number, "0", 0},
      {"-12.50", TValueKind::Number, "-1250", 2},
      {"+7", TValueKind::Number, "7", 0},
      {"007.0", TValueKind::Number, "70", 1},
      {"99999999999999999999999999999999999999", TValueKind::Number,
       "99999999999999999999999999999999999999", 0},  // 38 digits
      {"0.00000000000000000000000000000000000000000001", TValueKind::Number, "1", 44},
      // Around where the digits stop fitting in 64 bits.
      {"99999999999999999", TValueKind::Number, "99999999999999999", 0},
      {"1000000000000000000", TValueKind::Number, "1000000000000000000", 0},
      {"-9223372036854775809", TValueKind::Number, "-9223372036854775809", 0},
      {"18446744073709551616.25", TValueKind::Number, "1844674407370955161625", 2},
      {"000000000000000000000012345678901234567890123456789012345678", TValueKind::Number,
       "12345678901234567890123456789012345678", 0},  // 38 digits after 22 zeros
      {"2024-02-29", TValueKind::Date, "738944", 0},
      {"0001-01-01", TValueKind::Date, "0", 0},
      {"0001-01-02 00:00:01", TValueKind::DateTime, "86401", 0},
      {"2020-01-01T12:00:00", TValueKind::DateTime, "63713476800", 0},
      {"23:59:59", TValueKind::Time, "86399", 0},
  };
  for (const Case& c : cases) {
    TReadValue v;
    // EXPECT rather than ASSERT, so one bad case still lets the rest of the table run.
    EXPECT_TRUE(ReadValue(c.text, v)) << c.text;
    EXPECT_EQ(v.Kind, c.kind) << c.text;
    EXPECT_EQ(Text(v.Units), c.units) << c.text;
    EXPECT_EQ(v.Scale, c.scale) << c.text;
  }
}

// After a failed read the value's kind must be Text, even when the text started like a number or a
// date.
TEST(ValueReading, TextThatOnlyLooksLikeANumberOrDate) {
  // These are refused: surrounding spaces, bare or trailing points, exponents, hex, a comma, 39
  // digits, more than 38 significant digits behind leading zeros, 2023-02-29 because 2023 is not a
  // leap year, month 0 or 13, year 0000, a one-digit month, hour 24, minute 60, a separator other
  // than space or T, and times without seconds or with fractions.
  for (const char* text : {"",
                           " 1",
                           "1 ",
                           "1.",
                           ".5",
                           "-",
                           "+.",
                           "1e5",
                           "0x1F",
                           "inf",
                           "nan",
                           "1,5",
                           "--1",
                           "123456789012345678901234567890123456789",  // 39 digits
                           "000000000000000000001234567890123456789012345678901234567890.1",
                           "2023-02-29",
                           "2023-13-01",
                           "2023-00-10",
                           "0000-01-01",
                           "2023-1-01",
                           "2023-01-01 24:00:00",
                           "2023-01-01 12:60:00",
                           "2023-01-01_12:00:00",
                           "24:00:00",
                           "12:00",
                           "12:00:00.5"}) {
    TReadValue v;
    EXPECT_FALSE(ReadValue(text, v)) << text;
    EXPECT_EQ(v.Kind, TValueKind::Text) << text;
  }
}

TEST(ValueReading, DaysAndDatesRoundTripOverTheWholeCalendar) {
  // Every day from 0001-01-01 to 9999-12-31 and back, with the calendar's own rules checked
  // on the way: days follow each other, months and leap days fall where they should.
  int64_t y = 1;
  // The expected date, advanced by hand from the calendar rules and independent of the functions
  // under test.
  unsigned m = 1, d = 1;
  const int64_t last = DaysFromCivil(9999, 12, 31);
  EXPECT_EQ(last, 3652058);
  for (int64_t days = 0; days <= last; ++days) {
    int64_t yy;
    unsigned mm, dd;
    CivilFromDays(days, yy, mm, dd);
    // ASSERT stops at the first wrong day, so millions of iterations cannot flood the output.
    ASSERT_TRUE(yy == y && mm == m && dd == d) << days;
    ASSERT_EQ(DaysFromCivil(y, m, d), days);
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const unsigned lengths[] = {31, leap ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (++d > lengths[m - 1]) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  EXPECT_EQ(DateText(0), "0001-01-01");
  EXPECT_EQ(DateText(738885), "2024-01-01");
  // Day 1 plus 3661 seconds, which is 1 h 1 min 1 s.
  EXPECT_EQ(DateTimeText(86400 + 3661), "0001-01-02 01:01:01");
  EXPECT_EQ(DateTimeText(86400, true), "0001-01-02");
  // A full day prints as 24:00:00 rather than wrapping to 00:00:00, although ReadValue refuses
  // that text.
  EXPECT_EQ(TimeText(86400), "24:00:00");
}

// DecimalText takes an exponent, so -1 means one decimal place. CompareDecimals takes a scale with
// the opposite sign, so 2 means two decimals.
TEST(ValueReading, DecimalTextAndComparison) {
  EXPECT_EQ(DecimalText(125, -1), "12.5");
  EXPECT_EQ(DecimalText(-5, -3), "-0.005");
  EXPECT_EQ(DecimalText(3, 2), "300");
  EXPECT_EQ(DecimalText(0, -2), "0");
  EXPECT_EQ(CompareDecimals(1250, 2, 125, 1), 0);  // 12.50 = 12.5
  EXPECT_EQ(CompareDecimals(-1, 0, -99, 2), -1);   // -1 < -0.99
  EXPECT_EQ(CompareDecimals(29, 2, 3, 1), -1);     // 0.29 < 0.3
  // Scaling the first overflows 128 bits: its magnitude decides.
  const Int128 big = static_cast<Int128>(99999999999999999) * 100000000000000000 * 1000;
  // big is about 10^37, and raising it to scale 30 would need about 10^67, so the sign and size
  // decide without scaling.
  EXPECT_EQ(CompareDecimals(big, 0, 1, 30), 1);
  EXPECT_EQ(CompareDecimals(-big, 0, 1, 30), -1);
  EXPECT_EQ(CompareDecimals(1, 30, big, 0), -1);
}

}  // namespace
