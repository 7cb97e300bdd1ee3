#include "generator/PredefinedTags.h"

#include <array>
#include <cmath>

#include "generator/CompiledPattern.h"
#include "generator/TextSearch.h"
#include "generator/ValueTags.h"
#include "rtl/AsciiText.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "rtl/TextScan.h"

using rtl::String;
using rtl::StringView;

namespace {

struct TPredefinedTagInfo {
  StringView prefix;
  bool hasParams;
};

// The prefix of a template: up to the first `:` (or, lacking one, the first `=`) when a
// "%%" follows it; otherwise the whole template, which then takes no parameters.
constexpr TPredefinedTagInfo DerivePrefix(StringView tpl) {
  size_t at = tpl.find(u':');
  if (at == StringView::npos) at = tpl.find(u'=');
  if (at != StringView::npos && tpl.find(u"%%", at + 1) != StringView::npos) {
    return {tpl.substr(0, at + 1), true};
  }
  return {tpl, false};
}

constexpr std::array<TPredefinedTagInfo, kPredefinedTagCount> kPredefinedTagTable = [] {
  std::array<TPredefinedTagInfo, kPredefinedTagCount> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = DerivePrefix(kPredefinedTagTemplates[i]);
  return t;
}();

// Position of the first "%%" in S at or after From, or npos.
size_t FindTagMark(StringView S, size_t From) {
  for (size_t at = rtl::FindUnit(S, u'%', From); at != StringView::npos;
       at = rtl::FindUnit(S, u'%', at + 1)) {
    if (at + 1 < S.size() && S[at + 1] == u'%') return at;
  }
  return StringView::npos;
}

// Position of Prefix in S at or after From ignoring the case of a..z, or npos.
size_t FindPrefix(StringView Prefix, StringView S, size_t From) {
  return From >= S.size() ? StringView::npos : rtl::FindAsciiText(Prefix, S, From);
}

void SplitComma(StringView P, StringView& before, StringView& after, bool& hasComma) {
  const size_t c = P.find(u',');
  hasComma = c != StringView::npos;
  before = hasComma ? P.substr(0, c) : P;
  after = hasComma ? P.substr(c + 1) : StringView();
}

// "00" .. "99", two units each: a date's parts written by lookup, without dividing by ten.
constexpr auto kTwoDigits = [] {
  std::array<char16_t, 200> t{};
  for (int v = 0; v < 100; ++v) {
    t[static_cast<size_t>(2 * v)] = static_cast<char16_t>(u'0' + v / 10);
    t[static_cast<size_t>(2 * v + 1)] = static_cast<char16_t>(u'0' + v % 10);
  }
  return t;
}();

// Two digits of v (0..99) at d.
void PutTwo(char16_t* d, unsigned v) {
  __builtin_memcpy(d, &kTwoDigits[2 * v], 2 * sizeof(char16_t));
}

// yyyy-mm-dd at d (10 units); the year is one of the calendar's, 1 .. 9999.
void PutIsoDate(char16_t* d, int y, int m, int day) {
  const auto year = static_cast<unsigned>(y);
  PutTwo(d, year / 100);
  PutTwo(d + 2, year % 100);
  d[4] = u'-';
  PutTwo(d + 5, static_cast<unsigned>(m));
  d[7] = u'-';
  PutTwo(d + 8, static_cast<unsigned>(day));
}

// hh:nn:ss at d (8 units) with the given separator.
void PutTime(char16_t* d, int h, int n, int s, char16_t sep) {
  PutTwo(d, static_cast<unsigned>(h));
  d[2] = sep;
  PutTwo(d + 3, static_cast<unsigned>(n));
  d[5] = sep;
  PutTwo(d + 6, static_cast<unsigned>(s));
}

bool InCalendar(int64_t msecs) {
  return msecs >= rtl::kFirstDay * rtl::kMSecsPerDay &&
         msecs < (rtl::kLastDay + 1) * rtl::kMSecsPerDay;
}

// The moment of a range plan for this row: the start plus a whole number of seconds drawn
// from 0..span (uniformly, or as the plan's shape spreads them), on the millisecond scale.
int64_t DrawMoment(const TTagPlan& P, int64_t ARow, int64_t ARowCount) {
  const int64_t start = P.now ? rtl::DateTimeToMSecs(rtl::Now()) : P.startMSecs;
  if (P.shape.kind != TRangeShapeKind::Uniform)
    return start + 1000 * static_cast<int64_t>(DrawOffset(P.shape, ARow, ARowCount));
  if (P.span <= 0) return start;
  // Spans are at most 2^31 seconds given as a number, or the distance of two readable
  // moments: the sum stays far inside 64 bits.
  return start + 1000 * rtl::RandomInt64(P.span + 1);
}

// The settings a fixed-format kind writes with: the default ones, whose separators the
// fixed formats do not use except through `:` (the time separator).
char16_t DefaultTimeSeparator() { return rtl::DefaultFormatSettings().TimeSeparator; }

// A duration in the units of a range of kind K (days or seconds): a number, or a number
// followed by d, h, m or s.
bool ReadDuration(StringView AText, TPredefinedTagKind K, double& AValue) {
  while (!AText.empty() && (AText.back() == u' ' || AText.back() == u'\t')) AText.remove_suffix(1);
  double seconds = 0;
  if (!AText.empty()) {
    switch (rtl::AsciiLower(AText.back())) {
      case u'd': seconds = 86400; break;
      case u'h': seconds = 3600; break;
      case u'm': seconds = 60; break;
      case u's': seconds = 1; break;
      default: break;
    }
  }
  if (seconds > 0) AText.remove_suffix(1);
  double v = 0;
  if (!ReadShapeNumber(AText, v)) return false;
  if (seconds > 0) v = K == ptDateRange ? v * seconds / 86400 : v * seconds;
  AValue = v;
  return true;
}

// The shape of a date or moment range whose bounds are read (AText its third item); false
// with AFault when it cannot be read.
bool ReadTagShape(TTagPlan& plan, StringView AText, const rtl::TFormatSettings& ASettings,
                  String& AFault) {
  TRangeShapeText text;
  if (!ReadRangeShape(AText, text, AFault)) return false;
  const bool days = plan.kind == ptDateRange;
  const uint64_t last = static_cast<uint64_t>(plan.span);
  const String duration = String(u"is no duration (a number of ") + (days ? u"days" : u"seconds") +
                          u", or one with d, h, m or s)";
  double first = 0, second = 0;
  switch (text.kind) {
    case TRangeShapeKind::Uniform: return true;
    case TRangeShapeKind::Ordered: plan.shape = OrderedShape(last); return true;
    case TRangeShapeKind::Normal: {
      rtl::TDateTime mean = 0;
      const bool read = days ? rtl::TryStrToDate(text.first, mean, ASettings)
                             : rtl::TryStrToDateTime(text.first, mean, ASettings);
      if (!read) {
        AFault = String(u"has a mean that is no ") + (days ? u"date" : u"moment");
        return false;
      }
      if (!ReadDuration(text.second, plan.kind, second)) {
        AFault = u"has a deviation that " + duration;
        return false;
      }
      first =
          days
              ? std::floor(mean) - std::floor(plan.start)
              : static_cast<double>(rtl::DateTimeToMSecs(mean) - rtl::DateTimeToMSecs(plan.start)) /
                    1000;
      return MakeNormalShape(first, second, last, plan.shape, AFault);
    }
    case TRangeShapeKind::LogNormal:
      if (!ReadDuration(text.first, plan.kind, first)) {
        AFault = u"has a median that " + duration;
        return false;
      }
      if (!ReadShapeNumber(text.second, second)) {
        AFault = u"has a sigma that is no number";
        return false;
      }
      return MakeLogNormalShape(first, second, 0, last, plan.shape, AFault);
    case TRangeShapeKind::Exponential:
      if (!ReadDuration(text.first, plan.kind, first)) {
        AFault = u"has a mean that " + duration;
        return false;
      }
      return MakeExponentialShape(first, last, plan.shape, AFault);
    case TRangeShapeKind::Zipf:
      if (!ReadShapeNumber(text.first, first)) {
        AFault = u"has an exponent that is no number";
        return false;
      }
      return MakeZipfShape(first, last, plan.shape, AFault);
  }
  return true;
}

// Reads the third item of a date or moment range into the plan; a fault (or bounds that
// cannot be read beside a shape) leaves the plan not valid with its problem.
void PlanShape(TTagPlan& plan, StringView AParams, StringView AShape,
               const rtl::TFormatSettings& ASettings) {
  String fault;
  if (!plan.valid) {
    fault = plan.kind == ptDateRange ? u"has a start or end that is no date"
                                     : u"has a start or end that is no moment";
  } else if (ReadTagShape(plan, AShape, ASettings, fault)) {
    return;
  }
  plan.valid = false;
  plan.shape = TRangeShape();
  plan.problem = String(PredefinedTagPrefix(plan.kind)) + String(AParams) + u"%% " + fault;
}

}  // namespace

StringView PredefinedTagPrefix(TPredefinedTagKind k) { return kPredefinedTagTable[k].prefix; }
bool PredefinedTagHasParams(TPredefinedTagKind k) { return kPredefinedTagTable[k].hasParams; }

void CutToValueCap(String& S) {
  if (S.size() <= kMaxGeneratedValueLength) return;
  S.resize(kMaxGeneratedValueLength);
  if (rtl::IsHighSurrogate(S.back())) S.pop_back();
}

int FindColumnName(const std::vector<String>& ANames, StringView AName) {
  for (size_t i = 0; i < ANames.size(); ++i) {
    if (!ANames[i].empty() && rtl::SameText(ANames[i], AName)) return static_cast<int>(i);
  }
  return -1;
}

int FindColumnReference(const std::vector<String>& ANames, StringView AParams,
                        TTextTransforms& ATransforms) {
  const StringView name = SplitTextTransforms(
      AParams, [&](StringView n) { return FindColumnName(ANames, n) >= 0; }, ATransforms);
  const int i = FindColumnName(ANames, name);
  if (i < 0) ATransforms = {};
  return i;
}

StringView TagResultUnits(TPredefinedTagKind K) {
  switch (K) {
    case ptRow:
    case ptRowRange: return u"-0123456789";
    case ptDate:
    case ptDateRange:
    case ptTime:
    case ptTimeRange:
    case ptDateTime:
    case ptDateTimeRange:
      // The time separator of the default settings is ':' unless the locale says else;
      // the caller adds it.
      return u"-0123456789: ";
    case ptColumn:
    case ptFormatDT: break;
  }
  return {};
}

namespace {

TTagPlan PlanTagParams(TPredefinedTagKind K, StringView P, const rtl::TFormatSettings& ASettings) {
  TTagPlan plan;
  plan.kind = K;
  StringView first, rest;
  bool comma = false;
  switch (K) {
    case ptColumn: plan.column.assign(P); return plan;
    case ptRow:
    case ptDate:
    case ptTime:
    case ptDateTime: plan.now = true; return plan;
    case ptRowRange:
      SplitComma(P, first, rest, comma);
      // 64-bit numbers, as row numbers are; one past that range is unreadable and counts as 0.
      plan.first = rtl::StrToInt64Def(first, 0);
      plan.step = comma ? rtl::StrToInt64Def(rest, 0) : 1;
      return plan;
    case ptDateRange: {
      StringView bounds, shape;
      const bool shaped = SplitShapeItem(P, bounds, shape);
      SplitComma(bounds, first, rest, comma);
      if (!rtl::TryStrToDate(first, plan.start, ASettings)) {
        plan.valid = false;
      } else {
        if (comma) {
          rtl::TDateTime end = 0;
          plan.span = rtl::TryStrToDate(rest, end, ASettings) ? rtl::DaysBetween(plan.start, end)
                                                              : rtl::StrToIntDef(rest, -1);
        }
        plan.valid = plan.span >= 0;
      }
      if (shaped) PlanShape(plan, P, shape, ASettings);
      return plan;
    }
    case ptTimeRange:
    case ptDateTimeRange:
    case ptFormatDT: {
      const bool timeOnly = K == ptTimeRange;
      auto read = [&](StringView text, rtl::TDateTime& v) {
        return timeOnly ? rtl::TryStrToTime(text, v, ASettings)
                        : rtl::TryStrToDateTime(text, v, ASettings);
      };
      StringView range = P, shape;
      const bool shaped = K == ptDateTimeRange && SplitShapeItem(P, range, shape);
      if (K == ptFormatDT) {
        StringView format;
        SplitComma(P, format, range, comma);
        plan.format.assign(format);
        plan.dateSeparator = format.find(u'/') != StringView::npos ? u'/' : ASettings.DateSeparator;
        if (!comma) {
          plan.now = true;
          return plan;
        }
      }
      SplitComma(range, first, rest, comma);
      if (!read(first, plan.start)) {
        plan.valid = false;
      } else {
        if (comma) {
          rtl::TDateTime end = 0;
          plan.span =
              read(rest, end) ? rtl::SecondsBetween(plan.start, end) : rtl::StrToIntDef(rest, -1);
        }
        plan.valid = plan.span >= 0;
      }
      if (shaped) PlanShape(plan, P, shape, ASettings);
      return plan;
    }
  }
  return plan;
}

}  // namespace

TTagPlan PlanTag(TPredefinedTagKind K, StringView P, const rtl::TFormatSettings& ASettings) {
  TTagPlan plan = PlanTagParams(K, P, ASettings);
  plan.startMSecs = rtl::DateTimeToMSecs(plan.start);
  plan.timeSeparator = DefaultTimeSeparator();
  if (K == ptDateRange) plan.startDay = static_cast<int64_t>(std::floor(plan.start));
  return plan;
}

void AppendTagResult(const TTagPlan& P, int64_t ARow, String& R, int64_t ARowCount) {
  if (!P.valid) {
    if (!P.problem.empty()) throw EBadTagParameters(P.problem);
    return;
  }
  int y, m, d, h, n, s;
  switch (P.kind) {
    case ptColumn: return;
    case ptRow: rtl::AppendInt(R, ARow); return;
    case ptRowRange: {
      // A result outside the 64-bit range is empty (as a date outside the calendar), never
      // a number wrapped round to the other end.
      int64_t offset = 0, v = 0;
      if (__builtin_mul_overflow(ARow - 1, P.step, &offset) ||
          __builtin_add_overflow(P.first, offset, &v))
        return;
      rtl::AppendInt(R, v);
      return;
    }
    case ptDateRange: {
      // Whole days: the start day plus a day drawn from 0..span, both ends included.
      int64_t day = P.startDay;
      if (P.shape.kind != TRangeShapeKind::Uniform) {
        day += static_cast<int64_t>(DrawOffset(P.shape, ARow, ARowCount));
      } else if (P.span > 0) {
        day += rtl::RandomInt64(P.span + 1);
      }
      if (day < rtl::kFirstDay || day > rtl::kLastDay) return;  // outside the calendar
      rtl::DecodeDays(day, y, m, d);
      char16_t text[10];
      PutIsoDate(text, y, m, d);
      R.append(text, 10);
      return;
    }
    case ptDate:
    case ptTime:
    case ptDateTime:
    case ptTimeRange:
    case ptDateTimeRange: {
      const int64_t ms = DrawMoment(P, ARow, ARowCount);
      if (!InCalendar(ms)) return;
      rtl::DecodeMSecs(ms, y, m, d, h, n, s);
      const bool date = P.kind == ptDate || P.kind == ptDateTime || P.kind == ptDateTimeRange;
      const bool time = P.kind != ptDate;
      // yyyy-mm-dd hh:nn:ss, or the part the kind writes, in one append.
      char16_t text[19];
      size_t used = 0;
      if (date) {
        PutIsoDate(text, y, m, d);
        used = 10;
      }
      if (date && time) text[used++] = u' ';
      if (time) {
        PutTime(text + used, h, n, s, P.timeSeparator);
        used += 8;
      }
      R.append(text, used);
      return;
    }
    case ptFormatDT: {
      const int64_t ms = DrawMoment(P, ARow, ARowCount);
      if (!InCalendar(ms)) return;
      rtl::TFormatSettings settings = rtl::DefaultFormatSettings();
      settings.DateSeparator = P.dateSeparator;
      settings.TimeSeparator = u':';
      R += rtl::FormatDateTime(P.format, rtl::MSecsToDateTime(ms), settings);
      return;
    }
  }
}

namespace {

// The result of one tag found by the general pass, appended to R.
void AppendFoundTag(TPredefinedTagKind K, StringView P, const TTagRow& ARow, String& R) {
  if (K == ptColumn) {
    if (ARow.names == nullptr || ARow.values == nullptr) return;
    TTextTransforms transforms;
    const int i = FindColumnReference(*ARow.names, P, transforms);
    if (i >= 0 && static_cast<size_t>(i) < ARow.values->size()) {
      const size_t at = R.size();
      R.append((*ARow.values)[static_cast<size_t>(i)]);
      ApplyTextTransforms(transforms, R, at);
    }
    return;
  }
  static const rtl::TFormatSettings kFallback = rtl::TFormatSettings::Invariant();
  AppendTagResult(PlanTag(K, P, ARow.settings ? *ARow.settings : kFallback), ARow.row, R,
                  ARow.rowCount);
}

}  // namespace

void EvaluateTags(String& S, const TTagRow& ARow, String& AScratch) {
  for (int k = 0; k < kPredefinedTagCount; ++k) {
    const auto kind = static_cast<TPredefinedTagKind>(k);
    if ((ARow.allowed & PredefinedTagBit(kind)) == 0) continue;
    const TPredefinedTagInfo& info = kPredefinedTagTable[static_cast<size_t>(k)];
    size_t at = FindPrefix(info.prefix, S, 0);
    if (at == StringView::npos) continue;
    // One pass: the text is copied into the scratch buffer with each tag replaced, and the
    // search goes on after the tag, so a result is never searched by its own kind.
    String& out = AScratch;
    out.clear();
    size_t copied = 0;
    while (at != StringView::npos) {
      size_t end = at + info.prefix.size();
      StringView params;
      if (info.hasParams) {
        const size_t close = FindTagMark(S, end);
        if (close == StringView::npos) break;  // unclosed: this kind stops here
        params = StringView(S).substr(end, close - end);
        end = close + 2;
      }
      out.append(S, copied, at - copied);
      AppendFoundTag(kind, params, ARow, out);
      copied = end;
      if (out.size() > kMaxGeneratedValueLength) break;  // column references multiply text
      at = FindPrefix(info.prefix, S, end);
    }
    out.append(S, copied, String::npos);
    S.swap(out);
    if (S.size() > kMaxGeneratedValueLength) {
      CutToValueCap(S);
      return;
    }
  }
}

namespace {

// The text a pattern draws for AText when that is fixed: characters and escapes (\x is x);
// false when it holds pattern syntax, which draws other text.
bool DrawnAsWritten(StringView AText, String& AOut) {
  AOut.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'\\' && i + 1 < AText.size()) {
      AOut.push_back(AText[++i]);
    } else if (StringView(u".[](){}|?").find(c) != StringView::npos) {
      return false;
    } else {
      AOut.push_back(c);
    }
  }
  return true;
}

}  // namespace

String FindRangeShapeProblem(StringView AText, bool AAsPattern, TPredefinedTagSet AAllowed,
                             const rtl::TFormatSettings& ASettings) {
  String drawn;
  for (const TPredefinedTagKind kind : {ptDateRange, ptDateTimeRange}) {
    if ((AAllowed & PredefinedTagBit(kind)) == 0) continue;
    const StringView prefix = PredefinedTagPrefix(kind);
    for (size_t at = FindPrefix(prefix, AText, 0); at != StringView::npos;) {
      const size_t from = at + prefix.size();
      const size_t close = FindTagMark(AText, from);
      if (close == StringView::npos) break;
      const StringView params = AText.substr(from, close - from);
      StringView bounds, shape;
      if (SplitShapeItem(params, bounds, shape)) {
        // A predefined tag is read from the text the pattern draws: a point there would be
        // any character, and the shape would read on some rows and not on others.
        if (!AAsPattern) {
          drawn.assign(params);
        } else if (!DrawnAsWritten(params, drawn)) {
          return String(prefix) + String(params) +
                 u"%% has pattern syntax in its parameters, which would draw other text on "
                 u"each row: write \\. for a decimal point";
        }
        TTagPlan plan = PlanTag(kind, drawn, ASettings);
        if (!plan.problem.empty()) return std::move(plan.problem);
      }
      at = FindPrefix(prefix, AText, close + 2);
    }
  }
  return {};
}
