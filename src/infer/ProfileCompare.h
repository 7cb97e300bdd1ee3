// Two profiles side by side, column by column (matched by name): an original table and data
// generated to look like it. Per column the kind of both, the NULL shares and their
// difference, the ranges (numbers, dates, times), the distinct ratios (distinct values per
// non-NULL value) and their difference, and the original's most frequent values with their
// shares in both. As aligned text or as JSON.
//
//   const TProfileComparison c = CompareProfiles(original.Report(), generated.Report());
//   std::string text = ComparisonText(c);   // or ComparisonJSON(c)
#pragma once

#include <string>
#include <vector>

#include "profile/DataProfile.h"

struct TTopComparison {
  std::string value;
  double originalShare = 0, generatedShare = 0;  // of each side's non-NULL values
};

struct TColumnComparison {
  std::string name;
  bool inOriginal = true, inGenerated = true;
  std::string originalKind, generatedKind;
  double originalNullShare = 0, generatedNullShare = 0;
  std::string originalMin, originalMax, generatedMin, generatedMax;
  double originalDistinctRatio = 0, generatedDistinctRatio = 0;
  std::vector<TTopComparison> top;  // the original's most frequent values (at most 5)
};

struct TProfileComparison {
  uint64_t originalRows = 0, generatedRows = 0;
  std::vector<TColumnComparison> columns;  // the original's order, then the generated's others
};

TProfileComparison CompareProfiles(const TProfileReport& AOriginal,
                                   const TProfileReport& AGenerated);
std::string ComparisonText(const TProfileComparison& AComparison);
// {"originalRows", "generatedRows", "columns": [{"name", "inOriginal", "inGenerated",
//  "kind": [o, g], "nullShare": [o, g], "nullShareDifference", "min": [o, g], "max": [o, g],
//  "distinctRatio": [o, g], "distinctRatioDifference", "top": [{"value", "share": [o, g]}]}]}
std::string ComparisonJSON(const TProfileComparison& AComparison);
