#include "profile/ValueReading.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

constexpr Int128 kInt128Max = static_cast<Int128>((static_cast<unsigned __int128>(1) << 127) - 1);
constexpr int kMaxDigits = 38;  // every 38-digit number fits in 128 bits
// Zeros after the point are not counted as digits, so the scale has a bound of its own: far
// beyond any real value, and low enough that sums of scales and exponents stay in an int.
constexpr int kMaxScale = std::numeric_limits<int>::max() / 4;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of dd at p (two digits), or -1.
inline int Two(const char* p) {
  if (!IsDigit(p[0]) || !IsDigit(p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, unsigned m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// yyyy-mm-dd at p (10 bytes) as days since 0001-01-01; false when it is no calendar date.
bool ReadDate(const char* p, int64_t& ADays) {
  const int hi = Two(p), lo = Two(p + 2), m = Two(p + 5), d = Two(p + 8);
  if (hi < 0 || lo < 0 || p[4] != '-' || m < 1 || m > 12 || p[7] != '-' || d < 1) return false;
  const int64_t y = hi * 100 + lo;
  if (y < 1 || d > DaysInMonth(y, static_cast<unsigned>(m))) return false;
  ADays = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  return true;
}

// hh:nn:ss at p (8 bytes) as seconds since midnight.
bool ReadTime(const char* p, int64_t& ASeconds) {
  const int h = Two(p), n = Two(p + 3), s = Two(p + 6);
  if (h < 0 || h > 23 || p[2] != ':' || n < 0 || n > 59 || p[5] != ':' || s < 0 || s > 59)
    return false;
  ASeconds = h * 3600 + n * 60 + s;
  return true;
}

bool ReadNumber(std::string_view t, TReadValue& v) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  // Digits gather in 64 bits while they fit (nearly every value), then in 128.
  uint64_t small = 0;
  Int128 units = 0;
  bool wide = false;
  int digits = 0, scale = 0;
  const auto take = [&](char c) {
    const unsigned d = static_cast<unsigned>(c - '0');
    if ((small != 0 || wide || d != 0) && ++digits > kMaxDigits) return false;
    if (!wide) {
      if (small < 100000000000000000ull) {
        small = small * 10 + d;
        return true;
      }
      units = small;
      wide = true;
    }
    units = units * 10 + d;
    return true;
  };
  const size_t intStart = i;
  for (; i < t.size() && IsDigit(t[i]); ++i)
    if (!take(t[i])) return false;
  if (i == intStart) return false;
  if (i < t.size() && t[i] == '.') {
    const size_t fracStart = ++i;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
      if (!take(t[i])) return false;
      if (++scale > kMaxScale) return false;
    }
    if (i == fracStart) return false;
  }
  if (i != t.size()) return false;
  if (!wide) units = small;
  v.Kind = TValueKind::Number;
  v.Units = negative ? -units : units;
  v.Scale = scale;
  return true;
}

// 10^n for 0 <= n <= 38, from a table made once (values are scaled by it on every add).
Int128 Pow10(int n) {
  static const auto powers = [] {
    std::array<Int128, 39> p{};
    p[0] = 1;
    for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
  }();
  return powers[static_cast<size_t>(n)];
}

std::string Int128Text(Int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 u =
      negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string s;
  while (u != 0) {
    s.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  if (negative) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

std::string TwoDigits(int64_t v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

}  // namespace

int64_t DaysFromCivil(int64_t AYear, unsigned AMonth, unsigned ADay) {
  // Days of whole 400-year eras plus the day within the era, counted from 1 March so that
  // the leap day is the era-year's last.
  const auto fromEpoch = [](int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  return fromEpoch(AYear, AMonth, ADay) - fromEpoch(1, 1, 1);
}

void CivilFromDays(int64_t ADays, int64_t& AYear, unsigned& AMonth, unsigned& ADay) {
  // The inverse of DaysFromCivil: days since 0000-03-01 split into eras and years.
  const int64_t z = ADays + 306;  // 0001-01-01 is day 306 after 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  ADay = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  AMonth = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  AYear = yoe + era * 400 + (AMonth <= 2 ? 1 : 0);
}

bool ReadValue(std::string_view AText, TReadValue& AValue) {
  AValue = TReadValue();
  const size_t n = AText.size();
  if (n == 0) return false;
  const char* p = AText.data();
  if ((n == 10 || n == 19) && p[4] == '-') {
    int64_t days = 0;
    if (!ReadDate(p, days)) return false;
    if (n == 10) {
      AValue.Kind = TValueKind::Date;
      AValue.Units = days;
      return true;
    }
    int64_t seconds = 0;
    if ((p[10] != ' ' && p[10] != 'T') || !ReadTime(p + 11, seconds)) return false;
    AValue.Kind = TValueKind::DateTime;
    AValue.Units = static_cast<Int128>(days) * 86400 + seconds;
    return true;
  }
  if (n == 8 && p[2] == ':') {
    int64_t seconds = 0;
    if (!ReadTime(p, seconds)) return false;
    AValue.Kind = TValueKind::Time;
    AValue.Units = seconds;
    return true;
  }
  return ReadNumber(AText, AValue);
}

int CompareDecimals(Int128 AUnits, int AScale, Int128 BUnits, int BScale) {
  if (AScale != BScale) {
    // Bring the one with fewer decimals to the other's scale; when that overflows, its
    // magnitude exceeds every 128-bit number and its sign decides.
    const bool scaleA = AScale < BScale;
    Int128& u = scaleA ? AUnits : BUnits;
    for (int d = std::abs(AScale - BScale); d > 0 && u != 0; --d) {
      if (u > kInt128Max / 10 || u < -(kInt128Max / 10)) {
        const int sign = u > 0 ? 1 : -1;
        return scaleA ? sign : -sign;
      }
      u *= 10;
    }
  }
  return AUnits < BUnits ? -1 : AUnits > BUnits ? 1 : 0;
}

std::string DecimalText(Int128 AUnits, int AExponent) {
  std::string digits = Int128Text(AUnits < 0 ? -AUnits : AUnits);
  if (AUnits == 0) return "0";
  if (AExponent >= 0) {
    if (AUnits != 0) digits.append(static_cast<size_t>(AExponent), '0');
  } else {
    const size_t decimals = static_cast<size_t>(-AExponent);
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, 1, '.');
  }
  return AUnits < 0 ? "-" + digits : digits;
}

std::string DateText(int64_t ADays) {
  int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(ADays, y, m, d);
  std::string year = std::to_string(y);
  if (y >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

std::string DateTimeText(int64_t ASeconds, bool ADateOnlyAtMidnight) {
  const int64_t days = ASeconds >= 0 ? ASeconds / 86400 : -((-ASeconds + 86399) / 86400);
  const int64_t rest = ASeconds - days * 86400;
  if (ADateOnlyAtMidnight && rest == 0) return DateText(days);
  return DateText(days) + " " + TimeText(rest);
}

std::string TimeText(int64_t ASeconds) {
  return TwoDigits(ASeconds / 3600 % 100) + ":" + TwoDigits(ASeconds / 60 % 60) + ":" +
         TwoDigits(ASeconds % 60);
}

Int128 Pow10Capped(int AExponent) {
  return AExponent <= 0 ? 1 : AExponent > kMaxDigits ? kInt128Max : Pow10(AExponent);
}
