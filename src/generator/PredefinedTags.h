// Predefined tags: the fixed %%...%% tags that insert the row number, the current or a
// random date and time, or the value of another column of the same row. Each kind has a
// template (what the user sees) from which the text searched for is derived.
//
// Two ways to evaluate them, giving the same values:
//   - a tag whose text is known when the run is compiled is read once into a TTagPlan, and
//     each row appends its result with AppendTagResult (the row program's steps);
//   - EvaluateTags runs the general pass over a value's text: every kind in order, each over
//     the whole text, in one linear pass per kind.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "generator/TextTransforms.h"
#include "generator/ValueDistribution.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

// The kinds of predefined tag, in the order they are evaluated.
enum TPredefinedTagKind : uint8_t {
  ptColumn,
  ptRow,
  ptRowRange,
  ptDate,
  ptDateRange,
  ptTime,
  ptTimeRange,
  ptDateTime,
  ptDateTimeRange,
  ptFormatDT,
};

// The text shown to the user for each kind, indexed by TPredefinedTagKind; it also defines what
// is searched for. The count of kinds and the set of all of them follow from this table.
inline constexpr std::array kPredefinedTagTemplates = std::to_array<std::u16string_view>({
    u"%%=Name%%",
    u"%%ROW%%",
    u"%%ROW:First,Increment%%",
    u"%%DATE%%",
    u"%%DATE:Start,End%%",
    u"%%TIME%%",
    u"%%TIME:Start,End%%",
    u"%%DATETIME%%",
    u"%%DATETIME:Start,End%%",
    u"%%FORMATDT:yyyy-mm-dd hh:nn:ss,Start,End%%",
});
constexpr int kPredefinedTagCount = static_cast<int>(kPredefinedTagTemplates.size());
// ptFormatDT is the last kind: a kind added after it needs its template here (and the
// other way round).
static_assert(ptFormatDT + 1 == kPredefinedTagCount, "one template per kind");

// A set of kinds: bit i stands for kind i.
using TPredefinedTagSet = uint16_t;
static_assert(kPredefinedTagCount <= 16, "the set holds every kind");
constexpr TPredefinedTagSet PredefinedTagBit(TPredefinedTagKind k) {
  return static_cast<TPredefinedTagSet>(1u << k);
}
// Every kind's bit, built from the kinds themselves.
constexpr TPredefinedTagSet kAllPredefinedTags = [] {
  TPredefinedTagSet all = 0;
  for (int k = 0; k < kPredefinedTagCount; ++k)
    all |= PredefinedTagBit(static_cast<TPredefinedTagKind>(k));
  return all;
}();
static_assert(kAllPredefinedTags == (1u << kPredefinedTagCount) - 1,
              "the set of all kinds holds each once");

// What is searched for in a value ("%%ROW:" or the whole "%%ROW%%"), and whether the kind
// reads parameters up to the next "%%".
rtl::StringView PredefinedTagPrefix(TPredefinedTagKind k);
bool PredefinedTagHasParams(TPredefinedTagKind k);

// The value cap (see kMaxGeneratedValueLength) applied to a text that tags made longer.
void CutToValueCap(rtl::String& S);

// One tag's parameters, read once. The result of a row is drawn from it by
// AppendTagResult; a plan of ptColumn only names the column (the row program resolves it).
struct TTagPlan {
  TPredefinedTagKind kind = ptRow;
  bool valid = true;  // false: the tag yields the empty string
  // ptRowRange: first + (row - 1) * step.
  int64_t first = 0;
  int64_t step = 1;
  // Ranges: the start as whole milliseconds (or days for ptDateRange) and the span to draw
  // from (days or seconds; 0 = always the start). `now`: the moment is read at each row.
  bool now = false;
  rtl::TDateTime start = 0;
  int64_t span = 0;
  // The start worked out once from `start`: on the millisecond scale (moments) and as a
  // whole day (ptDateRange), so that a row only adds its draw.
  int64_t startMSecs = 0;
  int64_t startDay = 0;
  // The time separator the fixed formats write (the default settings', read once).
  char16_t timeSeparator = u':';
  // ptDateRange, ptDateTimeRange: how the days or seconds spread over 0..span (a third item
  // Start,End,Shape); uniform without one.
  TRangeShape shape;
  // A shape that cannot be read: the tag and its fault; valid is false and a draw raises
  // EBadTagParameters with it (a range without a shape yields nothing instead).
  rtl::String problem;
  // ptFormatDT: the format and the date separator it writes.
  rtl::String format;
  char16_t dateSeparator = u'-';
  // ptColumn: the name referred to.
  rtl::String column;
};

// Reads the parameter text of a tag of kind K (empty for kinds without parameters). Dates
// and times are read with ASettings (year-month-day with '-', times with ':'). A date or
// moment range may name a shape as a third item (ValueDistribution.h): ordered,
// normal:Mean,Deviation (the mean a date or moment, the deviation a duration),
// lognormal:Median,Sigma and exponential:Mean (the median and mean durations after the
// start), zipf:Exponent (rank = distance from the start + 1). A duration is a number of
// days (%%DATE%%) or seconds (%%DATETIME%%), or a number with the unit d, h, m or s.
TTagPlan PlanTag(TPredefinedTagKind K, rtl::StringView AParams,
                 const rtl::TFormatSettings& ASettings);

// Appends the result of a planned tag for row ARow of ARowCount (every kind but ptColumn;
// the row count places an ordered range's value, 0: not known, the whole range). Random
// draws come from the calling thread's random source. A plan with a problem raises
// EBadTagParameters (ValueTags.h).
void AppendTagResult(const TTagPlan& APlan, int64_t ARow, rtl::String& AOut, int64_t ARowCount = 0);

// The problem of the first date or moment range tag in AText (among the kinds in AAllowed)
// whose shape cannot be read, found as the general pass finds tags; empty when none. With
// AAsPattern AText is a pattern: a tag is read from the text the pattern draws for it, and
// parameters holding pattern syntax (a point not written \.) are a problem too.
rtl::String FindRangeShapeProblem(rtl::StringView AText, bool AAsPattern,
                                  TPredefinedTagSet AAllowed,
                                  const rtl::TFormatSettings& ASettings);

// The characters a result of kind K may hold (for the row program's analysis); every
// character when unknown (ptColumn, ptFormatDT).
rtl::StringView TagResultUnits(TPredefinedTagKind K);

// What the general pass needs to know of the row.
struct TTagRow {
  int64_t row = 1;
  int64_t rowCount = 0;  // the run's rows, for ordered ranges (0: not known)
  TPredefinedTagSet allowed = kAllPredefinedTags;
  const rtl::TFormatSettings* settings = nullptr;  // the generator's reading settings
  // Column names and the row's values at the same indexes, for %%=Name%%; either may be
  // empty (then such a tag yields the empty string).
  const std::vector<rtl::String>* names = nullptr;
  const std::vector<rtl::StringView>* values = nullptr;
};

// Evaluates every predefined tag in S: for each allowed kind in order, the whole text is
// searched from its start (tag names ignoring the case of ASCII letters); each tag is
// replaced by its result and the search goes on after it. A kind evaluated later finds
// tags in text inserted by an earlier one. Linear in the length of S for each kind.
// AScratch is a buffer reused between calls.
void EvaluateTags(rtl::String& S, const TTagRow& ARow, rtl::String& AScratch);

// Index of the first name equal to AName ignoring ASCII case, or -1.
int FindColumnName(const std::vector<rtl::String>& ANames, rtl::StringView AName);

// The column a %%=Name%% tag's parameters refer to, with the transforms written after the
// name ("city:upper"): the parameters as written when a column has that name (a name
// holding ':' keeps working), else the name left when ":lower", ":upper" and ":ascii" are
// taken off its end (SplitTextTransforms). -1 (no transforms) when neither names a column.
int FindColumnReference(const std::vector<rtl::String>& ANames, rtl::StringView AParams,
                        TTextTransforms& ATransforms);
