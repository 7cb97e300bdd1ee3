/*
 * Turns a finished TProfileReport into text for people or JSON for scripts; neither function
 * changes the report. ProfileText builds rows of cells and passes them to Table, which pads each
 * column to its widest cell. That gives a summary of all columns, then per column a table of
 * facts, an optional histogram with bars and an optional table of the most frequent values.
 * ProfileJSON appends one object per column by plain concatenation, escaping every free string
 * through AppendJSONString. Every share goes through Share, so a column with zero rows shows 0
 * instead of dividing by zero.
 */
#include "profile/ProfileReport.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Num(uint64_t v) { return std::to_string(v); }

double Share(uint64_t APart, uint64_t AWhole) {
  // A whole of 0 gives 0.0, so an empty column prints "0.00%" rather than "nan%".
  return AWhole == 0 ? 0.0 : static_cast<double>(APart) / static_cast<double>(AWhole);
}

// Characters (code points) of UTF-8 text, for alignment.
size_t Width(const std::string& s) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "é" is two bytes, C3 A9,
  // and counts as one.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string PadRight(const std::string& s, size_t width) {
  const size_t w = Width(s);
  return w >= width ? s : s + std::string(width - w, ' ');
}

std::string PadLeft(const std::string& s, size_t width) {
  const size_t w = Width(s);
  return w >= width ? s : std::string(width - w, ' ') + s;
}

// Rows of cells as a table: columns as wide as their widest cell, two blanks apart; the
// cells of the columns in ARightAligned are aligned right.
std::string Table(const std::vector<std::vector<std::string>>& ARows,
                  const std::vector<bool>& ARightAligned, const std::string& AIndent) {
  std::vector<size_t> widths;
  for (const auto& row : ARows) {
    // Rows may differ in length; widths grows to the longest row, and a short row simply ends
    // early.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  std::string out;
  for (const auto& row : ARows) {
    std::string line = AIndent;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) line += "  ";
      const bool right = i < ARightAligned.size() && ARightAligned[i];
      // A left-aligned last cell is not padded, so no blanks pile up at the line's end.
      // Right-aligned cells are always padded, even in the last column.
      line += right                 ? PadLeft(row[i], widths[i])
              : i + 1 == row.size() ? row[i]
                                    : PadRight(row[i], widths[i]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string DistinctText(const TColumnReport& c) {
  // A leading "~" marks an estimated count, e.g. "~48213"; an exact one is bare.
  std::string text = c.DistinctExact ? "" : "~";
  text += Num(c.Distinct);
  return text;
}

std::string LengthText(const TColumnReport& c) {
  // An all-NULL column has no lengths, so it shows "-". Otherwise one figure when every value is
  // equally long ("5"), else a range ("3..17").
  if (c.Rows == c.Nulls) return "-";
  return c.MinLength == c.MaxLength ? Num(c.MinLength) : Num(c.MinLength) + ".." + Num(c.MaxLength);
}

void AppendJSONString(std::string& out, const std::string& s) {
  out += '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string JSONNumber(double v) {
  char buf[32];
  // Six significant digits, e.g. 0.123456789 becomes "0.123457".
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

std::string PercentText(double AShare) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%%", AShare * 100.0);
  return buf;
}

std::string QuotedValue(const std::string& AValue, bool ACut) {
  std::string out = "\"";
  for (char ch : AValue) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Control bytes and DEL become \xNN, unlike the JSON form. Bytes from 0x80 up pass
        // through, so UTF-8 text shows as written.
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  // A cut value closes its quote and then trails "...", e.g. "abc"..., so the dots cannot be
  // mistaken for part of the value.
  out += ACut ? "\"..." : "\"";
  return out;
}

std::string ProfileText(const TProfileReport& AReport) {
  // Singular only for exactly one: "1 row, 2 columns".
  std::string out = Num(AReport.Rows) + (AReport.Rows == 1 ? " row, " : " rows, ") +
                    Num(AReport.Columns.size()) +
                    (AReport.Columns.size() == 1 ? " column" : " columns") + "\n\n";
  // The summary: one line per column.
  std::vector<std::vector<std::string>> summary = {
      {"column", "kind", "NULL", "distinct", "length", "min", "max"}};
  for (const TColumnReport& c : AReport.Columns)
    summary.push_back({c.Name, ColumnKindName(c.Kind), PercentText(Share(c.Nulls, c.Rows)),
                       DistinctText(c), LengthText(c), c.Min, c.Max});
  // The NULL share, distinct count and length columns are right-aligned so their digits line up.
  out += Table(summary, {false, false, true, true, true, false, false}, "");

  for (const TColumnReport& c : AReport.Columns) {
    out += "\n" + c.Name + " (" + ColumnKindName(c.Kind) + ")\n";
    std::vector<std::vector<std::string>> facts = {
        {"rows", Num(c.Rows)},
        {"NULL", Num(c.Nulls) + " (" + PercentText(Share(c.Nulls, c.Rows)) + ")"},
        {"distinct", Num(c.Distinct) + (c.DistinctExact ? "" : " (estimate)")},
    };
    // Lengths, shortest and longest exist only when at least one value is not NULL.
    if (c.Rows > c.Nulls) {
      facts.push_back({"length", LengthText(c) + " characters"});
      facts.push_back({"shortest", QuotedValue(c.Shortest, c.ShortestCut)});
      facts.push_back({"longest", QuotedValue(c.Longest, c.LongestCut)});
    }
    // An empty Min marks a column without ordered values, so min and max are left out.
    if (!c.Min.empty()) {
      facts.push_back({"min", c.Min});
      facts.push_back({"max", c.Max});
    }
    out += Table(facts, {}, "  ");
    if (!c.Histogram.empty()) {
      out += std::string("  ") + (c.HistogramOfLengths ? "lengths" : "values") + ", bins of " +
             c.BinWidth + ":\n";
      uint64_t most = 0;
      for (const TProfileBin& b : c.Histogram) most = std::max(most, b.Count);
      std::vector<std::vector<std::string>> bins;
      for (const TProfileBin& b : c.Histogram) {
        // Scales bars to 30 '#', rounding up: with most = 100, a count of 1 gives (30 + 99) / 100
        // = 1. So every non-empty bin shows at least one mark, and the fullest shows 30.
        const size_t bar = most == 0 ? 0 : static_cast<size_t>((b.Count * 30 + most - 1) / most);
        // The bin's share is of all the column's rows, NULLs included, so the shares of a column
        // with NULLs add up to less than 100%.
        bins.push_back({b.From, "..", b.To, Num(b.Count), PercentText(Share(b.Count, c.Rows)),
                        std::string(bar, '#')});
      }
      out += Table(bins, {true, false, true, true, true, false}, "    ");
    }
    if (!c.Top.empty()) {
      out += c.TopExact
                 ? "  most frequent:\n"
                 : "  most frequent (counts at most this high, at least the second figure):\n";
      std::vector<std::vector<std::string>> top;
      for (const TTopValue& t : c.Top) {
        std::vector<std::string> row = {QuotedValue(t.Value, t.Cut), Num(t.Count),
                                        PercentText(Share(t.Count, c.Rows))};
        // When the counts are only bounds, a fourth column gives MinCount, the lower bound the
        // heading refers to.
        if (!c.TopExact) row.push_back(Num(t.MinCount));
        top.push_back(row);
      }
      out += Table(top, {false, true, true, true}, "    ");
    }
  }
  return out;
}

std::string ProfileJSON(const TProfileReport& AReport) {
  std::string out = "{\"rows\":" + Num(AReport.Rows) + ",\"columns\":[";
  for (size_t i = 0; i < AReport.Columns.size(); ++i) {
    const TColumnReport& c = AReport.Columns[i];
    // A comma goes before every column but the first, and each column object starts on a line of
    // its own.
    if (i) out += ",";
    out += "\n{\"name\":";
    AppendJSONString(out, c.Name);
    out += ",\"kind\":\"" + std::string(ColumnKindName(c.Kind)) + "\"";
    out += ",\"rows\":" + Num(c.Rows) + ",\"nulls\":" + Num(c.Nulls);
    out += ",\"nullShare\":" + JSONNumber(Share(c.Nulls, c.Rows));
    out += ",\"distinct\":" + Num(c.Distinct) +
           ",\"distinctExact\":" + (c.DistinctExact ? "true" : "false");
    // Same rule as the text form: an all-NULL column writes no lengths or shortest and longest
    // values.
    if (c.Rows > c.Nulls) {
      out += ",\"minLength\":" + Num(c.MinLength) + ",\"maxLength\":" + Num(c.MaxLength);
      out += ",\"shortest\":";
      AppendJSONString(out, c.Shortest);
      out += ",\"longest\":";
      AppendJSONString(out, c.Longest);
      // A value longer than what is kept of it is marked as cut.
      if (c.ShortestCut) out += ",\"shortestCut\":true";
      if (c.LongestCut) out += ",\"longestCut\":true";
    }
    if (!c.Min.empty()) {
      out += ",\"min\":";
      AppendJSONString(out, c.Min);
      out += ",\"max\":";
      AppendJSONString(out, c.Max);
    }
    // The histogram key is left out when there are no bins, but "top" below is always written,
    // even as an empty array.
    if (!c.Histogram.empty()) {
      out += ",\"histogram\":{\"of\":\"";
      out += c.HistogramOfLengths ? "lengths" : "values";
      out += "\",\"width\":";
      AppendJSONString(out, c.BinWidth);
      out += ",\"bins\":[";
      for (size_t b = 0; b < c.Histogram.size(); ++b) {
        if (b) out += ",";
        out += "{\"from\":";
        AppendJSONString(out, c.Histogram[b].From);
        out += ",\"to\":";
        AppendJSONString(out, c.Histogram[b].To);
        out += ",\"count\":" + Num(c.Histogram[b].Count) + "}";
      }
      out += "]}";
    }
    out += ",\"top\":[";
    for (size_t t = 0; t < c.Top.size(); ++t) {
      if (t) out += ",";
      out += "{\"value\":";
      AppendJSONString(out, c.Top[t].Value);
      if (c.Top[t].Cut) out += ",\"cut\":true";
      // minCount is written even when topExact is true.
      out += ",\"count\":" + Num(c.Top[t].Count) + ",\"minCount\":" + Num(c.Top[t].MinCount);
      out += ",\"share\":" + JSONNumber(Share(c.Top[t].Count, c.Rows)) + "}";
    }
    out += "],\"topExact\":";
    out += c.TopExact ? "true" : "false";
    out += "}";
  }
  // The whole document ends in a newline, so it can be written straight to a file or stream.
  out += "]}\n";
  return out;
}
