/*
 * Builds a TProfileComparison from two profile reports and renders it as aligned text or as JSON.
 * CompareProfiles looks up each column name in both reports and turns counts into shares with
 * Share, which gives 0 for an empty whole. It also copies the original's first uncut top values,
 * from its first five entries, with their share on each side. ComparisonText and ComparisonJSON
 * only read the finished comparison, so either can be called on the same result any number of
 * times.
 */
#include "infer/ProfileCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "profile/ProfileReport.h"

namespace {

// Linear scan: the first column with the name wins, so a second column of the same name is never
// found. Returns null when the name is absent.
const TColumnReport* FindColumn(const TProfileReport& AReport, const std::string& AName) {
  for (const TColumnReport& c : AReport.Columns)
    if (c.Name == AName) return &c;
  return nullptr;
}

// Returns 0 instead of dividing by zero: Share(3, 12) is 0.25 and Share(3, 0) is 0.
double Share(uint64_t APart, uint64_t AWhole) {
  return AWhole == 0 ? 0 : static_cast<double>(APart) / static_cast<double>(AWhole);
}

// The share of the non-NULL values that are AValue (0 when it is not among the top values).
double ValueShare(const TColumnReport& AColumn, const std::string& AValue) {
  // Cut entries are skipped. The share is of the non-NULL values: a count of 30 with Rows 100 and
  // Nulls 40 gives 30 / 60 = 0.5.
  for (const TTopValue& t : AColumn.Top)
    if (!t.Cut && t.Value == AValue) return Share(t.Count, AColumn.Rows - AColumn.Nulls);
  return 0;
}

// A null column leaves the outputs untouched, so a missing side keeps the comparison's defaults:
// an empty kind, zero shares and an empty range.
void Fill(const TColumnReport* AColumn, std::string& AKind, double& ANulls, std::string& AMin,
          std::string& AMax, double& ADistinct) {
  if (!AColumn) return;
  AKind = ColumnKindName(AColumn->Kind);
  ANulls = Share(AColumn->Nulls, AColumn->Rows);
  AMin = AColumn->Min;
  AMax = AColumn->Max;
  // Distinct values per non-NULL value: 20 distinct among 80 non-NULL rows gives 0.25.
  ADistinct = Share(AColumn->Distinct, AColumn->Rows - AColumn->Nulls);
}

std::string Percent(double AShare) { return PercentText(AShare); }

// A share difference in signed percentage points with two decimals: 0.125 - 0.1 gives "+2.50".
std::string Points(double ADifference) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", ADifference * 100);
  return text;
}

std::string JSONString(const std::string& AText) {
  std::string out = "\"";
  for (const char c : AText) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Six significant digits: 0.1234567 is written as "0.123457".
std::string JSONNumber(double AValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", AValue);
  return text;
}

// Pads to AWidth but always leaves at least one space after the text, so a value as wide as the
// column stays apart from the next one. "kind" padded to 16 gives 16 characters; a 30-character
// value becomes 31.
std::string Pad(std::string AText, size_t AWidth) {
  AText.resize(std::max(AWidth, AText.size() + 1), ' ');
  return AText;
}

}  // namespace

TProfileComparison CompareProfiles(const TProfileReport& AOriginal,
                                   const TProfileReport& AGenerated) {
  TProfileComparison out;
  out.originalRows = AOriginal.Rows;
  out.generatedRows = AGenerated.Rows;
  // Compares one name. Either side may lack it; inOriginal and inGenerated record which.
  const auto add = [&](const std::string& AName) {
    TColumnComparison c;
    c.name = AName;
    const TColumnReport* o = FindColumn(AOriginal, AName);
    const TColumnReport* g = FindColumn(AGenerated, AName);
    c.inOriginal = o != nullptr;
    c.inGenerated = g != nullptr;
    Fill(o, c.originalKind, c.originalNullShare, c.originalMin, c.originalMax,
         c.originalDistinctRatio);
    Fill(g, c.generatedKind, c.generatedNullShare, c.generatedMin, c.generatedMax,
         c.generatedDistinctRatio);
    if (o) {
      // Only the first five entries are looked at, and cut entries among them are skipped, so
      // fewer than five values may be listed.
      for (size_t i = 0; i < o->Top.size() && i < 5; ++i) {
        const TTopValue& t = o->Top[i];
        if (t.Cut) continue;
        // The generated share is 0 when the generated side lacks the column or does not list the
        // value among its uncut top values.
        c.top.push_back(
            {t.Value, Share(t.Count, o->Rows - o->Nulls), g ? ValueShare(*g, t.Value) : 0});
      }
    }
    out.columns.push_back(std::move(c));
  };
  // The original's columns come first in its order, then each generated column whose name the
  // original lacks.
  for (const TColumnReport& c : AOriginal.Columns) add(c.Name);
  for (const TColumnReport& c : AGenerated.Columns)
    if (!FindColumn(AOriginal, c.Name)) add(c.Name);
  return out;
}

std::string ComparisonText(const TProfileComparison& AComparison) {
  std::string out = "rows: " + std::to_string(AComparison.originalRows) + " original, " +
                    std::to_string(AComparison.generatedRows) + " generated\n";
  for (const TColumnComparison& c : AComparison.columns) {
    out += "\n" + c.name;
    if (!c.inOriginal) out += "  (only in the generated data)";
    if (!c.inGenerated) out += "  (only in the original)";
    out += "\n";
    // A column found on only one side gets just its heading line with the note above.
    if (!c.inOriginal || !c.inGenerated) continue;
    out += "  " + Pad("", 16) + Pad("original", 26) + Pad("generated", 26) + "difference\n";
    out += "  " + Pad("kind", 16) + Pad(c.originalKind, 26) + Pad(c.generatedKind, 26) +
           (c.originalKind == c.generatedKind ? "same" : "differs") + "\n";
    out += "  " + Pad("NULL share", 16) + Pad(Percent(c.originalNullShare), 26) +
           Pad(Percent(c.generatedNullShare), 26) +
           Points(c.generatedNullShare - c.originalNullShare) + " points\n";
    // The range line appears only when at least one side has a minimum, so columns with no range
    // skip it.
    if (!c.originalMin.empty() || !c.generatedMin.empty())
      out += "  " + Pad("range", 16) + Pad(c.originalMin + " .. " + c.originalMax, 26) +
             Pad(c.generatedMin + " .. " + c.generatedMax, 26) + "\n";
    out += "  " + Pad("distinct ratio", 16) + Pad(Percent(c.originalDistinctRatio), 26) +
           Pad(Percent(c.generatedDistinctRatio), 26) +
           Points(c.generatedDistinctRatio - c.originalDistinctRatio) + " points\n";
    for (const TTopComparison& t : c.top)
      out += "  " + Pad("top value", 16) +
             Pad(QuotedValue(t.value, false) + " " + Percent(t.originalShare), 26) +
             Pad(Percent(t.generatedShare), 26) + Points(t.generatedShare - t.originalShare) +
             " points\n";
  }
  return out;
}

std::string ComparisonJSON(const TProfileComparison& AComparison) {
  std::string out = "{\"originalRows\": " + std::to_string(AComparison.originalRows) +
                    ", \"generatedRows\": " + std::to_string(AComparison.generatedRows) +
                    ", \"columns\": [";
  // A two-element array, original first, generated second.
  const auto pair = [](const std::string& a, const std::string& b) {
    return "[" + a + ", " + b + "]";
  };
  for (size_t i = 0; i < AComparison.columns.size(); ++i) {
    const TColumnComparison& c = AComparison.columns[i];
    // A separator goes before every column but the first.
    if (i) out += ", ";
    out += "{\"name\": " + JSONString(c.name) +
           ", \"inOriginal\": " + (c.inOriginal ? "true" : "false") +
           ", \"inGenerated\": " + (c.inGenerated ? "true" : "false") +
           ", \"kind\": " + pair(JSONString(c.originalKind), JSONString(c.generatedKind)) +
           ", \"nullShare\": " +
           pair(JSONNumber(c.originalNullShare), JSONNumber(c.generatedNullShare)) +
           ", \"nullShareDifference\": " + JSONNumber(c.generatedNullShare - c.originalNullShare) +
           ", \"min\": " + pair(JSONString(c.originalMin), JSONString(c.generatedMin)) +
           ", \"max\": " + pair(JSONString(c.originalMax), JSONString(c.generatedMax)) +
           ", \"distinctRatio\": " +
           pair(JSONNumber(c.originalDistinctRatio), JSONNumber(c.generatedDistinctRatio)) +
           ", \"distinctRatioDifference\": " +
           JSONNumber(c.generatedDistinctRatio - c.originalDistinctRatio) + ", \"top\": [";
    for (size_t k = 0; k < c.top.size(); ++k) {
      if (k) out += ", ";
      out += "{\"value\": " + JSONString(c.top[k].value) + ", \"share\": " +
             pair(JSONNumber(c.top[k].originalShare), JSONNumber(c.top[k].generatedShare)) + "}";
    }
    out += "]}";
  }
  return out + "]}\n";
}
