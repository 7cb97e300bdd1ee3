#include "generator/ValueDistribution.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "rtl/AsciiText.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

// Below this the normal's distribution function is no longer exact in double precision
// (its argument passes -37.5): a range holding less of a shape is refused.
constexpr double kLeastMass = 1e-300;

// Where the normal's density underflows (e^(-37^2/2) is about 1e-298).
constexpr double kFarthestZ = 37;

// A narrow truncated normal accepts more than a third of its tries.
constexpr int kMaxNarrowTries = 200;

// Rejection-inversion accepts nearly every try (above 98 in 100 for exponents from 0.01 to
// 50 and any range size); the bound only makes termination certain.
constexpr int kMaxZipfTries = 64;

StringView TrimBlanks(StringView s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// An offset from a continuous position t in [0, last + 1): its whole part. The position
// lies in that interval by construction; the inverse functions may put it a few units in
// the last place outside, which must still name an offset of the range.
uint64_t WholeOffset(double t, uint64_t last) {
  if (!(t >= 0)) return 0;
  if (t >= static_cast<double>(last)) {
    // Doubles near 2^64 are coarser than 1: compare in whole numbers.
    if (t >= 18446744073709551616.0) return last;
    const uint64_t whole = static_cast<uint64_t>(t);
    return whole > last ? last : whole;
  }
  return static_cast<uint64_t>(t);
}

uint64_t UniformOffset(uint64_t last) {
  if (last == std::numeric_limits<uint64_t>::max())
    return (rtl::Random64(1ull << 32) << 32) | rtl::Random64(1ull << 32);
  return rtl::Random64(last + 1);
}

// A standard normal variate truncated to [lowZ, highZ].
double DrawTruncatedNormal(const TRangeShape& s) {
  if (s.narrow) {
    // The density within the interval is at least 1/e of its peak: few tries.
    double z = s.peakZ;
    for (int tries = 0; tries < kMaxNarrowTries; ++tries) {
      z = s.lowZ + rtl::RandomUnit() * (s.highZ - s.lowZ);
      if (rtl::RandomUnit() < std::exp(-(z - s.peakZ) * (z + s.peakZ) / 2)) break;
    }
    return z;
  }
  const double t = rtl::RandomUnit() * (s.massBelow + s.massAbove);
  if (t < s.massBelow || s.massAbove <= 0) return NormalQuantile(s.cdfLow + t);
  return -NormalQuantile(s.cdfMirror + (t - s.massBelow));
}

// The truncation of a normal to [lowZ, highZ]; false when it holds too little to draw from.
bool SetNormalMass(double lowZ, double highZ, TRangeShape& s, String& problem) {
  s.lowZ = lowZ;
  s.highZ = highZ;
  s.peakZ = lowZ > 0 ? lowZ : highZ < 0 ? highZ : 0;
  const double far = std::max({std::fabs(lowZ), std::fabs(highZ), 1.0});
  // Narrow: the interval times its furthest point at most 1, so the density falls by at
  // most e within it; there the distribution function's differences would lose digits.
  s.narrow = (highZ - lowZ) * far <= 1;
  s.cdfLow = NormalCdf(lowZ);
  s.cdfMirror = NormalCdf(-highZ);
  s.massBelow = lowZ < 0 ? NormalCdf(std::min(highZ, 0.0)) - s.cdfLow : 0;
  s.massAbove = highZ > 0 ? NormalCdf(-std::max(lowZ, 0.0)) - s.cdfMirror : 0;
  const bool held =
      s.narrow ? std::fabs(s.peakZ) < kFarthestZ : s.massBelow + s.massAbove >= kLeastMass;
  if (!held) {
    problem = u"leaves almost none of its distribution within the bounds";
    return false;
  }
  return true;
}

// The functions of rejection-inversion for P(k) ~ k^-s (Hörmann and Derflinger): the hat
// h(x) = x^-s, its integral H(x) = (x^(1-s) - 1) / (1 - s) (log x for s = 1), and H's
// inverse, written with log1p and expm1 so that s near 1 loses nothing.
double Log1pOver(double x) {
  return std::fabs(x) > 1e-8 ? std::log1p(x) / x : 1 - x * (0.5 - x * (1.0 / 3 - 0.25 * x));
}
double Expm1Over(double x) {
  return std::fabs(x) > 1e-8 ? std::expm1(x) / x : 1 + x * 0.5 * (1 + x / 3 * (1 + 0.25 * x));
}
double ZipfHat(double x, double s) { return std::exp(-s * std::log(x)); }
double ZipfHatIntegral(double x, double s) {
  const double lx = std::log(x);
  return Expm1Over((1 - s) * lx) * lx;
}
double ZipfHatIntegralInverse(double y, double s) {
  double t = y * (1 - s);
  if (t < -1) t = -1;  // rounding only: H's values keep t above -1
  return std::exp(Log1pOver(t) * y);
}

uint64_t DrawZipf(const TRangeShape& s) {
  const double n = static_cast<double>(s.last) + 1;
  double k = 1;
  for (int tries = 0; tries < kMaxZipfTries; ++tries) {
    const double u = s.hatLast + rtl::RandomUnit() * (s.hatFirst - s.hatLast);
    const double x = ZipfHatIntegralInverse(u, s.exponent);
    k = std::floor(x + 0.5);
    if (k < 1) k = 1;
    if (k > n) k = n;
    if (k - x <= s.acceptBelow ||
        u >= ZipfHatIntegral(k + 0.5, s.exponent) - ZipfHat(k, s.exponent))
      break;
  }
  return WholeOffset(k - 1, s.last);
}

uint64_t DrawOrdered(uint64_t last, int64_t row, int64_t rowCount) {
  if (rowCount <= 0) return UniformOffset(last);
  using u128 = unsigned __int128;
  const u128 values = static_cast<u128>(last) + 1;
  const int64_t k = row < 1 ? 0 : row > rowCount ? rowCount - 1 : row - 1;
  const u128 from = values * static_cast<uint64_t>(k) / static_cast<uint64_t>(rowCount);
  const u128 to = values * (static_cast<uint64_t>(k) + 1) / static_cast<uint64_t>(rowCount);
  // Fewer values than rows: some slices hold none, and their rows take the next value.
  if (to == from) return static_cast<uint64_t>(from);
  return static_cast<uint64_t>(from) + UniformOffset(static_cast<uint64_t>(to - from - 1));
}

bool Positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool ReadRangeShape(StringView AText, TRangeShapeText& AShape, String& AProblem) {
  const StringView text = TrimBlanks(AText);
  const size_t colon = text.find(u':');
  const StringView name = TrimBlanks(text.substr(0, colon));
  const StringView params = colon == StringView::npos ? StringView() : text.substr(colon + 1);
  struct Form {
    StringView name;
    TRangeShapeKind kind;
    int params;
    StringView shape;
  };
  static constexpr Form kForms[] = {
      {u"ordered", TRangeShapeKind::Ordered, 0, u"ordered"},
      {u"normal", TRangeShapeKind::Normal, 2, u"normal:Mean,Deviation"},
      {u"lognormal", TRangeShapeKind::LogNormal, 2, u"lognormal:Median,Sigma"},
      {u"exponential", TRangeShapeKind::Exponential, 1, u"exponential:Mean"},
      {u"zipf", TRangeShapeKind::Zipf, 1, u"zipf:Exponent"},
  };
  for (const Form& form : kForms) {
    if (!rtl::SameText(name, form.name)) continue;
    const size_t comma = params.find(u',');
    const int given = colon == StringView::npos ? 0 : comma == StringView::npos ? 1 : 2;
    if (given != form.params || (given == 2 && params.find(u',', comma + 1) != StringView::npos)) {
      AProblem =
          u"writes its shape as \"" + String(text) + u"\"; the form is " + String(form.shape);
      return false;
    }
    AShape = TRangeShapeText{form.kind, TrimBlanks(params.substr(0, comma)),
                             given == 2 ? TrimBlanks(params.substr(comma + 1)) : StringView()};
    return true;
  }
  AProblem = u"names no shape in \"" + String(text) +
             u"\" (ordered, normal, lognormal, exponential or zipf)";
  return false;
}

bool SplitShapeItem(StringView AParams, StringView& ABounds, StringView& AShape) {
  const size_t first = AParams.find(u',');
  const size_t second = first == StringView::npos ? first : AParams.find(u',', first + 1);
  // Nothing after the comma names no shape: the parameters stay as they are read without one.
  if (second == StringView::npos || TrimBlanks(AParams.substr(second + 1)).empty()) {
    ABounds = AParams;
    AShape = {};
    return false;
  }
  ABounds = AParams.substr(0, second);
  AShape = AParams.substr(second + 1);
  return true;
}

bool ReadShapeNumber(StringView AText, double& AValue) {
  StringView t = TrimBlanks(AText);
  if (!t.empty() && t.front() == u'+') t.remove_prefix(1);
  if (t.empty() || t.size() > 64) return false;
  std::string ascii;
  for (char16_t c : t) {
    // Digits, a sign, a point and an exponent: from_chars would take "inf" and "nan" too.
    if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'e' || c == u'E'))
      return false;
    ascii.push_back(static_cast<char>(c));
  }
  double v = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v)) return false;
  AValue = v;
  return true;
}

double NormalCdf(double z) { return 0.5 * std::erfc(-z * 0.70710678118654752440); }

double NormalQuantile(double p) {
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  if (!(p < 1)) return std::numeric_limits<double>::infinity();
  // Acklam's rational approximation (relative error below 1.2e-9), then a Halley step on
  // the exact distribution function (its cubic convergence leaves the rounding alone).
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                 -2.759285104469687e+02, 1.383577518672690e+02,
                                 -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                 -1.556989798598866e+02, 6.680131188771972e+01,
                                 -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                 -2.400758277161838e+00, -2.549732539343734e+00,
                                 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                 2.445134137142996e+00, 3.754408661907416e+00};
  constexpr double kLow = 0.02425;
  double x;
  auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  };
  if (p < kLow) {
    x = tail(std::sqrt(-2 * std::log(p)));
  } else if (p <= 1 - kLow) {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    x = -tail(std::sqrt(-2 * std::log1p(-p)));
  }
  constexpr double kSqrt2Pi = 2.50662827463100050242;
  const double e = NormalCdf(x) - p;
  const double u = e * kSqrt2Pi * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

bool MakeNormalShape(double AMean, double ADeviation, uint64_t ALast, TRangeShape& AShape,
                     String& AProblem) {
  if (!Positive(ADeviation)) {
    AProblem = u"has a deviation that is not above 0";
    return false;
  }
  TRangeShape s;
  s.kind = TRangeShapeKind::Normal;
  s.last = ALast;
  s.center = AMean;
  s.spread = ADeviation;
  const double high = static_cast<double>(ALast) + 0.5;
  if (!SetNormalMass((-0.5 - AMean) / ADeviation, (high - AMean) / ADeviation, s, AProblem))
    return false;
  AShape = s;
  return true;
}

bool MakeLogNormalShape(double AMedian, double ASigma, double AShift, uint64_t ALast,
                        TRangeShape& AShape, String& AProblem) {
  if (!Positive(AMedian)) {
    AProblem = u"has a median that is not above 0";
    return false;
  }
  if (!Positive(ASigma)) {
    AProblem = u"has a sigma that is not above 0";
    return false;
  }
  const double low = AShift - 0.5;
  const double high = AShift + static_cast<double>(ALast) + 0.5;
  if (!(high > 0)) {
    AProblem = u"has no value above 0 within its bounds, where a log-normal lies";
    return false;
  }
  TRangeShape s;
  s.kind = TRangeShapeKind::LogNormal;
  s.last = ALast;
  s.center = std::log(AMedian);
  s.spread = ASigma;
  s.shift = AShift;
  const double lowZ =
      low > 0 ? (std::log(low) - s.center) / ASigma : -std::numeric_limits<double>::infinity();
  if (!SetNormalMass(lowZ, (std::log(high) - s.center) / ASigma, s, AProblem)) return false;
  AShape = s;
  return true;
}

bool MakeExponentialShape(double AMean, uint64_t ALast, TRangeShape& AShape, String& AProblem) {
  if (!Positive(AMean)) {
    AProblem = u"has a mean that is not above 0";
    return false;
  }
  TRangeShape s;
  s.kind = TRangeShapeKind::Exponential;
  s.last = ALast;
  s.mean = AMean;
  s.heldMass = -std::expm1(-(static_cast<double>(ALast) + 1) / AMean);
  if (!(s.heldMass >= kLeastMass)) {
    AProblem = u"has a mean too large for its range";
    return false;
  }
  AShape = s;
  return true;
}

bool MakeZipfShape(double AExponent, uint64_t ALast, TRangeShape& AShape, String& AProblem) {
  if (!Positive(AExponent)) {
    AProblem = u"has an exponent that is not above 0";
    return false;
  }
  TRangeShape s;
  s.kind = TRangeShapeKind::Zipf;
  s.last = ALast;
  s.exponent = AExponent;
  const double n = static_cast<double>(ALast) + 1;
  s.hatFirst = ZipfHatIntegral(1.5, AExponent) - 1;
  s.hatLast = ZipfHatIntegral(n + 0.5, AExponent);
  s.acceptBelow = 2 - ZipfHatIntegralInverse(
                          ZipfHatIntegral(2.5, AExponent) - ZipfHat(2, AExponent), AExponent);
  AShape = s;
  return true;
}

TRangeShape OrderedShape(uint64_t ALast) {
  TRangeShape s;
  s.kind = TRangeShapeKind::Ordered;
  s.last = ALast;
  return s;
}

uint64_t DrawOffset(const TRangeShape& AShape, int64_t ARow, int64_t ARowCount) {
  switch (AShape.kind) {
    case TRangeShapeKind::Uniform: break;
    case TRangeShapeKind::Ordered: return DrawOrdered(AShape.last, ARow, ARowCount);
    case TRangeShapeKind::Normal:
      return WholeOffset(AShape.center + AShape.spread * DrawTruncatedNormal(AShape) + 0.5,
                         AShape.last);
    case TRangeShapeKind::LogNormal: {
      const double y = std::exp(AShape.center + AShape.spread * DrawTruncatedNormal(AShape));
      return WholeOffset(y - AShape.shift + 0.5, AShape.last);
    }
    case TRangeShapeKind::Exponential:
      return WholeOffset(-AShape.mean * std::log1p(-rtl::RandomUnit() * AShape.heldMass),
                         AShape.last);
    case TRangeShapeKind::Zipf: return DrawZipf(AShape);
  }
  return UniformOffset(AShape.last);
}
