// Orders the texts a column profile shows (values, minimum and maximum, histogram edges)
// without the profile's own reader: an edge may lie past what the reader takes (10^38, the
// year 10000, 24:00:00), so each kind is compared as text of any length. The tests and the
// profile fuzz target recount every value into the bins with it.
//
//   test_support::CompareProfileText(TProfileKind::Number, "-0.50", "7") < 0
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "profile/DataProfile.h"

namespace test_support {

// Two decimal numbers written [+-]digits[.digits], of any length.
inline int CompareNumberText(const std::string& a, const std::string& b) {
  // A number's text as sign, whole digits without leading zeros, fraction digits without
  // trailing zeros.
  struct DecimalText {
    bool negative = false;
    std::string whole, fraction;
  };
  const auto split = [](std::string t) {
    DecimalText p;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
      p.negative = t[0] == '-';
      t.erase(0, 1);
    }
    const size_t dot = t.find('.');
    p.whole = t.substr(0, dot);
    p.fraction = dot == std::string::npos ? "" : t.substr(dot + 1);
    p.whole.erase(0, std::min(p.whole.find_first_not_of('0'), p.whole.size()));
    while (!p.fraction.empty() && p.fraction.back() == '0') p.fraction.pop_back();
    return p;
  };
  const DecimalText x = split(a), y = split(b);
  const auto sign = [](const DecimalText& p) {
    return p.whole.empty() && p.fraction.empty() ? 0 : p.negative ? -1 : 1;
  };
  const int xSign = sign(x), ySign = sign(y);
  if (xSign != ySign) return xSign < ySign ? -1 : 1;
  int magnitude = 0;
  if (x.whole.size() != y.whole.size()) {
    magnitude = x.whole.size() < y.whole.size() ? -1 : 1;
  } else {
    const int c = (x.whole + "." + x.fraction).compare(y.whole + "." + y.fraction);
    magnitude = c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return xSign < 0 ? -magnitude : magnitude;
}

// Two dates or moments written y-mm-dd[( |T)hh:nn:ss], the year of any length; a date is
// its midnight.
inline int CompareMomentText(const std::string& a, const std::string& b) {
  const auto key = [](const std::string& t) {
    const size_t dash = t.find('-');
    std::string rest = t.substr(dash);
    if (rest.size() == 6) rest += " 00:00:00";
    rest[6] = ' ';
    return std::make_pair(std::stoll(t.substr(0, dash)), rest);
  };
  const auto x = key(a), y = key(b);
  return x < y ? -1 : y < x ? 1 : 0;
}

// Texts of a column of AKind (times hh:nn:ss, up to 99 hours for a bin's end).
inline int CompareProfileText(TProfileKind AKind, const std::string& a, const std::string& b) {
  switch (AKind) {
    case TProfileKind::Date:
    case TProfileKind::DateTime: return CompareMomentText(a, b);
    case TProfileKind::Time: return a < b ? -1 : b < a ? 1 : 0;
    default: return CompareNumberText(a, b);
  }
}

}  // namespace test_support
