// The value tags %%NUM:Min,Max%%, %%NULL:Percent%%, %%LIST:Name%%, %%UUID%% and
// %%PICK:Value=Weight,...%% (and the relation tags of data sets, generator/RelationTags.h): their
// parameters read once (when a run is prepared) and one draw each per row, appended to a
// value without allocating. Draws come from the calling thread's random source (rtl/Random.h).
//
//   TNumRange r;
//   if (ParseNumRange(u"0.00,99.99", r)) AppendNum(r, value);    // "7.05"
//   TNullChance c;
//   if (ParseNullPercent(u"12.5", c) && DrawNull(c)) ...          // NULL one time in eight
//   AppendUuid(value);                                            // "1b4e28ba-2fa1-41d2-883f-0016d3cca427"
//   auto list = ResolveListTag(u"cities");    // built-in list or file
//   list->AppendDraw(value);                  // "Lyon"
//   TPickTable pick;  rtl::String problem;
//   if (ParsePick(u"US=40,GB=20,DE=15", pick, problem)) AppendPick(pick, value);  // "GB"
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "generator/TextTransforms.h"
#include "generator/ValueDistribution.h"
#include "rtl/Random.h"
#include "rtl/StringList.h"
#include "rtl/Strings.h"
#include "rtl/SysUtils.h"
#include "rtl/TextLines.h"

// The templates of the tags, as the tag lists show them (the same form as
// kPredefinedTagTemplates: a name with parameters ends in ':' before them).
inline constexpr std::array kValueTagTemplates = std::to_array<rtl::StringView>({
    u"%%NUM:Min,Max%%",
    u"%%NULL:Percent%%",
    u"%%LIST:Name%%",
    u"%%UUID%%",
    u"%%PICK:Value=Weight,...%%",
    u"%%REF:Table.Column%%",
    u"%%PARENT:Column%%",
});

// --- %%NUM:Min,Max%% -------------------------------------------------------------------

// A range of decimal numbers with a fixed count of digits after the point, as integers
// scaled by 10^Scale: 0.00..99.99 is Min 0, Max 9999, Scale 2.
struct TNumRange {
  int64_t Min = 0;
  int64_t Max = 0;
  int Scale = 0;
  // How the values spread over Min..Max, in units of the last decimal from Min (uniform
  // unless a shape is given).
  TRangeShape Shape;
};

// The most digits after the decimal point a bound may have (10^18 still fits 64 bits).
constexpr int kMaxNumScale = 18;

// Reads "Min,Max": each bound an optional sign, digits, and optionally a point with more
// digits (".5" and "5." are read too); blanks around a bound are ignored. The scale is the
// larger count of digits after the point of the two bounds; Min above Max is swapped.
// False (ARange unchanged) when a bound is unreadable, the comma is missing, a bound has
// more than kMaxNumScale digits after the point, or a scaled bound does not fit 64 bits.
bool ParseNumRange(rtl::StringView AParams, TNumRange& ARange);

// Reads "Min,Max" as ParseNumRange does, or "Min,Max,Shape" with a shape of
// ValueDistribution.h whose numbers are in the units of the bounds: ordered,
// normal:Mean,Deviation, lognormal:Median,Sigma (of the value itself), exponential:Mean (the
// distance from Min) or zipf:Exponent (rank Value - Min + 1; whole numbers only). False
// (ARange unchanged) when it cannot be read: with AProblem empty for unreadable bounds
// without a shape (such a tag yields nothing, as ever), else with AProblem saying what is
// wrong (the run is refused).
bool ParseNumTag(rtl::StringView AParams, TNumRange& ARange, rtl::String& AProblem);

// Appends one number drawn from Min..Max (both included; uniformly unless the range has a
// shape) in decimal, with a minus sign when negative and exactly Scale digits after the point
// when Scale > 0 ("-0.50"). ARow of ARowCount places an ordered range's value (a row count of
// 0: not known, the whole range).
void AppendNum(const TNumRange& ARange, rtl::String& AOut, int64_t ARow = 1, int64_t ARowCount = 0);

// The decimal text of AValue / 10^AScale, as AppendNum writes it.
void AppendScaled(int64_t AValue, int AScale, rtl::String& AOut);

// --- %%NULL:Percent%% ------------------------------------------------------------------

// The chance of a NULL as a threshold for one draw of rtl::Random64(kNullDrawRange): the
// value is NULL when the draw is below Threshold. Percent is kept to 9 digits after the
// point (further digits are dropped), so 0 never and 100 always gives a NULL.
constexpr uint64_t kNullDrawRange = 100'000'000'000ull;  // 100 % in units of 10^-9 %
struct TNullChance {
  uint64_t Threshold = 0;
};

// Reads Percent: a number from 0 to 100, digits with an optional point and decimals, blanks
// around it ignored. False (AChance unchanged) for anything else (signs, exponents, a
// percent sign, more than 100).
bool ParseNullPercent(rtl::StringView AParams, TNullChance& AChance);

// One draw: true when this value is NULL. Always draws exactly once.
inline bool DrawNull(const TNullChance& AChance);

// --- %%UUID%% ---------------------------------------------------------------------------

// Appends a random version-4 UUID in lower case, 36 characters: 122 random bits, the
// version nibble 4 and the variant bits 10.
void AppendUuid(rtl::String& AOut);

// --- %%PICK:Value=Weight,...%% ---------------------------------------------------------

// Values with weights, drawn in O(1) by an alias table: the draw picks one of Count equal
// columns and a point within it; each column holds Span units, the first Keep of which draw
// the column's own value and the rest its alias. Weights are kept as integers (scaled by a
// common power of ten), so the chances are exact and a weight of 0 is never drawn.
struct TPickTable {
  std::vector<rtl::String> Values;
  std::vector<uint64_t> Keep;
  std::vector<uint32_t> Alias;
  uint64_t Span = 0;  // the sum of the scaled weights; Count * Span fits 64 bits
};

// The most digits after the point a weight keeps (further digits are dropped).
constexpr int kMaxPickWeightScale = 9;

// Reads "Value=Weight,Value,...": items split at commas, each a value and optionally '='
// and a weight (a non-negative decimal number, blanks around it ignored; 1 when left
// out). A backslash takes the next character as it is (\, \, \= \%). False (ATable
// unchanged) with AProblem saying what is wrong: no items, a weight that is no number, a
// negative weight, only weights of zero, a lone backslash at the end, or weights too large
// to draw exactly.
bool ParsePick(rtl::StringView AParams, TPickTable& ATable, rtl::String& AProblem);

// The alias columns of ATable (Keep, Alias, Span; Values are left alone) for weights as
// written, one per value, each read as ParsePick reads a weight. False (ATable unchanged)
// with AProblem as ParsePick words it, and ABad the index of the weight at fault (npos when
// the fault is of all of them: only zeros, or too large a sum).
bool BuildPickWeights(const std::vector<rtl::StringView>& AWeights, TPickTable& ATable,
                      rtl::String& AProblem, size_t& ABad);

// One draw of the alias columns: the index of the value drawn.
size_t DrawPickIndex(const TPickTable& ATable);

// Appends one value drawn with the chance weight / sum of weights; one draw of the
// calling thread's random source, no allocation beyond the value's text.
void AppendPick(const TPickTable& ATable, rtl::String& AOut);

// --- %%LIST:Name%% ----------------------------------------------------------------------

// The values a %%LIST:Name%% tag draws from. A list file may give each value a weight: the
// file is weighted when its first line ends in a TAB and a number (digits, an optional sign
// and point); then each line's text after its last TAB is its weight, read as a %%PICK%%
// weight, and the text before it the value (a value may hold TABs itself); a line without a
// TAB weighs 1. Any other file, and every built-in list, draws each line alike, TABs and all.
struct TListValues {
  rtl::TUtf8Lines Lines;  // the values, weights taken off
  // A weighted file's alias table (Values left empty: the values are Lines); no columns
  // when every line is equally likely.
  TPickTable Weights;
  // Why a weighted file's weights cannot be drawn ("line 3 has a negative weight: \"-2\""),
  // or empty.
  rtl::String Problem;

  int Count() const { return Lines.Count(); }
  // Appends one value drawn with its chance; one draw of the calling thread's random
  // source, nothing when the list is empty or its weights have a problem.
  void AppendDraw(rtl::String& AOut) const;
};

// Makes the lines of a list file its values: when the file is weighted (see TListValues),
// the weights are taken off the lines and drawn from, or Problem says why they cannot be.
void ReadListWeights(TListValues& AList);

// The values of a %%LIST:Name%% tag: the built-in list of that name (case of ASCII
// letters ignored), else the lines of the file AName, read with the encodings of rotate
// files (byte-order mark, else UTF-8 when valid, else Windows-1252) and kept as UTF-8, with
// their weights read (ReadListWeights). Raises rtl::EFileError naming the file when it is
// missing or cannot be read, or holds more than rtl::kListFileLimit, or when AName is
// empty. A built-in list is shared (the same values for every call), a file's values belong
// to the result.
std::shared_ptr<const TListValues> ResolveListTag(rtl::StringView AName);

// Whether a %%LIST%% name names a list: a built-in one, or a file that exists (as written or
// without its backslash escapes). Asks the file system; reads nothing.
bool NamesList(rtl::StringView AName);

// Why the weights of the list file AName names cannot be drawn (TListValues::Problem), for
// the pattern check: empty for a built-in list, a file that is not weighted, and one that
// cannot be read (the run says why). Only a file whose start shows a weighted first line is
// read whole, and each file once as it stands (its size and time), so a check run again
// and again while the user types reads a long list at most once.
rtl::String ListWeightsProblem(rtl::StringView AName);

// A %%LIST:Name%% tag's parameters resolved: the values, and the transforms written after
// the name ("cities:upper"; generator/TextTransforms.h).
struct TListTag {
  std::shared_ptr<const TListValues> Values;
  TTextTransforms Transforms;
};

// The lists of one run: each name resolved once, however many tags use it.
class TListTagSources {
 public:
  // The parameters of a %%LIST%% tag as written: the name, as SplitTextTransforms takes it
  // from the transforms after it (with NamesList), resolved as ResolveListTag does; a name
  // escaped as pattern text (sku\.txt) that no file has means the name without the escapes.
  // Parameters given before return the same tag without reading again.
  const TListTag& Resolve(rtl::StringView AParams);
  // The tag of parameters resolved before, or null; reads nothing and changes nothing, so
  // threads may look up at once while nobody resolves.
  const TListTag* Find(rtl::StringView AParams) const {
    const auto found = FLists.find(AParams);
    return found == FLists.end() ? nullptr : &found->second;
  }
  void Clear() { FLists.clear(); }

 private:
  std::map<rtl::String, TListTag, std::less<>> FLists;
};

// A %%PICK%% tag whose parameters cannot be read, or a range tag (%%NUM%%, %%DATE%%,
// %%DATETIME%%) whose shape cannot be read: raised when a run is prepared (Where is
// the name of the column or rotate list that holds it) or, for a tag that only text drawn for a
// row forms, while rows are made (Where empty). The message names the tag and the fault.
class EBadTagParameters : public rtl::Exception {
 public:
  explicit EBadTagParameters(rtl::String AMessage, rtl::String AWhere = {})
      : rtl::Exception(std::move(AMessage)), FWhere(std::move(AWhere)) {}
  const rtl::String& Where() const { return FWhere; }

 private:
  rtl::String FWhere;
};

inline bool DrawNull(const TNullChance& AChance) {
  return rtl::Random64(kNullDrawRange) < AChance.Threshold;
}
