#include "infer/InferPatterns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>

#include "containers/VHashedStringList.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "run/GenerateInputs.h"
#include "run/InputsSettings.h"
#include "run/RowFormat.h"
#include "settings/StoredSettings.h"

using rtl::String;
using rtl::Utf8ToString;

namespace {

// ---- numbers as text ----

std::string Int128Text(Int128 AValue) { return DecimalText(AValue, 0); }

// Units / 10^AScale written with exactly AScale decimals ("7.50", "-0.05", "12").
std::string ScaledText(Int128 AUnits, int AScale) {
  const bool negative = AUnits < 0;
  std::string digits = Int128Text(negative ? -AUnits : AUnits);
  if (AScale > 0) {
    if (digits.size() <= static_cast<size_t>(AScale))
      digits.insert(0, static_cast<size_t>(AScale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(AScale), ".");
  }
  return (negative ? "-" : "") + digits;
}

// A parameter of a shape: about four significant digits, never in exponent form.
std::string ParameterText(double AValue) {
  const double magnitude = std::fabs(AValue) > 0 ? std::floor(std::log10(std::fabs(AValue))) : 0;
  const int decimals = std::clamp(3 - static_cast<int>(magnitude), 0, 6);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, AValue);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// A share of rows as a %%NULL%% percentage: two decimals at most, never 0 for some NULLs
// nor 100 for some values.
std::string PercentText(uint64_t APart, uint64_t AWhole) {
  double percent = 100.0 * static_cast<double>(APart) / static_cast<double>(AWhole);
  percent = std::round(percent * 100) / 100;
  if (APart > 0 && percent < 0.01) percent = 0.01;
  if (APart < AWhole && percent > 99.99) percent = 99.99;
  return ParameterText(percent);
}

// Units of a number read from the profile's text, at AScale decimals (AScale >= its own).
Int128 UnitsAt(const std::string& AText, int AScale) {
  TReadValue v;
  ReadValue(AText, v);
  Int128 units = v.Units;
  for (int s = v.Scale; s < AScale; ++s) units *= 10;
  return units;
}

Int128 FloorTo(Int128 AValue, Int128 AStep) {
  Int128 q = AValue / AStep;
  if (AValue % AStep != 0 && AValue < 0) --q;
  return q * AStep;
}
Int128 CeilTo(Int128 AValue, Int128 AStep) { return -FloorTo(-AValue, AStep); }

// The step that keeps two significant digits of the larger bound (in units, at least 1).
Int128 RoundingStep(Int128 ALow, Int128 AHigh) {
  Int128 largest = std::max(ALow < 0 ? -ALow : ALow, AHigh < 0 ? -AHigh : AHigh);
  Int128 step = 1;
  while (largest >= 100) {
    largest /= 10;
    step *= 10;
  }
  return step;
}

// ---- shapes of numbers ----

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

struct TShapeFit {
  std::string shape;  // "" for uniform
  double distance = 1;
};

// The total variation distance between the histogram and a distribution (its CDF) cut to the
// histogram's range.
template <class TCdf>
double Distance(const std::vector<std::pair<double, double>>& AEdges,
                const std::vector<double>& AShares, const TCdf& ACdf) {
  const double low = ACdf(AEdges.front().first), high = ACdf(AEdges.back().second);
  if (!(high - low > 1e-12)) return 1;
  double d = 0;
  for (size_t i = 0; i < AEdges.size(); ++i) {
    const double expected = (ACdf(AEdges[i].second) - ACdf(AEdges[i].first)) / (high - low);
    d += std::fabs(expected - AShares[i]);
  }
  return d / 2;
}

// The shape of %%NUM%% whose histogram is clearly closer to the values' than the uniform
// one's: normal, lognormal (values above 0) or exponential; "" when none is.
std::string NumberShape(const TColumnReport& AReport, const TColumnShape& AShape) {
  if (AReport.HistogramOfLengths || AReport.Histogram.size() < 8 || AShape.Numbers() < 200)
    return {};
  std::vector<std::pair<double, double>> edges;
  std::vector<double> shares;
  double total = 0;
  for (const TProfileBin& b : AReport.Histogram) {
    edges.emplace_back(std::strtod(b.From.c_str(), nullptr), std::strtod(b.To.c_str(), nullptr));
    shares.push_back(static_cast<double>(b.Count));
    total += static_cast<double>(b.Count);
  }
  for (double& s : shares) s /= total;
  const double low = edges.front().first, high = edges.back().second;
  const double mean = AShape.Mean(), deviation = AShape.Deviation();
  TShapeFit best;
  const double uniform =
      Distance(edges, shares, [&](double x) { return (x - low) / (high - low); });
  const auto consider = [&](const std::string& AShapeText, double ADistance) {
    if (ADistance < best.distance) best = {AShapeText, ADistance};
  };
  if (deviation > 0)
    consider("normal:" + ParameterText(mean) + "," + ParameterText(deviation),
             Distance(edges, shares, [&](double x) { return NormalCdf((x - mean) / deviation); }));
  if (AShape.Positives() == AShape.Numbers() && low >= 0 && AShape.LogDeviation() > 0) {
    const double mu = AShape.LogMean(), sigma = AShape.LogDeviation();
    consider("lognormal:" + ParameterText(std::exp(mu)) + "," + ParameterText(sigma),
             Distance(edges, shares, [&](double x) {
               return x <= 0 ? 0 : NormalCdf((std::log(x) - mu) / sigma);
             }));
  }
  const double start = std::strtod(AReport.Min.c_str(), nullptr);
  if (mean - start > 0)
    consider("exponential:" + ParameterText(mean - start), Distance(edges, shares, [&](double x) {
               return x <= start ? 0 : 1 - std::exp(-(x - start) / (mean - start));
             }));
  if (best.distance <= 0.1 && uniform - best.distance >= 0.05) return best.shape;
  return {};
}

// ---- pattern text ----

// A character as pattern text: itself, or escaped where the pattern language reads it.
void AppendLiteral(std::string& AOut, char c) {
  if (c == '\t') {
    AOut += "\\t";
  } else if (c == '\n') {
    AOut += "\\n";
  } else if (c == '\r') {
    AOut += "\\r";
  } else {
    if (!std::isalnum(static_cast<unsigned char>(c))) AOut += '\\';
    AOut += c;
  }
}

void AppendRepeat(std::string& AOut, uint32_t AMin, uint32_t AMax) {
  if (AMin == 1 && AMax == 1) return;
  AOut += "{" + std::to_string(AMin);
  if (AMax != AMin) AOut += "," + std::to_string(AMax);
  AOut += "}";
}

const char* ClassText(char cls) {
  switch (cls) {
    case TColumnShape::kUpper: return "[A-Z]";
    case TColumnShape::kLower: return "[a-z]";
    case TColumnShape::kDigit: return "[0-9]";
  }
  return nullptr;
}

// A skeleton as pattern text. AGroupable: the text may stand inside a group, where a
// parenthesis is read as the group's even when escaped; a literal parenthesis is then a
// %%PICK%% of it, which a group leaves whole (grouped itself when repeated).
std::string SkeletonPattern(const TColumnShape::TSkeleton& ASkeleton, bool AGroupable = true) {
  std::string out;
  for (const TColumnShape::TRun& r : ASkeleton.runs) {
    if (const char* cls = ClassText(r.cls)) {
      out += cls;
    } else if (AGroupable && (r.cls == '(' || r.cls == ')')) {
      const std::string pick = std::string("%%PICK:\\") + r.cls + "=1%%";
      out += r.minLength == 1 && r.maxLength == 1 ? pick : "(" + pick + ")";
    } else {
      AppendLiteral(out, r.cls);
    }
    AppendRepeat(out, r.minLength, r.maxLength);
  }
  return out;
}

// How many different values a run makes (as a double: only compared).
double RunValues(const TColumnShape::TRun& ARun) {
  const double size = ClassText(ARun.cls) == nullptr     ? 1
                      : ARun.cls == TColumnShape::kDigit ? 10
                                                         : 26;
  double lengths = 0;
  for (uint32_t l = ARun.minLength; l <= ARun.maxLength && l < 400; ++l)
    lengths += std::pow(size, l);
  return lengths;
}

// The most values one piece of a %%UNIQUE%% pattern may have: a little below 2^127, which
// the count of unique values takes.
constexpr double kMaxPieceValues = 1e38;

// How many different values a skeleton's pattern makes, or 0 when a run has more than a
// unique pattern's piece may.
double SkeletonValues(const TColumnShape::TSkeleton& ASkeleton) {
  double values = 1;
  for (const TColumnShape::TRun& r : ASkeleton.runs) {
    const double run = RunValues(r);
    if (run >= kMaxPieceValues) return 0;
    values *= run;
  }
  return values;
}

// Free text: a character class of the classes met, as long as the values are.
std::string FreeTextPattern(const TColumnReport& AReport, const TColumnShape& AShape) {
  std::string cls;
  if (AShape.SawUpper()) cls += "A-Z";
  if (AShape.SawLower() || AShape.SawNonAscii()) cls += "a-z";
  if (AShape.SawDigit()) cls += "0-9";
  for (int c = 0x20; c < 0x7F; ++c) {
    // Characters a class reads otherwise, or a group around it, are left out.
    if (AShape.Others().test(static_cast<size_t>(c)) && c != ']' && c != '\\' && c != '-' &&
        c != '^' && c != '[' && c != '(' && c != ')')
      cls += static_cast<char>(c);
  }
  if (cls.empty() || AReport.MaxLength == 0) return {};
  std::string out = "[" + cls + "]";
  AppendRepeat(out, static_cast<uint32_t>(AReport.MinLength),
               static_cast<uint32_t>(std::min<uint64_t>(AReport.MaxLength, 1u << 20)));
  return out;
}

// Alternatives drawn in proportion to their counts, in twentieths: each equally likely
// alternative of a group stands for one twentieth (the counts' common divisor shortens it).
std::string WeightedAlternatives(const std::vector<std::pair<std::string, uint64_t>>& AItems) {
  if (AItems.size() == 1) return AItems[0].first;
  uint64_t total = 0;
  for (const auto& item : AItems) total += item.second;
  std::vector<uint64_t> copies;
  for (const auto& item : AItems)
    copies.push_back(std::max<uint64_t>(
        1, static_cast<uint64_t>(std::llround(20.0 * static_cast<double>(item.second) /
                                              static_cast<double>(total)))));
  const uint64_t divisor = std::accumulate(copies.begin(), copies.end(), uint64_t{0},
                                           [](uint64_t a, uint64_t b) { return std::gcd(a, b); });
  std::string out = "(";
  for (size_t i = 0; i < AItems.size(); ++i)
    for (uint64_t c = 0; c < copies[i] / divisor; ++c) {
      if (out.size() > 1) out += '|';
      out += AItems[i].first;
    }
  return out + ")";
}

// A value as a %%PICK%% item's text. Besides the tag's own \\ , = and %, the characters a
// group of the pattern around the tag would read ( ) [ ] | are escaped too (the tag takes
// an escaped character as it is).
std::string PickValue(const std::string& AValue) {
  std::string out;
  for (const char c : AValue) {
    if (c == '\\' || c == ',' || c == '=' || c == '%' || c == '(' || c == ')' || c == '[' ||
        c == ']' || c == '|')
      out += '\\';
    out += c;
  }
  return out;
}

// Words parted by spaces: as many words as the values have. A word is one of the words met
// at least minCount times, in their proportions (the most frequent 200), or, for the share
// of the rarer ones, letters and digits as long as the words.
std::string WordsPattern(const TColumnShape& AShape, const TInferOptions& AOptions) {
  std::string word = "[";
  if (AShape.SawUpper()) word += "A-Z";
  if (AShape.SawLower() || AShape.SawNonAscii()) word += "a-z";
  if (AShape.SawDigit()) word += "0-9";
  word += "]";
  AppendRepeat(word, AShape.MinWordLength(), AShape.MaxWordLength());
  std::vector<std::pair<const std::string*, uint64_t>> frequent;
  uint64_t all = AShape.OtherWords(), copied = 0;
  for (const auto& [text, count] : AShape.WordCounts()) {
    all += count;
    if (count >= AOptions.minCount) frequent.emplace_back(&text, count);
  }
  std::sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : *a.first < *b.first;
  });
  if (frequent.size() > 200) frequent.resize(200);
  if (!frequent.empty()) {
    std::string pick = "%%PICK:";
    for (size_t i = 0; i < frequent.size(); ++i) {
      if (i) pick += ',';
      pick += PickValue(*frequent[i].first) + "=" + std::to_string(frequent[i].second);
      copied += frequent[i].second;
    }
    pick += "%%";
    std::vector<std::pair<std::string, uint64_t>> items{{pick, copied}};
    if ((all - copied) * 40 >= all) items.emplace_back(word, all - copied);
    word = WeightedAlternatives(items);
  }
  std::string out = word;
  if (AShape.MaxWords() > 1) {
    out += "(\\ " + word + ")";
    AppendRepeat(out, AShape.MinWords() - 1, AShape.MaxWords() - 1);
  }
  return out;
}

// Text by its shapes: those met at least minCount times and on 5% of the values, when they
// cover 80% of them; else free text. AUnique: the main shape only, with %%UNIQUE%% when it
// has values enough.
std::string TextPattern(const TColumnReport& AReport, const TColumnShape& AShape,
                        const TInferOptions& AOptions, uint64_t AValues, bool AUnique) {
  std::vector<const TColumnShape::TSkeleton*> kept;
  uint64_t covered = 0;
  for (const auto& s : AShape.Skeletons())
    if (s.count >= AOptions.minCount && s.count * 20 >= AValues) kept.push_back(&s);
  std::sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->count > b->count; });
  if (kept.size() > 6) kept.resize(6);
  for (const auto* s : kept) covered += s->count;
  // Words of several shapes read better as words.
  if (AShape.AllWords() && AShape.MaxWords() > 1 && !AUnique && kept.size() != 1)
    return WordsPattern(AShape, AOptions);
  if (kept.empty() || covered * 5 < AValues * 4) return FreeTextPattern(AReport, AShape);
  if (AUnique && SkeletonValues(*kept[0]) >= 2.0 * static_cast<double>(AValues) &&
      kept[0]->count * 5 >= AValues * 4)
    return SkeletonPattern(*kept[0], false) + "%%UNIQUE%%";
  std::vector<std::pair<std::string, uint64_t>> items;
  for (const auto* s : kept) items.emplace_back(SkeletonPattern(*s), s->count);
  return WeightedAlternatives(items);
}

// The values a categorical column may copy: met at least minCount times, whole, on one line.
std::vector<const TTopValue*> CopiedValues(const TColumnReport& AReport,
                                           const TInferOptions& AOptions) {
  std::vector<const TTopValue*> out;
  for (const TTopValue& t : AReport.Top)
    if (t.MinCount >= AOptions.minCount && !t.Cut &&
        t.Value.find_first_of("\r\n") == std::string::npos)
      out.push_back(&t);
  return out;
}

std::string DateOf(int64_t ADays) { return DateText(ADays); }

// Numbers: a unique whole number counts up (%%ROW%%), others are drawn from the range, with
// a shape when the histogram shows one.
std::string NumberPattern(const TColumnReport& AReport, const TColumnShape& AShape, bool AUnique,
                          uint64_t AValues, TColumnType& AType) {
  const int scale = std::min(AShape.MaxScale(), 18);
  AType =
      scale == 0 ? TColumnType{TColumnKind::Integer, 0} : TColumnType{TColumnKind::Numeric, scale};
  const Int128 low = UnitsAt(AReport.Min, scale), high = UnitsAt(AReport.Max, scale);
  const Int128 step = RoundingStep(low, high);
  Int128 lowR = FloorTo(low, step), highR = CeilTo(high, step);
  if (AUnique && scale == 0) {
    // A counter's start (0 or 1) says nothing of anyone; other starts are rounded.
    const Int128 first = low == 0 || low == 1 ? low : lowR;
    Int128 increment = (highR - first) / static_cast<Int128>(std::max<uint64_t>(AValues, 1));
    if (increment < 1) increment = 1;
    if (first == 1 && increment == 1) return "%%ROW%%";
    return "%%ROW:" + Int128Text(first) + "," + Int128Text(increment) + "%%";
  }
  std::string shape = NumberShape(AReport, AShape);
  if (shape.starts_with("lognormal") && lowR <= 0) lowR = 1;  // lognormal makes values above 0
  return "%%NUM:" + ScaledText(lowR, scale) + "," + ScaledText(highR, scale) +
         (shape.empty() ? "" : "," + shape) + "%%";
}

std::string DatePattern(const TColumnReport& AReport, TColumnType& AType) {
  AType = {TColumnKind::Date, 0};
  TReadValue low, high;
  ReadValue(AReport.Min, low);
  ReadValue(AReport.Max, high);
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(low.Units), y, m, d);
  const int64_t start = DaysFromCivil(y, m, 1);
  CivilFromDays(static_cast<int64_t>(high.Units), y, m, d);
  const int64_t end = (m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1)) - 1;
  return "%%DATE:" + DateOf(start) + "," +
         DateOf(std::min<int64_t>(end, DaysFromCivil(9999, 12, 31))) + "%%";
}

std::string DateTimePattern(const TColumnReport& AReport, TColumnType& AType) {
  AType = {TColumnKind::Timestamp, 0};
  TReadValue low, high;
  ReadValue(AReport.Min, low);
  ReadValue(AReport.Max, high);
  // A date alone counts as its midnight.
  const auto seconds = [](const TReadValue& v) {
    return v.Kind == TValueKind::Date ? static_cast<int64_t>(v.Units) * 86400
                                      : static_cast<int64_t>(v.Units);
  };
  const int64_t start = seconds(low) / 86400 * 86400;
  const int64_t end = seconds(high) / 86400 * 86400 + 86399;
  return "%%DATETIME:" + DateTimeText(start) + "," + DateTimeText(end) + "%%";
}

std::string TimePattern(const TColumnReport& AReport) {
  TReadValue low, high;
  ReadValue(AReport.Min, low);
  ReadValue(AReport.Max, high);
  const int64_t start = static_cast<int64_t>(low.Units) / 3600 * 3600;
  const int64_t end =
      std::min<int64_t>(static_cast<int64_t>(high.Units) / 3600 * 3600 + 3599, 86399);
  return "%%TIME:" + TimeText(start) + "," + TimeText(end) + "%%";
}

// Whether the bounds fit %%NUM%%: at most 18 digits each, those after the point included.
bool WithinNumberTag(const TColumnReport& AReport, const TColumnShape& AShape) {
  if (AShape.MaxScale() > 18) return false;
  for (const std::string* bound : {&AReport.Min, &AReport.Max}) {
    TReadValue v;
    if (!ReadValue(*bound, v) || v.Kind != TValueKind::Number) return false;
    Int128 units = v.Units < 0 ? -v.Units : v.Units;
    int digits = AShape.MaxScale() - v.Scale;
    for (; units > 0; units /= 10) ++digits;
    if (digits > 18) return false;
  }
  return true;
}

// The column described from its kind, range and look, copying no value.
std::string DescribedPattern(const TColumnReport& AReport, const TColumnShape& AShape,
                             const TInferOptions& AOptions, uint64_t AValues, bool AUnique,
                             std::optional<TColumnType>& AType) {
  TColumnType type;
  switch (AReport.Kind) {
    case TProfileKind::Number:
      // A code's digits are its shape; numbers beyond 18 digits are beyond %%NUM%%.
      if (AShape.LeadingZero() || !WithinNumberTag(AReport, AShape)) break;
      {
        std::string p = NumberPattern(AReport, AShape, AUnique, AValues, type);
        AType = type;
        return p;
      }
    case TProfileKind::Date: {
      std::string p = DatePattern(AReport, type);
      AType = type;
      return p;
    }
    case TProfileKind::DateTime: {
      std::string p = DateTimePattern(AReport, type);
      AType = type;
      return p;
    }
    case TProfileKind::Time: return TimePattern(AReport);
    default: break;
  }
  return TextPattern(AReport, AShape, AOptions, AValues, AUnique);
}

bool ContainsNoCase(std::string_view AText, std::string_view AWord) {
  std::string lower(AText);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(AWord) != std::string::npos;
}

// Values all different: counted exactly up to TColumnProfile::kExactDistinct; beyond, an
// estimate of the distinct values within 3% of the values (its error is about 1%).
bool LooksUnique(const TColumnReport& AReport, uint64_t AValues, const TInferOptions& AOptions) {
  if (AValues < AOptions.minCount) return false;
  if (AReport.DistinctExact) return AReport.Distinct == AValues;
  return static_cast<double>(AReport.Distinct) >= 0.97 * static_cast<double>(AValues);
}

}  // namespace

void TSourceTable::Start(const std::vector<std::string>& AColumns) {
  schema.columns = AColumns;
  schema.declaredTypes.resize(AColumns.size());
  FProfile.Reset(AColumns);
  FShapes.assign(AColumns.size(), TColumnShape());
}

void TSourceTable::AddRow(const std::vector<std::string_view>& AValues,
                          const std::vector<uint8_t>& ANulls) {
  for (size_t c = 0; c < FShapes.size(); ++c) {
    if (ANulls[c]) {
      FProfile.Column(c).AddNull();
    } else {
      FProfile.Column(c).Add(AValues[c]);
      FShapes[c].Add(AValues[c]);
    }
  }
  FProfile.EndRow();
}

TProfileReport TSourceTable::Report() const { return FProfile.Report(kMaxCategories + 1); }

std::optional<TColumnType> DeclaredColumnType(std::string_view ADeclared, int AScale) {
  if (ADeclared.empty()) return std::nullopt;
  const auto has = [&](std::string_view w) { return ContainsNoCase(ADeclared, w); };
  if (has("bool")) return TColumnType{TColumnKind::Boolean, 0};
  if (has("uuid")) return TColumnType{TColumnKind::Uuid, 0};
  if (has("timestamp") || has("datetime")) return TColumnType{TColumnKind::Timestamp, 0};
  if (has("date")) return TColumnType{TColumnKind::Date, 0};
  if (has("int")) return TColumnType{TColumnKind::Integer, 0};
  if (has("numeric") || has("decimal")) {
    // numeric(P,S): S digits after the point.
    const size_t comma = ADeclared.find(',');
    int scale = AScale;
    if (comma != std::string_view::npos)
      scale = std::atoi(std::string(ADeclared.substr(comma + 1)).c_str());
    return TColumnType{TColumnKind::Numeric, std::clamp(scale, 0, 18)};
  }
  if (has("real") || has("floa") || has("doub"))
    return TColumnType{TColumnKind::Numeric, std::clamp(AScale, 0, 18)};
  return std::nullopt;
}

namespace {

// Whether a column's values are all of a declared type, so that made values load into it.
bool ValuesFit(const TColumnType& AType, const TColumnReport& AReport, const TColumnShape& AShape) {
  if (AReport.Kind == TProfileKind::Empty) return true;
  switch (AType.kind) {
    case TColumnKind::Integer:
      return AReport.Kind == TProfileKind::Number && AShape.MaxScale() == 0;
    case TColumnKind::Numeric: return AReport.Kind == TProfileKind::Number;
    case TColumnKind::Date: return AReport.Kind == TProfileKind::Date;
    case TColumnKind::Timestamp:
      return AReport.Kind == TProfileKind::DateTime || AReport.Kind == TProfileKind::Date;
    case TColumnKind::Uuid: return AShape.AllUuids();
    case TColumnKind::Boolean: return AReport.TopExact && AReport.Distinct <= 2;
    case TColumnKind::Text: break;
  }
  return true;
}

// A key of text whose shapes have too few values for its rows (or too many to count): letters
// and digits as long as the values (at most 24), or longer, with twice as many values as the
// rows.
std::string UniqueTextPattern(const TColumnReport& AReport, uint64_t AValues) {
  // 36^24 stays below the most values one piece of a unique pattern may have.
  uint64_t length = std::clamp<uint64_t>(AReport.MaxLength, 1, 24);
  while (std::pow(36.0, static_cast<double>(length)) < 2.0 * static_cast<double>(AValues)) ++length;
  return "[A-Z0-9]{" + std::to_string(length) + "}%%UNIQUE%%";
}

}  // namespace

TInferredColumn InferColumn(const TColumnReport& AReport, const TColumnShape& AShape,
                            const TColumnFacts& AFacts, const TInferOptions& AOptions) {
  TInferredColumn out;
  const uint64_t values = AReport.Rows - AReport.Nulls;
  std::optional<TColumnType> declared = DeclaredColumnType(AFacts.declaredType, AShape.MaxScale());
  if (declared && !ValuesFit(*declared, AReport, AShape)) declared.reset();
  // A boolean's values (t and f, true and false) are no one's: each is copied.
  TInferOptions options = AOptions;
  if (declared && declared->kind == TColumnKind::Boolean) options.minCount = 1;
  const std::string nulls =
      AReport.Nulls > 0 ? "%%NULL:" + PercentText(AReport.Nulls, AReport.Rows) + "%%" : "";
  const bool unique = AFacts.unique || LooksUnique(AReport, values, options);
  if (values == 0) {
    out.pattern = "%%NULL:100%%";
  } else if (AShape.AllUuids()) {
    out.pattern = nulls + "%%UUID%%";
    out.type = TColumnType{TColumnKind::Uuid, 0};
  } else {
    std::string described = DescribedPattern(AReport, AShape, options, values, unique, out.type);
    if (AFacts.unique && AReport.Kind == TProfileKind::Text &&
        described.find("%%UNIQUE%%") == std::string::npos)
      described = UniqueTextPattern(AReport, values);
    const std::vector<const TTopValue*> copied = CopiedValues(AReport, options);
    uint64_t copiedCount = 0;
    for (const TTopValue* t : copied) copiedCount += t->Count;
    const bool categorical = !unique && AReport.TopExact && AReport.Distinct <= kMaxCategories &&
                             copiedCount * 2 >= values;
    if (categorical) {
      std::string pick = "%%PICK:";
      for (size_t i = 0; i < copied.size(); ++i) {
        if (i) pick += ',';
        pick += PickValue(copied[i]->Value) + "=" + std::to_string(copied[i]->Count);
      }
      pick += "%%";
      std::vector<std::pair<std::string, uint64_t>> items{{pick, copiedCount}};
      // The rare values' share, described, when it is a twentieth or more.
      if ((values - copiedCount) * 40 >= values && !described.empty())
        items.emplace_back(described, values - copiedCount);
      described = WeightedAlternatives(items);
    }
    out.pattern = nulls + described;
  }
  if (declared) out.type = declared;
  return out;
}

namespace {

std::string ColumnLine(const std::string& AName, const std::string& APattern) {
  return AName + "=" + APattern;
}

// Names a data set can take, each different from the others in ASCII case: a column name
// without '=' (which ends the name of a Name=Pattern line) and without a leading '@' (which
// would leave the column out), a table name without / or \\ and without a leading dot; a
// name that is still no SQL name becomes column_N or table_N. A second name of one spelling
// gets _2, _3...
std::vector<std::string> UsableNames(const std::vector<std::string>& ANames, bool ATables) {
  std::vector<std::string> out;
  std::set<String> taken;
  for (size_t i = 0; i < ANames.size(); ++i) {
    std::string name = ANames[i];
    for (char& c : name) {
      if (c == '\0' || (ATables ? c == '/' || c == '\\' : c == '=')) c = '_';
    }
    if (!name.empty() && name[0] == (ATables ? '.' : '@')) name[0] = '_';
    if (name.empty() || !SQLNameProblem(Utf8ToString(name), ATables, TNameTarget::Database).empty())
      name = (ATables ? "table_" : "column_") + std::to_string(i + 1);
    std::string unique = name;
    for (int n = 2; !taken.insert(rtl::UpperCase(Utf8ToString(unique))).second; ++n)
      unique = name + "_" + std::to_string(n);
    out.push_back(unique);
  }
  return out;
}

// The names a data set gives the tables and their columns.
struct TSetNames {
  std::vector<std::string> tables;
  std::vector<std::vector<std::string>> columns;
};

TSetNames SetNames(const std::vector<const TSourceTable*>& ATables) {
  TSetNames names;
  std::vector<std::string> tables;
  for (const TSourceTable* t : ATables) {
    tables.push_back(t->schema.name);
    names.columns.push_back(UsableNames(t->schema.columns, false));
  }
  names.tables = UsableNames(tables, true);
  return names;
}

int IndexOf(const std::vector<std::string>& AList, const std::string& AItem) {
  const auto it = std::find(AList.begin(), AList.end(), AItem);
  return it == AList.end() ? -1 : static_cast<int>(it - AList.begin());
}

// Where column AColumn of table ATable holds a foreign key to a table of the set:
// "table.column" in the set's names (empty: none).
std::string ReferenceOf(size_t ATable, size_t AColumn,
                        const std::vector<const TSourceTable*>& ATables, const TSetNames& ANames) {
  const TSourceTableSchema& schema = ATables[ATable]->schema;
  for (const TSourceForeignKey& fk : schema.foreignKeys) {
    int target = -1;
    for (size_t t = 0; t < ATables.size(); ++t)
      if (ATables[t]->schema.name == fk.refTable) target = static_cast<int>(t);
    if (target < 0) continue;
    const auto& targetSchema = ATables[static_cast<size_t>(target)]->schema;
    for (size_t i = 0; i < fk.columns.size() && i < fk.refColumns.size(); ++i) {
      const int refColumn = IndexOf(targetSchema.columns, fk.refColumns[i]);
      if (fk.columns[i] != schema.columns[AColumn] || refColumn < 0) continue;
      return ANames.tables[static_cast<size_t>(target)] + "." +
             ANames.columns[static_cast<size_t>(target)][static_cast<size_t>(refColumn)];
    }
  }
  return {};
}

struct TInferredTable {
  std::vector<std::string> lines;     // Name=Pattern with relations
  std::vector<std::string> ownLines;  // Name=Pattern, relations described by their values
  std::vector<std::pair<std::string, TColumnType>> types;
  std::vector<std::string> key;
};

// Table ATable of ATables; AWithRelations: foreign keys to tables of ATables as %%REF%%.
TInferredTable InferTable(size_t ATable, const std::vector<const TSourceTable*>& ATables,
                          const TSetNames& ANames, bool AWithRelations,
                          const TInferOptions& AOptions) {
  TInferredTable out;
  const TSourceTable& table = *ATables[ATable];
  const std::vector<std::string>& names = ANames.columns[ATable];
  const TProfileReport report = table.Report();
  const auto& key = table.schema.primaryKey;
  for (const std::string& k : key)
    if (const int c = IndexOf(table.schema.columns, k); c >= 0)
      out.key.push_back(names[static_cast<size_t>(c)]);
  for (size_t c = 0; c < report.Columns.size(); ++c) {
    const std::string& name = names[c];
    TColumnFacts facts;
    facts.declaredType = table.schema.declaredTypes[c];
    facts.unique = key.size() == 1 && key[0] == table.schema.columns[c];
    const TInferredColumn column = InferColumn(report.Columns[c], table.Shape(c), facts, AOptions);
    out.ownLines.push_back(ColumnLine(name, column.pattern));
    const std::string reference = AWithRelations ? ReferenceOf(ATable, c, ATables, ANames) : "";
    // A relation is one tag alone, so the data set declares the foreign key; its type is the
    // referenced column's.
    if (!reference.empty()) {
      out.lines.push_back(ColumnLine(name, "%%REF:" + reference + "%%"));
      continue;
    }
    out.lines.push_back(ColumnLine(name, column.pattern));
    if (column.type) out.types.emplace_back(name, *column.type);
  }
  return out;
}

rtl::TStringList ToStringList(const std::vector<std::string>& ALines) {
  rtl::TStringList list;
  for (const std::string& l : ALines) list.Add(Utf8ToString(l));
  return list;
}

}  // namespace

TDataSetDescription InferDataSet(const std::vector<const TSourceTable*>& ATables,
                                 const TInferOptions& AOptions) {
  TDataSetDescription set;
  const TSetNames names = SetNames(ATables);
  for (size_t i = 0; i < ATables.size(); ++i) {
    const TInferredTable inferred = InferTable(i, ATables, names, true, AOptions);
    TTableDescription table;
    table.name = Utf8ToString(names.tables[i]);
    table.rows = static_cast<int64_t>(ATables[i]->Rows());
    table.columns = ToStringList(inferred.lines);
    for (const std::string& k : inferred.key) table.key.push_back(Utf8ToString(k));
    for (const auto& [name, type] : inferred.types)
      table.types.emplace_back(Utf8ToString(name), type);
    set.tables.push_back(std::move(table));
  }
  return set;
}

std::vector<std::string> InferColumnLines(const TSourceTable& ATable,
                                          const TInferOptions& AOptions) {
  const std::vector<const TSourceTable*> tables{&ATable};
  return InferTable(0, tables, SetNames(tables), false, AOptions).ownLines;
}

std::string InferSettingsText(const std::vector<const TSourceTable*>& ATables,
                              const TInferOptions& AOptions) {
  TGenerateInputs inputs;
  TStoredSettingsList sets;
  const TSetNames names = SetNames(ATables);
  for (size_t i = 0; i < ATables.size(); ++i) {
    const TInferredTable inferred = InferTable(i, ATables, names, false, AOptions);
    auto set = std::make_unique<TStoredSettings>(Utf8ToString(names.tables[i]));
    for (const std::string& line : inferred.ownLines) set->Settings().Add(Utf8ToString(line));
    if (i == 0) {
      inputs.Columns = ToStringList(inferred.ownLines);
      inputs.Rows = rtl::IntToStr(static_cast<int64_t>(ATables[i]->Rows()));
    }
    sets.Add(std::move(set));
  }
  TVHashedStringList list(256);
  SaveSettingsToList(list, inputs, sets);
  return rtl::StringToUtf8(list.Text());
}
