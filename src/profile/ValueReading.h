// What a value reads as, for a profile: a decimal number, a date, a date and time, a time of
// day, or text. Numbers are kept exactly as a 128-bit integer and a count of decimals, so
// their minimum, maximum and histogram bins never suffer from binary rounding; dates and
// times become whole days or seconds on one time line.
//
//   TReadValue v;
//   if (ReadValue("12.50", v) && v.Kind == TValueKind::Number) ... v.Units = 1250, v.Scale = 2
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using Int128 = __int128;

enum class TValueKind : uint8_t {
  Number,    // [+-]digits[.digits], at most 38 digits not counting leading zeros
  Date,      // yyyy-mm-dd
  DateTime,  // yyyy-mm-dd hh:nn:ss (or a T between the two)
  Time,      // hh:nn:ss
  Text,      // anything else
};

struct TReadValue {
  TValueKind Kind = TValueKind::Text;
  // Number: the value is Units / 10^Scale. Date: days since 0001-01-01 (Scale 0). DateTime:
  // seconds since 0001-01-01 00:00:00. Time: seconds since midnight.
  Int128 Units = 0;
  int Scale = 0;
};

// Reads AText; false (Kind Text) when it is none of the forms above.
bool ReadValue(std::string_view AText, TReadValue& AValue);

// -1, 0 or 1 as a < b, a == b, a > b for two numbers Units / 10^Scale.
int CompareDecimals(Int128 AUnits, int AScale, Int128 BUnits, int BScale);

// 10^AExponent for 0..38; 1 below, the largest 128-bit number above.
Int128 Pow10Capped(int AExponent);
// AUnits * 10^AExponent as plain decimal text (no exponent notation), e.g. (125, -1) -> 12.5.
std::string DecimalText(Int128 AUnits, int AExponent);
// Days since 0001-01-01 as yyyy-mm-dd.
std::string DateText(int64_t ADays);
// Seconds since 0001-01-01 as yyyy-mm-dd hh:nn:ss (or yyyy-mm-dd at midnight when
// ADateOnlyAtMidnight).
std::string DateTimeText(int64_t ASeconds, bool ADateOnlyAtMidnight = false);
// Seconds since midnight as hh:nn:ss (24:00:00 and beyond for a bin's end).
std::string TimeText(int64_t ASeconds);

// Days since 0001-01-01 of a calendar date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t AYear, unsigned AMonth, unsigned ADay);
void CivilFromDays(int64_t ADays, int64_t& AYear, unsigned& AMonth, unsigned& ADay);
