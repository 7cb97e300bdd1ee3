/*
 * Writes a TDataSetDescription back as TOML text, built into one UTF-8 std::string.
 * DataSetFileText emits each top-level key (seed, macros, rotates, rotate_as_patterns) only when
 * it holds something, then one [[table]] block per table through AppendTable. AppendTable quotes
 * every string with AppendQuoted, writes the columns array with AppendLines, and writes a
 * per-parent count with AppendPerParent, which uses FloatText for the mean.
 */
#include "dataset/DataSetWrite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "generator/ColumnType.h"
#include "rtl/Strings.h"

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
void AppendQuoted(std::string& AOut, rtl::StringView AText) {
  AOut += '"';
  // Works on the UTF-8 bytes, so bytes of multibyte characters (0x80 and up) pass through
  // unchanged and only ASCII controls are escaped.
  for (const char c : rtl::StringToUtf8(AText)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      AOut += '\\';
      AOut += c;
    } else if (c == '\n') {
      AOut += "\\n";
    } else if (c == '\t') {
      AOut += "\\t";
    } else if (c == '\r') {
      AOut += "\\r";
    } else if (u < 0x20 || u == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
      AOut += escaped;
    } else {
      AOut += c;
    }
  }
  AOut += '"';
}

void AppendLines(std::string& AOut, const char* AKey, const rtl::TStringList& ALines) {
  AOut += AKey;
  AOut += " = [\n";
  // Every line is quoted on a row of its own, with a comma after the last one too, which TOML
  // arrays allow.
  for (int i = 0; i < ALines.Count(); ++i) {
    AOut += "  ";
    AppendQuoted(AOut, ALines.Get(i));
    AOut += ",\n";
  }
  AOut += "]\n";
}

// A float TOML reads back exactly: the shortest round-trip digits, always with a point.
std::string FloatText(double AValue) {
  char text[40];
  // Tries 1 to 17 significant digits and stops at the first text strtod reads back equal: 0.1
  // stops at 1 digit, while 1.0/3 needs more.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, AValue);
    if (std::strtod(text, nullptr) == AValue) break;
  }
  std::string s = text;
  // A result with no point, exponent or 'n' gets ".0" so that TOML reads a float: 2 gives "2.0".
  // The 'n' check leaves inf and nan as they are.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

void AppendPerParent(std::string& AOut, const TChildCount& ACount) {
  AOut += "per_parent = ";
  // A positive mean writes an inline table. Otherwise equal bounds write one integer (min 3, max 3
  // gives per_parent = 3), and unequal bounds write the array [min, max].
  if (ACount.mean > 0) {
    AOut += "{ mean = " + FloatText(ACount.mean) + ", min = " + std::to_string(ACount.min) +
            ", max = " + std::to_string(ACount.max) + " }\n";
  } else if (ACount.min == ACount.max) {
    AOut += std::to_string(ACount.min) + "\n";
  } else {
    AOut += "[" + std::to_string(ACount.min) + ", " + std::to_string(ACount.max) + "]\n";
  }
}

void AppendTable(std::string& AOut, const TTableDescription& ATable) {
  AOut += "\n[[table]]\nname = ";
  AppendQuoted(AOut, ATable.name);
  AOut += "\n";
  // A per-parent table writes parent and per_parent instead of rows.
  if (ATable.PerParent()) {
    AOut += "parent = ";
    AppendQuoted(AOut, ATable.parent);
    AOut += "\n";
    AppendPerParent(AOut, ATable.perParent);
  } else {
    AOut += "rows = " + std::to_string(ATable.rows) + "\n";
  }
  if (!ATable.key.empty()) {
    AOut += "key = [";
    for (size_t i = 0; i < ATable.key.size(); ++i) {
      if (i) AOut += ", ";
      AppendQuoted(AOut, ATable.key[i]);
    }
    AOut += "]\n";
  }
  if (!ATable.types.empty()) {
    AOut += "types = { ";
    for (size_t i = 0; i < ATable.types.size(); ++i) {
      if (i) AOut += ", ";
      AppendQuoted(AOut, ATable.types[i].first);
      AOut += " = ";
      AppendQuoted(AOut, ColumnTypeName(ATable.types[i].second));
    }
    AOut += " }\n";
  }
  if (!ATable.unique.empty()) {
    AOut += "unique = [";
    for (size_t i = 0; i < ATable.unique.size(); ++i) {
      if (i) AOut += ", ";
      AppendQuoted(AOut, ATable.unique[i]);
    }
    AOut += "]\n";
  }
  AppendLines(AOut, "columns", ATable.columns);
}

}  // namespace

std::string DataSetFileText(const TDataSetDescription& ADataSet) {
  std::string out;
  if (ADataSet.seed) out += "seed = " + std::to_string(*ADataSet.seed) + "\n";
  if (ADataSet.macroTagLines.Count() > 0) AppendLines(out, "macros", ADataSet.macroTagLines);
  if (ADataSet.rotates.Count() > 0) AppendLines(out, "rotates", ADataSet.rotates);
  if (ADataSet.rotateAsPatterns) out += "rotate_as_patterns = true\n";
  for (const TTableDescription& table : ADataSet.tables) AppendTable(out, table);
  return out;
}
