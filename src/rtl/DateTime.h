// Dates and times as the engine counts them: TDateTime is a double of days since
// 1899-12-30 00:00, the time of day being the fraction. Also the format settings,
// FormatDateTime with its format language, the date and time readers, and the date
// arithmetic the predefined tags use.
//
// The calendar (encoding and decoding, the current time, the millisecond arithmetic) is
// built in DateTime.cpp; the format settings and the locale they come from, the format
// language and the readers in DateFormat.cpp.
//
//   TFormatSettings fs = TFormatSettings::Create();   // the user's locale
//   FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now(), fs);
#pragma once

#include <array>
#include <cstdint>

#include "rtl/Strings.h"

namespace rtl {

using TDateTime = double;

// --- Encoding and decoding -------------------------------------------------------
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError when invalid
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// The date of whole day number `days` (0 is 1899-12-30), as DecodeDate gives it for that
// value, without the conversions a fractional value needs. |days| up to 4,000,000.
void DecodeDays(int64_t days, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

namespace detail {
// The calendar parts of a value, after rounding to whole milliseconds.
struct TParts {
  int Year, Month, Day, Hour, Minute, Second, MSec, DayOfWeek;
};
TParts Split(TDateTime value);
// Date part plus time of day by the negative-date rule.
TDateTime Combine(TDateTime date, TDateTime time);
}  // namespace detail

// The current local date and time, with milliseconds.
TDateTime Now();
TDateTime Date();

// The linear millisecond scale of TDateTime: day * 86,400,000 + the time of day (also
// before 1899-12-30, where the fraction's magnitude is the time), and back.
int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(int64_t msecs);
// The calendar parts of a point on that scale.
void DecodeMSecs(int64_t msecs, int& year, int& month, int& day, int& hour, int& minute,
                 int& second);
// The days of the calendar the program writes: 0001-01-01 .. 9999-12-31.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;
constexpr int64_t kMSecsPerDay = 86400000;

// --- Arithmetic (milliseconds are exact, as whole-millisecond counts) ---------------
// The absolute difference in milliseconds, divided by 86,400,000 / 1000, truncated.
int64_t DaysBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
TDateTime IncDay(TDateTime value, int64_t days);
TDateTime IncHour(TDateTime value, int64_t hours);
TDateTime IncSecond(TDateTime value, int64_t seconds);
TDateTime IncMilliSecond(TDateTime value, int64_t msecs);

// --- Format settings and locale --------------------------------------------------
struct TFormatSettings {
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  String ShortDateFormat = u"yyyy/mm/dd";
  String LongDateFormat = u"dddd, mmmm d, yyyy";
  String ShortTimeFormat = u"hh:nn";
  String LongTimeFormat = u"hh:nn:ss";
  String TimeAMString = u"AM";
  String TimePMString = u"PM";
  // English until a locale fills them in, so a default-constructed record formats
  // month and day names too.
  std::array<String, 12> ShortMonthNames = {
      u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
      u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};  // [0] = January
  std::array<String, 12> LongMonthNames = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};
  std::array<String, 7> ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed",
                                         u"Thu", u"Fri", u"Sat"};  // [0] = Sunday
  std::array<String, 7> LongDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                        u"Thursday", u"Friday", u"Saturday"};
  // Two-digit years are placed within this many years after (now - 100 + window);
  // 50 means a two-digit year lands within 50 years of the current year.
  int TwoDigitYearCenturyWindow = 50;

  // Settings of the current user's locale (LC_ALL, LC_TIME / LC_NUMERIC, LANG of the
  // environment): month and day names, AM/PM texts (English when the locale has none),
  // the short date and long time formats with their separators, the decimal and
  // thousand separators. A C or POSIX locale, or one not installed, gives Invariant().
  static TFormatSettings Create();
  // English names, year-month-day formats; independent of the environment.
  static TFormatSettings Invariant();
};

// The process-wide default settings (the user's locale, read once; safe from any thread).
const TFormatSettings& DefaultFormatSettings();

namespace detail {
// A C library date or time layout ("%d.%m.%Y", "%r") in our format language. The first
// separator met goes to `separator` and is written as `placeholder` (`/` or `:`), so
// the settings' separator applies. Used by TFormatSettings::Create.
String FromStrftime(std::string_view layout, char16_t placeholder, char16_t& separator);
}  // namespace detail

// --- Formatting ------------------------------------------------------------------
// Format language: c, d, dd, ddd, dddd, ddddd, dddddd, m, mm, mmm, mmmm (m right after
// h or hh means minutes), yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p,
// ampm, `/` and `:` as the settings' separators, '...' and "..." literals; any other
// character is copied. Codes are case-insensitive. h and hh show the 12-hour clock when
// the next unquoted `a` after them starts am/pm, a/p or ampm; am/pm and a/p are written in
// the case the format uses. c leaves out the time at midnight; an empty format means c.
String FormatDateTime(StringView format, TDateTime value, const TFormatSettings& settings);
String FormatDateTime(StringView format, TDateTime value);  // default settings

// --- Reading ---------------------------------------------------------------------
// Dates: year, month and day in that order, separated by the settings' date separator
// (two-digit years by TwoDigitYearCenturyWindow). Times: h:n[:s[.z]] with the settings'
// time separator, optionally followed by am/pm (or the settings' AM/PM texts); a bare
// number is no time; .5 is half a second. Date-times: a date, blanks and a time; or a
// date alone; or a time alone (on 1899-12-30). Blanks around the text are ignored.
bool TryStrToDate(StringView s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(StringView s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(StringView s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateDef(StringView s, TDateTime def, const TFormatSettings& settings);
TDateTime StrToTimeDef(StringView s, TDateTime def, const TFormatSettings& settings);
TDateTime StrToDateTimeDef(StringView s, TDateTime def, const TFormatSettings& settings);

}  // namespace rtl
