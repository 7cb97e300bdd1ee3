// InferColumnType: which tag a whole pattern is, and whether every value it makes is of
// one type. The tag is found as the generator finds it: value tags are taken out of the
// pattern before it is read (so their parameters are never pattern syntax); predefined
// tags are evaluated in the text the pattern draws, so theirs must be plain literal text.
#include <cmath>
#include <vector>

#include "generator/ColumnType.h"
#include "generator/CompiledPattern.h"
#include "generator/RowProgram.h"
#include "generator/ValueTagSteps.h"
#include "rtl/AsciiText.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

using rtl::StringView;

namespace {

constexpr TColumnType kText{};

// True when APattern is exactly one tag of the prefix: the prefix alone, or with
// parameters, the prefix, text without "%%" (AParams) and the closing "%%".
bool IsWholeTag(StringView APattern, StringView APrefix, bool AHasParams, StringView& AParams) {
  if (!rtl::AsciiTextAt(APattern, 0, APrefix)) return false;
  if (!AHasParams) return APattern.size() == APrefix.size();
  const size_t close = APattern.find(u"%%", APrefix.size());
  if (close == StringView::npos || close + 2 != APattern.size()) return false;
  AParams = APattern.substr(APrefix.size(), close - APrefix.size());
  return true;
}

TColumnType ValueTagType(TValueTagKind AKind, StringView AParams) {
  switch (AKind) {
    case TValueTagKind::Num: {
      TNumRange range;
      rtl::String problem;  // a shape that cannot be read refuses the run: no type needed
      if (!ParseNumTag(AParams, range, problem)) return kText;
      return range.Scale == 0 ? TColumnType{TColumnKind::Integer}
                              : TColumnType{TColumnKind::Numeric, range.Scale};
    }
    case TValueTagKind::Uuid: return TColumnType{TColumnKind::Uuid};
    case TValueTagKind::Null:  // NULL, or nothing
    case TValueTagKind::List:
    case TValueTagKind::Pick:
    // Another table's value: the data set gives it the type of the column it comes from.
    case TValueTagKind::Ref:
    case TValueTagKind::Parent: break;
  }
  return kText;
}

bool InCalendar(int64_t AMSecs) {
  return AMSecs >= rtl::kFirstDay * rtl::kMSecsPerDay &&
         AMSecs < (rtl::kLastDay + 1) * rtl::kMSecsPerDay;
}

// First + (row - 1) * Increment for every row up to the limit fits 64 bits.
bool RowRangeFits(StringView AParams) {
  const size_t comma = AParams.find(u',');
  int64_t first = 0, step = 1;
  if (!rtl::TryStrToInt64(AParams.substr(0, comma), first)) return false;
  if (comma != StringView::npos && !rtl::TryStrToInt64(AParams.substr(comma + 1), step))
    return false;
  int64_t offset = 0, last = 0;
  return !__builtin_mul_overflow(kInferredRowsLimit - 1, step, &offset) &&
         !__builtin_add_overflow(first, offset, &last);
}

TColumnType PredefinedTagType(TPredefinedTagKind AKind, StringView AParams) {
  // The moments these tags write separate the time by the locale's separator.
  const bool colonTimes = rtl::DefaultFormatSettings().TimeSeparator == u':';
  switch (AKind) {
    case ptRow: return TColumnType{TColumnKind::Integer};
    case ptRowRange: return RowRangeFits(AParams) ? TColumnType{TColumnKind::Integer} : kText;
    case ptDate: return TColumnType{TColumnKind::Date};
    case ptDateTime: return colonTimes ? TColumnType{TColumnKind::Timestamp} : kText;
    case ptDateRange: {
      const TTagPlan plan = PlanTag(AKind, AParams, TagReadingSettings());
      const auto first = static_cast<int64_t>(std::floor(plan.start));
      const bool fits = plan.valid && first >= rtl::kFirstDay && first + plan.span <= rtl::kLastDay;
      return fits ? TColumnType{TColumnKind::Date} : kText;
    }
    case ptDateTimeRange: {
      const TTagPlan plan = PlanTag(AKind, AParams, TagReadingSettings());
      const int64_t first = rtl::DateTimeToMSecs(plan.start);
      const bool fits = plan.valid && InCalendar(first) && InCalendar(first + 1000 * plan.span);
      return fits && colonTimes ? TColumnType{TColumnKind::Timestamp} : kText;
    }
    default: break;
  }
  return kText;
}

// APattern without the groups it is wrapped in, "((x))" -> "x", when nothing else in it is a
// parenthesis: a group drawn once draws what it holds (a macro tag expands into one).
StringView WithoutWrappingGroups(StringView APattern) {
  size_t depth = 0;
  while (depth < APattern.size() / 2 && APattern[depth] == u'(' &&
         APattern[APattern.size() - 1 - depth] == u')')
    ++depth;
  const StringView inner = APattern.substr(depth, APattern.size() - 2 * depth);
  return inner.find_first_of(u"()") == StringView::npos ? inner : APattern;
}

}  // namespace

TColumnType InferColumnType(StringView APattern, TPredefinedTagSet AAllowed) {
  const StringView inner = WithoutWrappingGroups(APattern);
  if (!rtl::AsciiTextAt(inner, 0, u"%%")) return kText;
  StringView params;
  for (size_t k = 0; k < kValueTagTemplates.size(); ++k) {
    const auto kind = static_cast<TValueTagKind>(k);
    if (IsWholeTag(inner, TValueTagTable::Prefix(kind), TValueTagTable::HasParams(kind), params))
      return ValueTagType(kind, params);
  }
  for (int k = 0; k < kPredefinedTagCount; ++k) {
    const auto kind = static_cast<TPredefinedTagKind>(k);
    if ((AAllowed & PredefinedTagBit(kind)) == 0 ||
        !IsWholeTag(inner, PredefinedTagPrefix(kind), PredefinedTagHasParams(kind), params))
      continue;
    // A predefined tag stands in what the pattern draws: the pattern must draw its own text.
    std::vector<TCompiledPattern::TPiece> pieces;
    const bool drawnAsWritten = TCompiledPattern(inner).TopPieces(pieces) && pieces.size() == 1 &&
                                pieces[0].literal && pieces[0].text == inner;
    return drawnAsWritten ? PredefinedTagType(kind, params) : kText;
  }
  return kText;
}
