// How a range tag (%%NUM:Min,Max%%, %%DATE:Start,End%%, %%DATETIME:Start,End%%) spreads its
// values over its range when a third item names a shape: a bell (normal), a long tail
// (lognormal, exponential), ranks (zipf), or values that grow with the row (ordered).
// Without one every value of the range is equally likely, drawn as before.
//
// A range is seen here as the whole-number offsets 0..Last from its first value: units of
// the last decimal of a number, days of a date, seconds of a moment. Shapes are truncated
// to the range exactly: a draw never leaves it and is never moved onto a bound.
//
//   TRangeShapeText text;  rtl::String problem;
//   if (!ReadRangeShape(u"normal:250,80", text, problem)) ...   // the name and its texts
//   TRangeShape shape;   // the numbers in offsets, from the tag's own units
//   if (!MakeNormalShape(mean, deviation, last, shape, problem)) ...
//   uint64_t offset = DrawOffset(shape, row, rowCount);          // per row, in 0..Last
#pragma once

#include <cstdint>

#include "rtl/Strings.h"

enum class TRangeShapeKind : uint8_t { Uniform, Ordered, Normal, LogNormal, Exponential, Zipf };

// The third item of a range tag as written: the shape's name and its one or two parameter
// texts (blanks around them removed). Views into the text read.
struct TRangeShapeText {
  TRangeShapeKind kind = TRangeShapeKind::Uniform;
  rtl::StringView first;
  rtl::StringView second;
};

// Reads "ordered", "normal:Mean,Deviation", "lognormal:Median,Sigma", "exponential:Mean" or
// "zipf:Exponent" (names in any case of ASCII letters). False with AProblem ("names no
// shape ...", "takes two parameters ...") for anything else.
bool ReadRangeShape(rtl::StringView AText, TRangeShapeText& AShape, rtl::String& AProblem);

// Splits range tag parameters "Start,End[,Shape]" after the second item: ABounds is
// "Start,End", AShape the rest. False (ABounds all of AParams, AShape empty) when there is no
// second comma or only blanks follow it.
bool SplitShapeItem(rtl::StringView AParams, rtl::StringView& ABounds, rtl::StringView& AShape);

// A plain decimal number ("250", "-0.5", "1e3"); false for anything else, infinities too.
bool ReadShapeNumber(rtl::StringView AText, double& AValue);

// A shape ready to draw from, over the offsets 0..last.
struct TRangeShape {
  TRangeShapeKind kind = TRangeShapeKind::Uniform;
  uint64_t last = 0;
  // Normal and LogNormal: a standard normal variate z truncated to [lowZ, highZ]. The value
  // is center + spread * z (LogNormal: exp of it, less shift). A narrow interval (narrow),
  // where the density changes little, is drawn by rejection from the uniform against the
  // density relative to its peak at peakZ; a wide one by the inverse distribution function,
  // split at 0 into the mass below it (from the lower tail) and above it (from the upper
  // tail), so both parts are drawn where the distribution function is exact.
  double lowZ = 0, highZ = 0;
  bool narrow = false;
  double peakZ = 0;
  double cdfLow = 0, cdfMirror = 0;  // Phi(lowZ), Phi(-highZ)
  double massBelow = 0, massAbove = 0;
  double center = 0, spread = 1;
  double shift = 0;  // LogNormal: the log-normal variable is offset + shift
  // Exponential: mean, and the mass the range holds as -expm1(-(last + 1) / mean).
  double mean = 1, heldMass = 1;
  // Zipf: the exponent and the hat function's constants (rejection-inversion).
  double exponent = 1, hatFirst = 0, hatLast = 0, acceptBelow = 0;
};

// The offsets of a range of Last + 1 values, for each shape, with its parameters in offset
// units. False with AProblem when a parameter is out of its domain (a deviation or mean not
// above 0) or the range holds too little of the distribution to draw from.
//   Normal:      offset + 0.5 rounded down, of a normal(mean, deviation) within [-0.5, Last + 0.5]
//   LogNormal:   the same of a log-normal variable y = offset + AShift with median and sigma
//   Exponential: the whole part of an exponential distance with the given mean, below Last + 1
//   Zipf:        rank offset + 1 with chance proportional to 1 / rank^exponent
bool MakeNormalShape(double AMean, double ADeviation, uint64_t ALast, TRangeShape& AShape,
                     rtl::String& AProblem);
bool MakeLogNormalShape(double AMedian, double ASigma, double AShift, uint64_t ALast,
                        TRangeShape& AShape, rtl::String& AProblem);
bool MakeExponentialShape(double AMean, uint64_t ALast, TRangeShape& AShape, rtl::String& AProblem);
bool MakeZipfShape(double AExponent, uint64_t ALast, TRangeShape& AShape, rtl::String& AProblem);
// Values in row order need nothing but the range.
TRangeShape OrderedShape(uint64_t ALast);

// One offset in 0..Last for row ARow (1-based) of ARowCount. Uniform: every offset equally
// likely. Ordered: drawn uniformly within the (ARow - 1)-th of ARowCount equal slices of the
// range, so the offsets never decrease with the row; with no row count (0) the whole range.
// The others: drawn from the shape in a bounded number of steps, whatever the range.
uint64_t DrawOffset(const TRangeShape& AShape, int64_t ARow, int64_t ARowCount);

// The standard normal distribution function and its inverse (p in (0, 1)), exact to a few
// units in the last place in the lower tail down to 1e-300.
double NormalCdf(double z);
double NormalQuantile(double p);
