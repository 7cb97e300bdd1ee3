/*
 * Tests the rtl date and time routines, where a TDateTime counts days from 1899-12-30 and its
 * fraction is the time of day, with the time's magnitude added away from zero for earlier days.
 * Encoding and decoding are checked against each other over the whole 1 to 9999 calendar, followed
 * by millisecond arithmetic, the FormatDateTime letters and settings, the Try and Def readers, and
 * settings built from locales and strftime layouts. At, Show, DashSettings and ScopedEnv are
 * shared helpers, and most tests run tables of cases under SCOPED_TRACE.
 */
#include "rtl/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rtl/SysUtils.h"

using namespace rtl;

namespace {

// Before the epoch day the date is negative, so the time is subtracted and its magnitude still
// adds: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  const TDateTime date = EncodeDate(y, mo, d);
  const TDateTime time = EncodeTime(h, mi, s, ms);
  return date < 0 ? date - time : date + time;
}

std::string Show(TDateTime v) {
  return StringToUtf8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", v, TFormatSettings::Invariant()));
}

// The settings the predefined tags read with: year-month-day with '-', times with ':'.
TFormatSettings DashSettings() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DateSeparator = u'-';
  fs.TimeSeparator = u':';
  return fs;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // Saves the old value if there is one, then overwrites; only the name pointer is kept, so the
  // name must outlive the object, as the string literals used here do.
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    setenv(name, value, 1);
  }
  // Puts the saved value back, or removes the variable when it was unset before.
  ~ScopedEnv() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace

// --- Encoding and decoding --------------------------------------------------------

TEST(DateTime, EncodesDaysSinceTheEpochDay) {
  // Day 0 is 1899-12-30 and 1900-01-01 is day 2; the calendar's ends are 0001-01-01 at -693593 and
  // 9999-12-31 at 2958465.
  struct Case {
    int y, m, d;
    double days;
  } cases[] = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1899, 12, 29, -1},
      {2017, 1, 31, 42766}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days);
    int y, m, d;
    DecodeDate(c.days, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTime, DecodeDaysAgreesWithDecodeDate) {
  // Whole day numbers from year 1 to 9999, in steps that land on every day of the month
  // and every kind of year over the sweep, and the days around 1900-02-28 and 2000-02-29.
  std::vector<int64_t> days = {59, 60, 61, 36584, 36585, 36586, 0, -1, 2958465, -693593};
  for (int64_t n = -693593; n <= 2958465; n += 397) days.push_back(n);
  for (const int64_t n : days) {
    int y1, m1, d1, y2, m2, d2;
    DecodeDays(n, y1, m1, d1);
    DecodeDate(static_cast<double>(n), y2, m2, d2);
    ASSERT_EQ(std::make_tuple(y1, m1, d1), std::make_tuple(y2, m2, d2)) << "day " << n;
  }
  int y, m, d;
  // In the first test's table, 36585 is 2000-02-29, a leap day in a century year.
  DecodeDays(36585, y, m, d);
  EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(2000, 2, 29));
}

TEST(DateTime, EveryDayOfTheCalendarDecodesToTheDateThatEncodesIt) {
  // Decoding and encoding are worked out apart: every day from 0001-01-01 to 9999-12-31
  // (and a few past either end) must decode to a valid date that encodes back to it, one
  // day after the date of the day before.
  int py = 0, pm = 0, pd = 0;
  // The three days past each end are decoded only for the continuity check below, so their dates
  // need not be valid.
  for (int64_t n = kFirstDay - 3; n <= kLastDay + 3; ++n) {
    int y, m, d;
    DecodeDays(n, y, m, d);
    if (n >= kFirstDay && n <= kLastDay) {
      ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m)) << "day " << n;
      TDateTime back = 0;
      ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << "day " << n;
      // back holds a whole day number, so truncating it to int64 must give n exactly.
      ASSERT_EQ(static_cast<int64_t>(back), n) << y << "-" << m << "-" << d;
    }
    if (n > kFirstDay - 3) {
      const bool nextDay = y == py && m == pm && d == pd + 1;
      const bool nextMonth = y == py && m == pm + 1 && d == 1;
      // A year may only turn after December 31; any gap, repeated day or skipped month fails.
      const bool nextYear = y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31;
      ASSERT_TRUE(nextDay || nextMonth || nextYear)
          << "day " << n << ": " << y << "-" << m << "-" << d;
    }
    py = y;
    pm = m;
    pd = d;
  }
}

TEST(DateTime, DecodeMSecsAgreesWithTheDateAndTimeOfTheValue) {
  // Moments on the millisecond scale across the calendar, also before 1899-12-30 where the
  // scale's time of day runs the other way round in the value.
  std::vector<int64_t> moments = {0, 1, -1, 86399999, -86400000, -86399999};
  // Each step of 3653 days plus 37012345 ms (10:16:52.345) shifts the time of day as well as the
  // date, and the bound stops before the day after kLastDay.
  for (int64_t ms = kFirstDay * kMSecsPerDay; ms < (kLastDay + 1) * kMSecsPerDay;
       ms += 86400000LL * 3653 + 37012345)
    moments.push_back(ms);
  for (const int64_t ms : moments) {
    int y, m, d, h, n, s, y2, m2, d2, h2, n2, s2, z2;
    // DecodeMSecs works from the millisecond count directly, while the other path converts to
    // TDateTime and decodes that; both must give the same fields.
    DecodeMSecs(ms, y, m, d, h, n, s);
    const TDateTime value = MSecsToDateTime(ms);
    DecodeDate(value, y2, m2, d2);
    DecodeTime(value, h2, n2, s2, z2);
    ASSERT_EQ(std::make_tuple(y, m, d, h, n, s), std::make_tuple(y2, m2, d2, h2, n2, s2))
        << "ms " << ms;
  }
}

TEST(DateTime, RejectsInvalidDatesAndTimes) {
  TDateTime v = 123;
  EXPECT_FALSE(TryEncodeDate(2017, 2, 29, v));
  // 1900 is divisible by 100 but not by 400, so it has no February 29.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2017, 4, 31, v));
  EXPECT_FALSE(TryEncodeDate(2017, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(2017, 1, 0, v));
  // Years 0 and 10000 lie outside the 1 to 9999 range.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, v));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
  EXPECT_EQ(v, 123) << "a failed encode leaves the result alone";
  EXPECT_TRUE(TryEncodeDate(2016, 2, 29, v));
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, v));

  try {
    EncodeDate(2017, 2, 30);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message shows the rejected parts zero-padded as year-month-day.
    EXPECT_EQ(e.Message(), u"Invalid date: 2017-02-30");
  }
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

TEST(DateTime, DecodesTimeAndNegativeDates) {
  // Before 1899-12-30 the integer part is the day and the fraction's magnitude the time.
  const TDateTime v = At(1899, 12, 29, 6);
  EXPECT_EQ(v, -1.25);
  EXPECT_EQ(Show(v), "1899-12-29 06:00:00.000");
  // -0.25 has integer part 0, the epoch day, and a time of a quarter day, 6 hours.
  EXPECT_EQ(Show(-0.25), "1899-12-30 06:00:00.000");
  EXPECT_EQ(Show(At(2017, 1, 31, 13, 5, 9, 7)), "2017-01-31 13:05:09.007");

  // A fraction a hair below midnight rounds to the next day, not to 24:00.
  const TDateTime almost = EncodeDate(2017, 1, 31) + (86400000.0 - 0.4) / 86400000.0;
  // 0.4 ms below midnight rounds to the whole millisecond 86400000, which carries into the next
  // day.
  EXPECT_EQ(Show(almost), "2017-02-01 00:00:00.000");
  int h, n, s, ms;
  DecodeTime(At(2017, 1, 31, 23, 59, 59, 999), h, n, s, ms);
  // Packs the four fields into one number so a single comparison checks them all: 23, 59, 59 and
  // 999 give 235959999.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
}

TEST(DateTime, DayOfWeekCountsFromSunday) {
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30, a Saturday
  // Only the day part counts: -1.25 lies on day -1, the Friday before day 0.
  EXPECT_EQ(DayOfWeek(At(1899, 12, 29, 6)), 6);      // Friday
  EXPECT_EQ(DayOfWeek(At(2017, 1, 29)), 1);          // Sunday
  EXPECT_EQ(DayOfWeek(At(2017, 1, 31, 23, 59)), 3);  // Tuesday
  EXPECT_EQ(DayOfWeek(At(1, 1, 1)), 2);              // Monday
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2016));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2017));
  EXPECT_EQ(DaysInMonth(2016, 2), 29);
  EXPECT_EQ(DaysInMonth(2017, 2), 28);
  EXPECT_EQ(DaysInMonth(2017, 12), 31);
  EXPECT_EQ(DaysInMonth(2017, 13), 0);
}

TEST(DateTime, NowIsTheLocalClock) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0; seconds are capped at 59 because tm_sec can be 60
  // on a leap second, which EncodeTime rejects.
  const TDateTime expected = At(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                std::min(tm.tm_sec, 59));
  // Loose enough for a slow machine; a time-zone or epoch mistake is hours or days off.
  EXPECT_LE(SecondsBetween(Now(), expected), 60) << Show(Now()) << " vs " << Show(expected);
  EXPECT_EQ(Date(), std::trunc(Now()));
}

// --- Arithmetic ---------------------------------------------------------------------

TEST(DateTime, BetweenCountsWholeUnitsOfTheMillisecondDifference) {
  // Each case gives whole days, whole seconds and milliseconds between a and b; partial units are
  // dropped, so the one-ms-short case has 0 days and 86399 seconds.
  struct Case {
    const char* name;
    TDateTime a, b;
    int64_t days, seconds, msecs;
  } cases[] = {
      {"30 days", At(2017, 1, 1), At(2017, 1, 31), 30, 2592000, 2592000000},
      {"one ms short of a day", At(2017, 1, 1, 12), At(2017, 1, 2, 11, 59, 59, 999), 0, 86399,
       86399999},
      {"one second, no float drift", 0, EncodeTime(0, 0, 1, 0), 0, 1, 1000},
      {"across the negative-date boundary", At(1899, 12, 29, 18), At(1899, 12, 30, 6), 0, 43200,
       43200000},
      {"118 years", At(1900, 1, 1), At(2017, 12, 31, 23, 59, 59), 43098, 3723753599, 3723753599000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DaysBetween(c.a, c.b), c.days);
    // Swapping the arguments gives the same count, so the results are magnitudes.
    EXPECT_EQ(DaysBetween(c.b, c.a), c.days);
    EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds);
    EXPECT_EQ(SecondsBetween(c.b, c.a), c.seconds);
    EXPECT_EQ(MilliSecondsBetween(c.a, c.b), c.msecs);
  }
}

TEST(DateTime, IncrementsAreExactMilliseconds) {
  EXPECT_EQ(Show(IncMilliSecond(At(2017, 1, 31, 23, 59, 59, 999), 1)), "2017-02-01 00:00:00.000");
  EXPECT_EQ(Show(IncMilliSecond(At(2017, 1, 1), -1)), "2016-12-31 23:59:59.999");
  EXPECT_EQ(Show(IncSecond(At(2017, 1, 1, 22), 20 * 3600)), "2017-01-02 18:00:00.000");
  // From -1.75 (1899-12-29 18:00), twelve hours reach 0.25 and cross the point where the
  // fraction's sign flips.
  EXPECT_EQ(Show(IncHour(At(1899, 12, 29, 18), 12)), "1899-12-30 06:00:00.000");
  EXPECT_EQ(Show(IncHour(At(1899, 12, 30, 6), -12)), "1899-12-29 18:00:00.000");
  EXPECT_EQ(Show(IncDay(At(2016, 2, 28, 7, 30), 1)), "2016-02-29 07:30:00.000");
  EXPECT_EQ(Show(IncDay(At(1900, 1, 1, 12), -3)), "1899-12-29 12:00:00.000");
  // 3,723,753,599 seconds do not fit 32 bits.
  EXPECT_EQ(Show(IncSecond(At(1900, 1, 1), 3723753599)), "2017-12-31 23:59:59.000");
  // Many small steps add up without drift.
  TDateTime v = At(2017, 1, 1);
  for (int i = 0; i < 86400; ++i) v = IncSecond(v, 1);
  EXPECT_EQ(Show(v), "2017-01-02 00:00:00.000");
}

// --- Formatting ---------------------------------------------------------------------

TEST(DateTime, FormatLanguage) {
  const TDateTime afternoon = At(2017, 1, 31, 13, 5, 9, 7);  // a Tuesday
  const TDateTime midnight = At(2005, 3, 4);                 // a Friday
  const TDateTime noon = At(2005, 3, 4, 12, 0, 30);
  // Letters are case-insensitive; m or mm right after an hour means minutes and elsewhere the
  // month; an am/pm marker switches hours to the 12-hour clock, while a lone a is literal; quoted
  // text is copied, and an unclosed quote runs to the end.
  struct Case {
    const char16_t* format;
    TDateTime value;
    const char16_t* expected;
  } cases[] = {
      {u"yyyy-mm-dd hh:nn:ss", afternoon, u"2017-01-31 13:05:09"},
      {u"YYYY-MM-DD HH:NN:SS", afternoon, u"2017-01-31 13:05:09"},
      {u"d/m/yy", midnight, u"4/3/05"},
      {u"y yyy", midnight, u"05 2005"},
      {u"ddd dddd mmm mmmm", afternoon, u"Tue Tuesday Jan January"},
      {u"h:m", afternoon, u"13:5"},
      {u"hh:mm", afternoon, u"13:05"},
      {u"hh'h'mm", afternoon, u"13h05"},
      {u"mm hh", afternoon, u"01 13"},
      {u"h:mm am/pm", afternoon, u"1:05 pm"},
      {u"h:mm AM/PM", afternoon, u"1:05 PM"},
      {u"hh a/p", afternoon, u"01 p"},
      {u"hh A/P", midnight, u"12 A"},
      {u"h ampm", noon, u"12 PM"},
      {u"h ampm", midnight, u"12 AM"},
      {u"hh:nn a", afternoon, u"13:05 a"},
      {u"hh 'am/pm'", afternoon, u"13 am/pm"},
      {u"s.z s.zz s.zzz", afternoon, u"9.7 9.07 9.007"},
      {u"'yyyy' \"hh\" yyyy", afternoon, u"yyyy hh 2017"},
      {u"'open quote", afternoon, u"open quote"},
      {u"ddddd", afternoon, u"2017/01/31"},
      {u"dddddd", afternoon, u"Tuesday, January 31, 2017"},
      {u"t", afternoon, u"13:05"},
      {u"tt", afternoon, u"13:05:09"},
      {u"c", afternoon, u"2017/01/31 13:05:09"},
      {u"c", midnight, u"2005/03/04"},
      {u"", afternoon, u"2017/01/31 13:05:09"},
      {u"yyyy-mm-dd hh:nn", At(1899, 12, 29, 6), u"1899-12-29 06:00"},
      {u"x=yyyy#", afternoon, u"x=2017#"},
  };
  // With invariant settings, ddddd and dddddd give the short and long date and t and tt the short
  // and long time; c gives both but leaves out a midnight time, and an empty format acts as c.
  const TFormatSettings fs = TFormatSettings::Invariant();
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.format));
    EXPECT_EQ(FormatDateTime(c.format, c.value, fs), c.expected);
  }
}

TEST(DateTime, FormatUsesTheSettings) {
  // In a format, '/' and ':' print the settings' separators; the name tables start at index 0 with
  // January and Sunday; c joins ShortDateFormat and LongTimeFormat.
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u'h';
  fs.TimeAMString = u"vorm.";
  fs.TimePMString = u"nachm.";
  fs.ShortDateFormat = u"dd/mm/yyyy";
  fs.LongTimeFormat = u"hh:nn:ss";
  fs.LongMonthNames[0] = u"Januar";
  fs.ShortDayNames[2] = u"Di";
  const TDateTime v = At(2017, 1, 31, 13, 5, 9);
  EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn", v, fs), u"2017.01.31 13h05");
  EXPECT_EQ(FormatDateTime(u"ddd mmmm h ampm", v, fs), u"Di Januar 1 nachm.");
  EXPECT_EQ(FormatDateTime(u"c", v, fs), u"31.01.2017 13h05h09");
  // Names reach the output whole, even when they hold format letters.
  fs.LongMonthNames[0] = u"mm'dd";
  EXPECT_EQ(FormatDateTime(u"mmmm", v, fs), u"mm'dd");
}

TEST(DateTime, NestedFormatsEndEvenWhenTheyReferToThemselves) {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.ShortDateFormat = u"ddddd yyyy";
  // ShortDateFormat contains ddddd itself; expansion nests two levels before the innermost ddddd
  // yields nothing, so each level adds " 2017".
  const String out = FormatDateTime(u"ddddd", At(2017, 1, 31), fs);
  EXPECT_EQ(out, u" 2017 2017");
}

// --- Reading ------------------------------------------------------------------------

TEST(DateTime, ReadsDates) {
  // A date is year, month and day joined by the settings' separator, with surrounding spaces
  // allowed and one-digit months and days accepted; two-digit years land in the 1900s or 2000s (17
  // gives 2017, 99 gives 1999), while a fifth year digit, a sign or trailing text fails.
  struct Case {
    const char16_t* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {u"2017-01-31", true, 2017, 1, 31},
      {u"2017-2-3", true, 2017, 2, 3},
      {u"  2017-01-31 ", true, 2017, 1, 31},
      {u"2016-02-29", true, 2016, 2, 29},
      {u"17-01-31", true, 2017, 1, 31},
      {u"99-12-31", true, 1999, 12, 31},
      {u"0017-01-31", true, 17, 1, 31},
      {u"2017-02-30", false, 0, 0, 0},
      {u"2017-13-01", false, 0, 0, 0},
      {u"0000-01-01", false, 0, 0, 0},
      {u"2017/01/31", false, 0, 0, 0},
      {u"2017-01", false, 0, 0, 0},
      {u"2017-01-31x", false, 0, 0, 0},
      {u"2017-01-31 08:00", false, 0, 0, 0},
      {u"20170-01-31", false, 0, 0, 0},
      {u"-2017-01-31", false, 0, 0, 0},
      {u"junk", false, 0, 0, 0},
      {u"", false, 0, 0, 0},
  };
  const TFormatSettings fs = DashSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    // -7 marks an untouched result, so every failed read must leave it in place.
    TDateTime v = -7;
    ASSERT_EQ(TryStrToDate(c.text, v, fs), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d));
      // On success the Def form returns the same value; on failure it returns its default.
      EXPECT_EQ(StrToDateDef(c.text, -7, fs), v);
    } else {
      EXPECT_EQ(v, -7);
      EXPECT_EQ(StrToDateDef(c.text, -7, fs), -7);
    }
  }
  // Only the configured separator is accepted, so with '.' the dash form fails.
  TFormatSettings dots = fs;
  dots.DateSeparator = u'.';
  TDateTime v;
  EXPECT_TRUE(TryStrToDate(u"2017.01.31", v, dots));
  EXPECT_FALSE(TryStrToDate(u"2017-01-31", v, dots));
}

// Hours and minutes are required; seconds and a fraction of 1 to 3 digits are optional, and the
// fraction is part of a second (.5 is 500 ms, .05 is 50). An am or pm marker, in either case and
// with or without a space, maps 12 am to 0 and rejects hours over 12.
TEST(DateTime, ReadsTimes) {
  struct Case {
    const char16_t* text;
    bool ok;
    int h, n, s, ms;
  } cases[] = {
      {u"08:30", true, 8, 30, 0, 0},
      {u"08:30:15", true, 8, 30, 15, 0},
      {u"8:5:3", true, 8, 5, 3, 0},
      {u"23:59:59.999", true, 23, 59, 59, 999},
      {u"00:00:01.5", true, 0, 0, 1, 500},
      {u"00:00:01.05", true, 0, 0, 1, 50},
      {u"1:05 pm", true, 13, 5, 0, 0},
      {u"1:05PM", true, 13, 5, 0, 0},
      {u"12:00 am", true, 0, 0, 0, 0},
      {u"12:30:00 PM", true, 12, 30, 0, 0},
      {u"11:59 am", true, 11, 59, 0, 0},
      {u"13:00 pm", false, 0, 0, 0, 0},
      {u"1:05 xm", false, 0, 0, 0, 0},
      {u"24:00", false, 0, 0, 0, 0},
      {u"12:60", false, 0, 0, 0, 0},
      {u"12:00:60", false, 0, 0, 0, 0},
      {u"12:00:00.1234", false, 0, 0, 0, 0},
      // A bare number is no time: range ends such as 3600 are seconds to the caller.
      {u"8", false, 0, 0, 0, 0},
      {u"3600", false, 0, 0, 0, 0},
      {u"08:", false, 0, 0, 0, 0},
      {u"08-30", false, 0, 0, 0, 0},
      {u"", false, 0, 0, 0, 0},
  };
  const TFormatSettings fs = DashSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    TDateTime v = -7;
    ASSERT_EQ(TryStrToTime(c.text, v, fs), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, EncodeTime(c.h, c.n, c.s, c.ms));
    } else {
      EXPECT_EQ(v, -7);
      EXPECT_EQ(StrToTimeDef(c.text, 0.5, fs), 0.5);
    }
  }
  // The marker words come from TimeAMString and TimePMString, so markers in other languages are
  // read too.
  TFormatSettings own = fs;
  own.TimeAMString = u"vorm.";
  own.TimePMString = u"nachm.";
  TDateTime v;
  ASSERT_TRUE(TryStrToTime(u"3:00 nachm.", v, own));
  EXPECT_EQ(v, EncodeTime(15, 0, 0, 0));
}

// A date and a time may be joined by any run of spaces or tabs, but not by T; a time alone falls
// on day 0, 1899-12-30, and a date alone falls at midnight.
TEST(DateTime, ReadsDateTimes) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char* shown;
  } cases[] = {
      {u"2017-01-31 13:05:09", true, "2017-01-31 13:05:09.000"},
      {u"2017-01-31   08:00", true, "2017-01-31 08:00:00.000"},
      {u"2017-01-31\t08:00 pm", true, "2017-01-31 20:00:00.000"},
      {u"2017-01-31", true, "2017-01-31 00:00:00.000"},
      {u"13:05", true, "1899-12-30 13:05:00.000"},
      {u"1899-12-29 06:00", true, "1899-12-29 06:00:00.000"},
      {u"2017-02-30 08:00", false, nullptr},
      {u"2017-01-31 25:00", false, nullptr},
      {u"2017-01-31 08:00 junk", false, nullptr},
      {u"2017-01-31T08:00", false, nullptr},
      {u"junk", false, nullptr},
  };
  const TFormatSettings fs = DashSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.text));
    TDateTime v = -7;
    ASSERT_EQ(TryStrToDateTime(c.text, v, fs), c.ok);
    if (c.ok) {
      EXPECT_EQ(Show(v), c.shown);
      EXPECT_EQ(StrToDateTimeDef(c.text, -7, fs), v);
    } else {
      EXPECT_EQ(StrToDateTimeDef(c.text, -7, fs), -7);
    }
  }
  TDateTime v;
  ASSERT_TRUE(TryStrToDateTime(u"1899-12-29 06:00", v, fs));
  EXPECT_EQ(v, -1.25);
}

// --- Settings ---------------------------------------------------------------------

TEST(DateTime, PlainCLocaleGivesEnglishSettings) {
  const TFormatSettings invariant = TFormatSettings::Invariant();
  // Locales that supply no names, an unknown one among them, must all yield the invariant English
  // names with AM, PM and ':'.
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    SCOPED_TRACE(name);
    // LC_ALL takes precedence over the other LC_ variables and LANG.
    ScopedEnv all("LC_ALL", name);
    const TFormatSettings fs = TFormatSettings::Create();
    EXPECT_EQ(fs.LongMonthNames, invariant.LongMonthNames);
    EXPECT_EQ(fs.ShortDayNames, invariant.ShortDayNames);
    EXPECT_EQ(fs.TimeAMString, u"AM");
    EXPECT_EQ(fs.TimePMString, u"PM");
    EXPECT_EQ(fs.TimeSeparator, u':');
    EXPECT_EQ(FormatDateTime(u"dddd mmmm", At(2017, 1, 31), fs), u"Tuesday January");
  }
  EXPECT_EQ(&DefaultFormatSettings(), &DefaultFormatSettings());
}

TEST(DateTime, LocaleLayoutsBecomeFormats) {
  struct Case {
    const char* layout;
    char16_t placeholder;
    const char16_t* format;
    char16_t separator;
  } cases[] = {
      {"%d.%m.%Y", u'/', u"dd/mm/yyyy", u'.'}, {"%m/%d/%Y", u'/', u"mm/dd/yyyy", u'/'},
      {"%Y-%m-%d", u'/', u"yyyy/mm/dd", u'-'}, {"%d/%m/%y", u'/', u"dd/mm/yy", u'/'},
      {"%F", u'/', u"yyyy/mm/dd", u'-'},       {"%e %B %Y", u'/', u"d mmmm yyyy", 0},
      {"%H:%M:%S", u':', u"hh:nn:ss", u':'},   {"%T", u':', u"hh:nn:ss", u':'},
      {"%r", u':', u"hh:nn:ss ampm", u':'},    {"%I:%M:%S %p", u':', u"hh:nn:ss ampm", u':'},
      {"%Hh%M", u':', u"hh'h'nn", 0},          {"%d de %B", u'/', u"dd 'd''e' mmmm", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    char16_t separator = u'?';
    EXPECT_EQ(detail::FromStrftime(c.layout, c.placeholder, separator), c.format);
    EXPECT_EQ(separator, c.separator);
  }
  char16_t sep = 0;
  EXPECT_EQ(FormatDateTime(detail::FromStrftime("%Hh%M", u':', sep), At(2017, 1, 31, 13, 5),
                           TFormatSettings::Invariant()),
            u"13h05");
  // A layout in the locale's own script keeps its characters.
  char16_t separator = 0;
  // The separator found in this layout must be nonzero, and formatting with it as DateSeparator
  // must reproduce the layout's bytes around the numbers.
  const String ja =
      detail::FromStrftime("%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", u'/', separator);
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DateSeparator = separator;
  EXPECT_NE(separator, 0);
  EXPECT_EQ(StringToUtf8(FormatDateTime(ja, At(2017, 1, 31), fs)),
            "2017\xE5\xB9\xB4"
            "01\xE6\x9C\x88"
            "31\xE6\x97\xA5");
}
