#include "generator/PredefinedTags.h"

#include <cmath>

#include "generator/CompiledPattern.h"
#include "generator/TextSearch.h"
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

// Two digits of v (0..99) at d.
void PutTwo(char16_t* d, int v) {
  d[0] = static_cast<char16_t>(u'0' + v / 10);
  d[1] = static_cast<char16_t>(u'0' + v % 10);
}

// yyyy-mm-dd at d (10 units).
void PutIsoDate(char16_t* d, int y, int m, int day) {
  PutTwo(d, y / 100);
  PutTwo(d + 2, y % 100);
  d[4] = u'-';
  PutTwo(d + 5, m);
  d[7] = u'-';
  PutTwo(d + 8, day);
}

// hh:nn:ss at d (8 units) with the given separator.
void PutTime(char16_t* d, int h, int n, int s, char16_t sep) {
  PutTwo(d, h);
  d[2] = sep;
  PutTwo(d + 3, n);
  d[5] = sep;
  PutTwo(d + 6, s);
}

bool InCalendar(int64_t msecs) {
  return msecs >= rtl::kFirstDay * rtl::kMSecsPerDay &&
         msecs < (rtl::kLastDay + 1) * rtl::kMSecsPerDay;
}

// The moment of a range plan for this row: the start plus a whole number of seconds drawn
// from 0..span, on the millisecond scale.
int64_t DrawMoment(const TTagPlan& P) {
  const int64_t start = rtl::DateTimeToMSecs(P.now ? rtl::Now() : P.start);
  if (P.span <= 0) return start;
  // Spans are at most 2^31 seconds given as a number, or the distance of two readable
  // moments: the sum stays far inside 64 bits.
  return start + 1000 * rtl::RandomInt64(P.span + 1);
}

// The settings a fixed-format kind writes with: the default ones, whose separators the
// fixed formats do not use except through `:` (the time separator).
char16_t DefaultTimeSeparator() { return rtl::DefaultFormatSettings().TimeSeparator; }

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

TTagPlan PlanTag(TPredefinedTagKind K, StringView P, const rtl::TFormatSettings& ASettings) {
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
      SplitComma(P, first, rest, comma);
      if (!rtl::TryStrToDate(first, plan.start, ASettings)) {
        plan.valid = false;
        return plan;
      }
      if (comma) {
        rtl::TDateTime end = 0;
        plan.span = rtl::TryStrToDate(rest, end, ASettings) ? rtl::DaysBetween(plan.start, end)
                                                            : rtl::StrToIntDef(rest, -1);
      }
      plan.valid = plan.span >= 0;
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
      StringView range = P;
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
        return plan;
      }
      if (comma) {
        rtl::TDateTime end = 0;
        plan.span =
            read(rest, end) ? rtl::SecondsBetween(plan.start, end) : rtl::StrToIntDef(rest, -1);
      }
      plan.valid = plan.span >= 0;
      return plan;
    }
  }
  return plan;
}

void AppendTagResult(const TTagPlan& P, int64_t ARow, String& R) {
  if (!P.valid) return;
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
      const int64_t startDay = static_cast<int64_t>(std::floor(P.start));
      const int64_t day = startDay + (P.span > 0 ? rtl::RandomInt64(P.span + 1) : 0);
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
      const int64_t ms = DrawMoment(P);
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
        PutTime(text + used, h, n, s, DefaultTimeSeparator());
        used += 8;
      }
      R.append(text, used);
      return;
    }
    case ptFormatDT: {
      const int64_t ms = DrawMoment(P);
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
  AppendTagResult(PlanTag(K, P, ARow.settings ? *ARow.settings : kFallback), ARow.row, R);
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
