// A profile report as text a person reads (an aligned summary table, then each column's
// figures, histogram and most frequent values) or as JSON a script reads. Both are UTF-8.
//
//   std::string text = ProfileText(profile.Report());
//   std::string json = ProfileJSON(profile.Report());
#pragma once

#include <string>

#include "profile/DataProfile.h"

std::string ProfileText(const TProfileReport& AReport);

// One JSON object:
//   {"rows": N, "columns": [{"name", "kind" (number|date|datetime|time|text|null), "rows",
//    "nulls", "nullShare", "distinct", "distinctExact", "minLength", "maxLength", "shortest",
//    "longest" ("shortestCut", "longestCut": true when the value was longer than what is
//    kept of it), "min", "max" (numbers, dates and times only, as written), "histogram":
//    {"of": "values"|"lengths", "width", "bins": [{"from", "to", "count"}]}, "top":
//    [{"value", ("cut"), "count", "minCount", "share"}], "topExact"}]}
// Shares are fractions of the column's rows; bin edges are strings (exact decimals, dates).
// A column of NULLs only has no lengths, values or histogram.
std::string ProfileJSON(const TProfileReport& AReport);

// A share as a percentage with two decimals, e.g. 0.1234 -> "12.34%".
std::string PercentText(double AShare);
// A value as text shows it: in double quotes, with \n, \r, \t, \", \\ and other control
// characters escaped, and ... after a cut one.
std::string QuotedValue(const std::string& AValue, bool ACut);
