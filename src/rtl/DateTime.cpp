#include "rtl/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "rtl/SysUtils.h"

namespace rtl {

using detail::Combine;
using detail::Split;
using detail::TParts;

namespace {

// 1970-01-01 counted from 1899-12-30.
constexpr int64_t kUnixEpochDay = 25569;
// Days outside 0001-01-01 .. 9999-12-31 (with some room) are clamped before they
// are turned into millisecond counts, so no value can overflow 64 bits.
constexpr double kMaxDayMagnitude = 4.0e6;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (valid for any year).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;  // days since 0000-03-01, the start of a year that ends with February
  if (z >= 0 && z < (int64_t{1} << 29)) {
    // Multiplications and shifts only (Neri and Schneider's Euclidean affine functions):
    // the century, the year of it and the day of that year, then month and day at once.
    const uint32_t n1 = 4 * static_cast<uint32_t>(z) + 3;
    const uint32_t century = n1 / 146097;
    const uint32_t n2 = (n1 % 146097) | 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const uint32_t yearOfCentury = static_cast<uint32_t>(p2 >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 2939745 / 4;
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const bool janOrFeb = dayOfYear >= 306;
    year = static_cast<int>(100 * century + yearOfCentury + janOrFeb);
    month = static_cast<int>(janOrFeb ? (n3 >> 16) - 12 : n3 >> 16);
    day = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
    return;
  }
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// A TDateTime as a point on a linear millisecond scale. The integer part is the
// day and the magnitude of the fraction the time of day, also before 1899-12-30
// (-1.25 is 1899-12-29 06:00), so the scale is day * 86,400,000 + time of day.
int64_t ToMSecs(TDateTime value) {
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -kMaxDayMagnitude, kMaxDayMagnitude);
  const double day = std::trunc(value);
  const double frac = std::fabs(value - day);
  return static_cast<int64_t>(day) * kMSecsPerDay + std::llround(frac * kMSecsPerDay);
}

TDateTime FromMSecs(int64_t msecs) {
  const int64_t day = FloorDiv(msecs, kMSecsPerDay);
  const double time = static_cast<double>(msecs - day * kMSecsPerDay) / kMSecsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

}  // namespace

namespace detail {

TParts Split(TDateTime value) {
  const int64_t ms = ToMSecs(value);
  const int64_t day = FloorDiv(ms, kMSecsPerDay);
  int64_t t = ms - day * kMSecsPerDay;
  TParts p{};
  CivilFromDays(day - kUnixEpochDay, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(t / 3600000);
  t %= 3600000;
  p.Minute = static_cast<int>(t / 60000);
  t %= 60000;
  p.Second = static_cast<int>(t / 1000);
  p.MSec = static_cast<int>(t % 1000);
  // 1899-12-30 (day 0) was a Saturday.
  p.DayOfWeek = static_cast<int>(FloorDiv(day - 1, 7) * -7 + (day - 1)) + 1;
  return p;
}

// Date part plus time of day by the negative-date rule.
TDateTime Combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

}  // namespace detail

// --- Encoding and decoding ----------------------------------------------------------

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  result = static_cast<double>(ms) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result))
    throw EConvertError(Format(u"Invalid date: %d-%.2d-%.2d", {year, month, day}));
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, msec, result))
    throw EConvertError(Format(u"Invalid time: %.2d:%.2d:%.2d.%.3d", {hour, minute, second, msec}));
  return result;
}

void DecodeDays(int64_t days, int& year, int& month, int& day) {
  CivilFromDays(days - kUnixEpochDay, year, month, day);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const TParts p = Split(value);
  year = p.Year;
  month = p.Month;
  day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  const TParts p = Split(value);
  hour = p.Hour;
  minute = p.Minute;
  second = p.Second;
  msec = p.MSec;
}

int DayOfWeek(TDateTime value) { return Split(value).DayOfWeek; }

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm tm{};
  localtime_r(&secs, &tm);
  TDateTime date = 0, time = 0;
  TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
  // A leap second (tm_sec 60) is shown as the last second of the minute.
  TryEncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59),
                static_cast<int>(ms - FloorDiv(ms, 1000) * 1000), time);
  return Combine(date, time);
}

TDateTime Date() { return std::trunc(Now()); }

// --- Arithmetic ---------------------------------------------------------------------

int64_t DateTimeToMSecs(TDateTime value) { return ToMSecs(value); }

TDateTime MSecsToDateTime(int64_t msecs) { return FromMSecs(msecs); }

void DecodeMSecs(int64_t msecs, int& year, int& month, int& day, int& hour, int& minute,
                 int& second) {
  const int64_t d = FloorDiv(msecs, kMSecsPerDay);
  const int64_t t = msecs - d * kMSecsPerDay;
  CivilFromDays(d - kUnixEpochDay, year, month, day);
  hour = static_cast<int>(t / 3600000);
  minute = static_cast<int>(t / 60000 % 60);
  second = static_cast<int>(t / 1000 % 60);
}

int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
  const int64_t d = ToMSecs(a) - ToMSecs(b);
  return d < 0 ? -d : d;
}

int64_t DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / kMSecsPerDay; }

int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }

TDateTime IncMilliSecond(TDateTime value, int64_t msecs) {
  // Keep the sum inside the clamped range so it cannot overflow.
  constexpr int64_t kLimit = static_cast<int64_t>(kMaxDayMagnitude) * kMSecsPerDay * 2;
  msecs = std::clamp<int64_t>(msecs, -kLimit, kLimit);
  return FromMSecs(ToMSecs(value) + msecs);
}

TDateTime IncSecond(TDateTime value, int64_t seconds) {
  constexpr int64_t kLimit = static_cast<int64_t>(kMaxDayMagnitude) * 86400 * 2;
  return IncMilliSecond(value, std::clamp<int64_t>(seconds, -kLimit, kLimit) * 1000);
}

TDateTime IncHour(TDateTime value, int64_t hours) {
  constexpr int64_t kLimit = static_cast<int64_t>(kMaxDayMagnitude) * 24 * 2;
  return IncMilliSecond(value, std::clamp<int64_t>(hours, -kLimit, kLimit) * 3600000);
}

TDateTime IncDay(TDateTime value, int64_t days) {
  constexpr int64_t kLimit = static_cast<int64_t>(kMaxDayMagnitude) * 2;
  return IncMilliSecond(value, std::clamp<int64_t>(days, -kLimit, kLimit) * kMSecsPerDay);
}

}  // namespace rtl
