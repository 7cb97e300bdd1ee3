#include "generator/PatternCheck.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "generator/BuiltinLists.h"
#include "generator/CompiledPattern.h"
#include "generator/PatternParser.h"
#include "generator/PredefinedTags.h"
#include "generator/RowProgram.h"
#include "generator/TextSearch.h"
#include "generator/UniqueValues.h"
#include "generator/ValueTags.h"
#include "rtl/AsciiText.h"
#include "rtl/DateTime.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;
using rtl::StringView;

constexpr size_t npos = StringView::npos;

// How a range tag's shape is written, for a shape that cannot be read.
constexpr const char16_t* kShapeHint =
    u"write the shape as a third item: ordered, normal:Mean,Deviation, lognormal:Median,Sigma, "
    u"exponential:Mean or zipf:Exponent (whole numbers), such as %%NUM:0.00,999.99,normal:250,80%%";
constexpr const char16_t* kDateShapeHint =
    u"write the shape as a third item: ordered, normal:MeanDate,Days, lognormal:Days,Sigma, "
    u"exponential:Days or zipf:Exponent, such as "
    u"%%DATE:2020-01-01,2024-12-31,normal:2022-06-30,200%%";
constexpr const char16_t* kDateTimeShapeHint =
    u"write the shape as a third item: ordered, normal:MeanMoment,Seconds, "
    u"lognormal:Seconds,Sigma, exponential:Seconds or zipf:Exponent (durations may end in d, h, "
    u"m or s), such as %%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59,exponential:6h%%";

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }

String Quoted(StringView s) { return u"\"" + String(s) + u"\""; }

// --- Predefined tags ------------------------------------------------------------------

// One tag form: its name in capitals and whether it takes parameters ("%%ROW%%" and
// "%%ROW:First,Increment%%" are two forms).
struct TagForm {
  String name;
  bool params;
  StringView templ;
  // The value tags' parameters are read as they stand; the text of the other tags passes
  // through the pattern reader first, like any pattern text (dd.mm.yyyy in %%FORMATDT%%
  // gets random characters for its dots).
  bool literal;
};

// Every known form, from the generator's templates and the value tags' templates. The
// column reference %%=Name%% is recognised by its '='.
const std::vector<TagForm>& TagForms() {
  static const std::vector<TagForm> forms = [] {
    std::vector<TagForm> v;
    auto add = [&v](StringView t, bool literal) {
      if (t.size() < 5 || t.substr(0, 2) != u"%%" || t[2] == u'=') return;
      size_t k = 2;
      while (k < t.size() && IsAlnum(t[k])) ++k;
      const bool params = k < t.size() && t[k] == u':';
      const String name = rtl::UpperCase(t.substr(2, k - 2));
      for (const TagForm& f : v)
        if (f.name == name && f.params == params) return;
      v.push_back({name, params, t, literal});
    };
    for (StringView t : kPredefinedTagTemplates) add(t, false);
    for (StringView t : kValueTagTemplates) add(t, true);
    add(kUniqueTagTemplate, true);
    return v;
  }();
  return forms;
}

const TagForm* FindForm(StringView name, bool params) {
  for (const TagForm& f : TagForms())
    if (f.params == params && rtl::SameText(f.name, name)) return &f;
  return nullptr;
}

size_t EditDistance(StringView a, StringView b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same = rtl::AsciiUpper(a[i - 1]) == rtl::AsciiUpper(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The known form closest to an unknown name (preferring the same form), when one is close.
const TagForm* Suggestion(StringView name, bool params) {
  const TagForm* best = nullptr;
  size_t bestDistance = 3;
  for (int pass = 0; pass < 2; ++pass) {
    for (const TagForm& f : TagForms()) {
      if ((pass == 0) != (f.params == params)) continue;
      const size_t d = EditDistance(name, f.name);
      if (d < bestDistance) {
        best = &f;
        bestDistance = d;
      }
    }
  }
  return best;
}

// The name of ANames closest to AName, when one is close (case ignored, as tag names are):
// a third of its letters changed at most, and no more than two.
const String* NearestName(StringView name, const std::vector<String>& names) {
  const String* best = nullptr;
  size_t bestDistance = std::min<size_t>(name.size() / 3, 2) + 1;
  for (const String& n : names) {
    if (n.empty()) continue;
    const size_t d = EditDistance(name, n);
    if (d < bestDistance) {
      best = &n;
      bestDistance = d;
    }
  }
  return best;
}

struct Span {
  size_t begin, end;  // [begin, end)
};

const Span* Containing(const std::vector<Span>& spans, size_t begin, size_t end) {
  for (const Span& s : spans)
    if (begin < s.end && end > s.begin) return &s;
  return nullptr;
}

// --- One text (a column's or a macro tag's pattern) ------------------------------------

struct TagName {
  String name;
  String where;  // "macro tag %D%"
};

class TextCheck final : TPatternParseListener {
 public:
  // columns: the run's column names for %%=Name%%, or null when unknown.
  TextCheck(StringView text, bool predefinedTags, const std::vector<TagName>& names,
            const std::vector<String>* columns, std::vector<TPatternWarning>& out,
            const String& where)
      : FText(text),
        FPredefined(predefinedTags),
        FNames(names),
        FColumns(columns),
        FOut(out),
        FWhere(where),
        FOpaqueEnd(text.size() + 1, 0),
        FTagBeginAt(text.size() + 1, npos),
        FInName(text.size() + 1, false) {
    for (const TPatternWarning& w : FOut)
      if (w.Where == FWhere) FReported.insert(Key(w.Kind, w.What));
  }

  void Run() {
    FindNameOccurrences();
    if (FPredefined) FindTags();
    BuildOpaque();
    for (const Span& t : FTags) FTagBeginAt[t.end] = t.begin;
    FSequences.emplace_back();
    ParsePattern(FText, *this, &FOpaqueEnd);
    CheckNamesInText();
  }

 private:
  enum class Atom { None, Literal, Escape, Group, Class, Dot, Opaque };

  // Each finding once per place (a column or tag name); dots once whatever their
  // neighbours. Looked up in a set: a long pattern may hold many thousands of findings.
  static String Key(TPatternFinding kind, const String& what) {
    return String(1, static_cast<char16_t>(kind)) +
           (kind == TPatternFinding::pfDotBetween ? String() : what);
  }
  void Warn(TPatternFinding kind, String what, String fix) {
    if (!FReported.insert(Key(kind, what)).second) return;
    FOut.push_back({kind, FWhere, std::move(what), std::move(fix)});
  }

  bool Opaque(size_t i) const { return i < FText.size() && FOpaqueEnd[i] > i; }

  // --- Tag names and predefined tags

  void FindNameOccurrences() {
    for (size_t n = 0; n < FNames.size(); ++n) {
      const String& name = FNames[n].name;
      int p = 1;
      while ((p = PosTextEx(name, FText, p)) > 0) {
        const size_t b = static_cast<size_t>(p - 1);
        FOccurrences.push_back({n, {b, b + name.size()}});
        std::fill(FInName.begin() + static_cast<std::ptrdiff_t>(b),
                  FInName.begin() + static_cast<std::ptrdiff_t>(b + name.size()), true);
        p += static_cast<int>(name.size());
      }
    }
  }

  bool AtNameOccurrence(size_t i) const { return FInName[i]; }

  void FindTags() {
    size_t i = 0;
    while ((i = FText.find(u"%%", i)) != npos) {
      const size_t j = i + 2;
      if (j < FText.size() && FText[j] == u'=') {
        const size_t close = FText.find(u"%%", j + 1);
        if (close == npos) {
          UnclosedTag(i, u"%%=Name%%");
          return;
        }
        FTags.push_back({i, close + 2});
        CheckColumnReference(FText.substr(i, close + 2 - i), j + 1, close);
        i = close + 2;
        continue;
      }
      size_t k = j;
      while (k < FText.size() && (IsAlnum(FText[k]) || FText[k] == u'_')) ++k;
      if (k == j || !IsAsciiAlpha(FText[j])) {
        ++i;
        continue;
      }
      const StringView name = FText.substr(j, k - j);
      size_t end;
      bool params;
      StringView parameters;
      size_t paramsAt = k;
      if (FText.substr(k, 2) == u"%%") {
        params = false;
        end = k + 2;
      } else if (k < FText.size() && FText[k] == u':') {
        params = true;
        const size_t close = FText.find(u"%%", k + 1);
        if (close == npos) {
          if (const TagForm* f = FindForm(name, true)) UnclosedTag(i, f->templ);
          i = k;
          continue;
        }
        parameters = FText.substr(k + 1, close - k - 1);
        paramsAt = k + 1;
        end = close + 2;
      } else {
        i = j;
        continue;
      }
      const StringView tag = FText.substr(i, end - i);
      if (AtNameOccurrence(i)) {
        // A macro or rotate tag named like a predefined tag: that name is meant.
        i = end;
        continue;
      }
      if (const TagForm* f = FindForm(name, params)) {
        FTags.push_back({i, end});
        if (f->literal) FLiteralTags.push_back({i, end});
        CheckTagParameters(*f, tag, parameters);
        if (params && !f->literal) CheckRange(*f, tag, paramsAt, paramsAt + parameters.size());
      } else {
        UnknownTag(tag, name, params);
      }
      i = end;
    }
  }

  void UnclosedTag(size_t at, StringView templ) {
    const StringView rest = FText.substr(at, std::min<size_t>(FText.size() - at, 24));
    Warn(TPatternFinding::pfUnknownTag, Quoted(rest) + u" has no closing %% and stays as text",
         u"close it: " + String(templ));
  }

  void UnknownTag(StringView tag, StringView name, bool params) {
    String what = String(tag) + u" is no predefined tag and stays as text";
    String fix;
    if (const TagForm* other = FindForm(name, !params)) {
      fix = u"write " + String(other->templ);
    } else if (const TagForm* s = Suggestion(name, params)) {
      fix = u"did you mean " + String(s->templ) + u"? (qvrn --help-patterns lists every tag)";
    } else {
      fix = u"see qvrn --help-patterns for the predefined tags";
    }
    Warn(TPatternFinding::pfUnknownTag, std::move(what), std::move(fix));
  }

  void CheckTagParameters(const TagForm& form, StringView tag, StringView parameters) {
    if (form.name == u"NUM") {
      TNumRange r;
      String problem;
      if (ParseNumTag(parameters, r, problem)) return;
      if (problem.empty()) {
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" has unreadable bounds and yields nothing",
             u"give two numbers, such as %%NUM:1,100%% or %%NUM:0.00,99.99%%");
      } else {
        // A shape that cannot be read stops the run.
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" " + problem + u", so the run is refused", kShapeHint);
      }
    } else if (form.name == u"NULL") {
      TNullChance c;
      if (!ParseNullPercent(parameters, c))
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" has no percentage from 0 to 100 and yields nothing",
             u"give a number from 0 to 100, such as %%NULL:10%%");
    } else if (form.name == u"LIST") {
      if (parameters.empty())
        Warn(TPatternFinding::pfBadTagParameters, String(tag) + u" names no list",
             u"give a built-in list (qvrn --lists) or a file, such as %%LIST:cities%%");
      else
        CheckListName(tag, parameters);
    } else if (form.name == u"PICK") {
      // Unlike the tags above, which yield nothing, such a tag stops the run.
      TPickTable table;
      String problem;
      if (!ParsePick(parameters, table, problem))
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" " + problem + u", so the run is refused",
             u"give values with weights of 0 or more, not all 0, such as "
             u"%%PICK:US=40,GB=20,DE=15%% (\\, \\= \\\\ for a comma, = or \\ in a value)");
    }
  }

  // A name that is no built-in list is read as a file, and the run stops when there is
  // none. A name close to a built-in one (firstnames) was most likely meant as that list.
  // A file's weights are read as the run reads them: weights it cannot draw stop the run.
  void CheckListName(StringView tag, StringView params) {
    TTextTransforms transforms;
    const StringView name = SplitTextTransforms(params, NamesList, transforms);
    if (IndexOfBuiltinList(name) >= 0) return;
    if (NamesList(name)) {
      CheckListWeights(tag, name);
      return;
    }
    const std::vector<String> builtins(kBuiltinListNames.begin(), kBuiltinListNames.end());
    const StringView bare = WithoutTransforms(name);
    const String* near = NearestName(bare, builtins);
    if (!near || rtl::FileExists(String(name))) return;
    Warn(TPatternFinding::pfUnknownList,
         String(tag) + u" names no built-in list, and no file " + Quoted(name) + u" exists",
         u"did you mean %%LIST:" + *near + String(name.substr(bare.size())) +
             u"%%? (qvrn --lists shows the built-in lists)");
  }

  // A name without the transform names at its end ("first_nam:lower" is "first_nam").
  static StringView WithoutTransforms(StringView name) {
    TTextTransforms transforms;
    return SplitTextTransforms(
        name,
        [](StringView rest) {
          const size_t colon = rest.rfind(u':');
          TTextTransform step;
          return colon == npos || !TextTransformNamed(rest.substr(colon + 1), step);
        },
        transforms);
  }

  void CheckListWeights(StringView tag, StringView name) {
    const String problem = ListWeightsProblem(name);
    if (problem.empty()) return;
    Warn(TPatternFinding::pfBadTagParameters,
         String(tag) + u" " + problem + u", so the run is refused",
         u"end each line in a TAB and a weight of 0 or more, not all 0, such as US<TAB>40");
  }

  // %%=Name%% with a name no column has yields the empty text. A name made by pattern
  // syntax or by a tag name is known only while the row is made: not looked up.
  void CheckColumnReference(StringView tag, size_t begin, size_t end) {
    String name;
    if (!FColumns || !PlainText(begin, end, name)) return;
    TTextTransforms transforms;
    if (FindColumnReference(*FColumns, name, transforms) >= 0) return;
    // A misspelt name keeps its transforms in the suggestion.
    const StringView bare = WithoutTransforms(name);
    const String suffix(StringView(name).substr(bare.size()));
    String fix;
    const String* near = nullptr;
    for (const String& c : *FColumns)  // the name without its alias symbol
      if (c.size() == bare.size() + 1 && !IsAlnum(c[0]) && rtl::SameText(c.substr(1), bare))
        near = &c;
    if (!near) near = NearestName(bare, *FColumns);
    if (near) {
      fix = u"did you mean %%=" + *near + suffix + u"%%?";
    } else {
      fix = u"name a column of this run (with its alias symbol, if it has one)";
    }
    Warn(TPatternFinding::pfNoSuchColumn,
         String(tag) + u" names no column and yields the empty text", std::move(fix));
  }

  // The text the pattern reader makes of FText[begin, end) when that is fixed: characters
  // and escapes only, no tag name. False when it holds pattern syntax.
  bool PlainText(size_t begin, size_t end, String& out) const {
    out.clear();
    for (size_t i = begin; i < end; ++i) {
      if (Opaque(i) || AtNameOccurrence(i)) return false;
      const char16_t c = FText[i];
      if (c == u'\\' && i + 1 < end) {
        const char16_t e = FText[++i];
        out += e == u'n' ? u'\n' : e == u'r' ? u'\r' : e == u't' ? u'\t' : e;
      } else if (c == u'(' || c == u'[' || c == u'{' || c == u'.' || c == u'?' || c == u'|') {
        return false;
      } else {
        out += c;
      }
    }
    return true;
  }

  // --- Date and time ranges, read as the generator reads them

  void CheckRange(const TagForm& form, StringView tag, size_t begin, size_t end) {
    TPredefinedTagKind kind;
    const char16_t* noun;
    const char16_t* units;
    const char16_t* shape;
    const char16_t* example;
    if (form.name == u"DATE") {
      kind = ptDateRange, noun = u"date", units = u"days", shape = u"yyyy-mm-dd";
      example = u"%%DATE:2024-01-01,2024-12-31%%";
    } else if (form.name == u"TIME") {
      kind = ptTimeRange, noun = u"time", units = u"seconds", shape = u"hh:nn:ss";
      example = u"%%TIME:08:00:00,17:30:00%%";
    } else if (form.name == u"DATETIME") {
      kind = ptDateTimeRange, noun = u"moment", units = u"seconds";
      shape = u"yyyy-mm-dd hh:nn:ss";
      example = u"%%DATETIME:2024-01-01 00:00:00,2024-12-31 23:59:59%%";
    } else if (form.name == u"FORMATDT") {
      kind = ptFormatDT, noun = u"moment", units = u"seconds";
      shape = u"yyyy-mm-dd hh:nn:ss";
      example = u"%%FORMATDT:yyyy-mm-dd,2024-01-01 00:00:00,2024-12-31 23:59:59%%";
    } else {
      return;
    }
    String text;
    if (!PlainText(begin, end, text)) return;
    static const rtl::TFormatSettings settings = TagReadingSettings();
    StringView range = text;
    StringView bounds, shapeItem;
    if ((kind == ptDateRange || kind == ptDateTimeRange) &&
        SplitShapeItem(range, bounds, shapeItem)) {
      const TTagPlan plan = PlanTag(kind, text, settings);
      if (!plan.problem.empty()) {
        Warn(TPatternFinding::pfBadTagParameters, plan.problem + u", so the run is refused",
             kind == ptDateRange ? kDateShapeHint : kDateTimeShapeHint);
        return;
      }
      range = bounds;
    }
    String format;  // FORMATDT: the format as written, with its comma
    if (kind == ptFormatDT) {
      const size_t comma = range.find(u',');
      const size_t rawComma = FText.substr(begin, end - begin).find(u',');
      if (comma == npos || rawComma == npos) return;  // the current moment
      range = range.substr(comma + 1);
      format = String(FText.substr(begin, rawComma + 1));
    }
    const size_t comma = range.find(u',');
    const StringView first = range.substr(0, comma);
    const StringView rest = comma == npos ? StringView() : range.substr(comma + 1);
    auto read = [&](StringView t, rtl::TDateTime& v) {
      return kind == ptDateRange   ? rtl::TryStrToDate(t, v, settings)
             : kind == ptTimeRange ? rtl::TryStrToTime(t, v, settings)
                                   : rtl::TryStrToDateTime(t, v, settings);
    };
    const String give = u"give each " + String(noun) + u" as " + shape;
    rtl::TDateTime start = 0, last = 0;
    if (!read(first, start)) {
      Warn(TPatternFinding::pfBadTagParameters,
           String(tag) + u" starts at " + Quoted(first) + u", which is no " + noun +
               u", and yields nothing",
           give + u", such as " + String(example));
      return;
    }
    if (comma == npos) return;
    if (!read(rest, last)) {
      if (!PlanTag(kind, text, settings).valid)
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" ends at " + Quoted(rest) + u", which is neither a " + noun +
                 u" nor a count of " + units + u", and yields nothing",
             give + u", or the count of " + units + u" after the start");
      return;
    }
    if (last >= start) return;
    // The distance is counted forward from the start (a time range runs on through midnight).
    const TTagPlan plan = PlanTag(kind, text, settings);
    const rtl::TDateTime to =
        kind == ptDateRange ? rtl::IncDay(start, plan.span) : rtl::IncSecond(start, plan.span);
    const String from = rtl::FormatDateTime(shape, start, settings);
    String until = rtl::FormatDateTime(shape, to, settings);
    if (rtl::DateTimeToMSecs(to) >= (rtl::kLastDay + 1) * rtl::kMSecsPerDay)
      until += u" (empty past 9999-12-31)";
    const String name = String(tag.substr(2, tag.find(u':') - 2));
    const String swapped =
        u"%%" + name + u":" + format + String(rest) + u"," + String(first) + u"%%";
    String fix = u"write the earlier " + String(noun) + u" first: " + swapped;
    if (kind == ptTimeRange) {
      const int64_t night = rtl::SecondsBetween(start, rtl::IncDay(last, 1));
      fix = u"write the earlier time first (" + swapped +
            u"), or the count of seconds to run through midnight (%%" + name + u":" +
            String(first) + u"," + rtl::IntToStr(night) + u"%%)";
    }
    Warn(TPatternFinding::pfReversedRange,
         String(tag) + u" ends before it starts: the distance is counted forward from the start, " +
             u"giving " + noun + u"s from " + from + u" to " + until,
         std::move(fix));
  }

  // Macro and rotate names and the value tags are each one unit to the pattern reader: the
  // generator expands names before it reads the pattern, and reads the value tags' parameters
  // as they stand.
  void BuildOpaque() {
    std::vector<Span> spans = FLiteralTags;
    for (const auto& o : FOccurrences) spans.push_back(o.span);
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    size_t i = 0;
    while (i < spans.size()) {
      Span merged = spans[i++];
      while (i < spans.size() && spans[i].begin < merged.end)
        merged.end = std::max(merged.end, spans[i++].end);
      FOpaqueEnd[merged.begin] = merged.end;
    }
  }

  bool TagEndsAt(size_t i) const { return FTagBeginAt[i] != npos; }

  // FTags are in the order of the text.
  const Span* TagStartingIn(size_t begin, size_t end) const {
    const auto t = std::lower_bound(FTags.begin(), FTags.end(), begin,
                                    [](const Span& s, size_t at) { return s.begin < at; });
    return t != FTags.end() && t->begin < end ? &*t : nullptr;
  }

  // --- The pattern language, read by the generator's own parser

  // An opening unit without its closing one: it and all after it in its sequence yield
  // nothing.
  void Unclosed(char16_t open, char16_t close, const char16_t* what) {
    Warn(TPatternFinding::pfUnclosed,
         String(u"\"") + open + u"\" has no \"" + close + u"\": " + what +
             u" and everything after it yield nothing",
         String(u"close it, or write \\") + open + u" for a literal " + open);
  }

  // What the findings of one sequence (the text, or a group's inside) need of the atoms
  // read before.
  struct SequenceState {
    bool sequenceStart = true;  // no atom yet in this alternative
    Atom prev = Atom::None;
    size_t prevStart = 0, prevEnd = 0;
    bool prevAlnum = false;
  };

  void UnclosedFound(TPatternUnclosed what, size_t) override {
    switch (what) {
      case TPatternUnclosed::Group: Unclosed(u'(', u')', u"the group"); break;
      case TPatternUnclosed::Class: Unclosed(u'[', u']', u"the class"); break;
      case TPatternUnclosed::TooDeep:
        Warn(TPatternFinding::pfUnclosed,
             u"groups nested deeper than " + rtl::IntToStr(kMaxGroupDepth) +
                 u" levels count as unclosed: the group and the rest of the group around it "
                 u"yield nothing",
             u"nest fewer groups");
        break;
    }
  }

  void GroupOpened(size_t open, size_t close) override {
    CheckGroupStart(open, close);
    FSequences.emplace_back();
  }

  void SequenceEnded() override { FSequences.pop_back(); }

  void BarRead(size_t) override {
    SequenceState& s = FSequences.back();
    s.sequenceStart = true;
    s.prev = Atom::None;
  }

  void AtomRead(const TPatternAtom& a) override {
    SequenceState& s = FSequences.back();
    Atom atom = Atom::Literal;
    bool alnum = false;
    switch (a.kind) {
      case TPatternAtomKind::Opaque: atom = Atom::Opaque; break;
      case TPatternAtomKind::Escape:
        atom = Atom::Escape;
        CheckEscape(FText[a.begin + 1]);
        break;
      case TPatternAtomKind::Group:
      case TPatternAtomKind::EmptyGroup: atom = Atom::Group; break;
      case TPatternAtomKind::Class:
      case TPatternAtomKind::EmptyClass:
        atom = Atom::Class;
        CheckClass(a.begin, a.end);
        if (const Span* t = TagStartingIn(a.begin + 1, a.end))
          Warn(TPatternFinding::pfTagInClass,
               String(FText.substr(a.begin, a.end - a.begin)) +
                   u" is a class: it yields one of its characters, never the value of " +
                   Quoted(FText.substr(t->begin, t->end - t->begin)),
               u"write the tag outside the class");
        FClasses.push_back({a.begin, a.end});
        break;
      case TPatternAtomKind::Dot: atom = Atom::Dot; break;
      case TPatternAtomKind::Literal: {
        const char16_t c = FText[a.begin];
        alnum = IsAlnum(c);
        // A tag yields text of its own (or none): what follows it is no repeat of an atom.
        if ((c == u'+' || c == u'*') && !s.sequenceStart && !TagEndsAt(s.prevEnd))
          PlusStar(c, s.prev, s.prevStart, s.prevEnd);
        // ^ opening and $ closing an alternative with more in it; a lone $ or ^ between
        // bars, as in ($|USD), is the character meant.
        const bool altEnd =
            a.begin + 1 == a.sequenceEnd || (FText[a.begin + 1] == u'|' && !Opaque(a.begin + 1));
        if ((c == u'^' && s.sequenceStart && !altEnd) || (c == u'$' && altEnd && !s.sequenceStart))
          Anchor(c);
        break;
      }
    }
    AfterAtom(s, atom, a, alnum);
  }

  // The findings of the atom's quantifier and those that depend on its neighbours.
  void AfterAtom(SequenceState& s, Atom atom, const TPatternAtom& a, bool alnum) {
    const TPatternQuantifier& q = a.quantifier;
    if (q.kind == TPatternQuantifierKind::Unclosed) {
      Unclosed(u'{', u'}', u"the atom before it");
      return;
    }
    if (q.kind == TPatternQuantifierKind::Count) {
      CheckQuantifier(q.begin, q.comma, q.end - 1);
      FQuantifiers.push_back({q.begin, q.end});
    }
    const bool quantified = q.kind != TPatternQuantifierKind::None;
    const size_t next = quantified ? q.end : a.end;  // what follows the atom
    const bool nextRead = next < a.sequenceEnd && !Opaque(next);
    if (quantified && TagEndsAt(a.end)) RepeatedTag(a.end, next);
    if (quantified && nextRead && FText[next] == u'?')
      Warn(TPatternFinding::pfLazyRepeat,
           u"? after " + Quoted(FText.substr(a.begin, next - a.begin)) +
               u" is a literal ? here (there are no lazy repeats)",
           u"leave it out, or write \\? for a literal ?");

    if (atom == Atom::Dot && !quantified && nextRead) {
      const char16_t after = FText[next];
      const bool wordBefore = (s.prev == Atom::Literal && s.prevAlnum) || s.prev == Atom::Group ||
                              s.prev == Atom::Class;
      const bool wordAfter = IsAlnum(after) || after == u'(' || after == u'[';
      if (wordBefore && wordAfter) Dot(s.prevStart, next);
    }

    s.prev = atom;
    s.prevStart = a.begin;
    s.prevEnd = a.end;
    s.prevAlnum = alnum;
    s.sequenceStart = false;
  }

  void CheckEscape(char16_t e) {
    if (e >= u'1' && e <= u'9') {
      Warn(TPatternFinding::pfBackReference,
           String(u"\\") + e + u" is a literal " + String(1, e) +
               u" here (there are no back-references)",
           u"write the text again, or %%=Name%% for the value of another column");
      return;
    }
    if (!IsAsciiAlpha(e) || e == u'n' || e == u'r' || e == u't') return;
    const String esc = String(u"\\") + e;
    String fix;
    switch (e) {
      case u'd': fix = u"use [0-9]"; break;
      case u'w': fix = u"use [A-Za-z0-9_]"; break;
      case u's': fix = u"write a blank (or \\t for a tab)"; break;
      case u'D':
      case u'W':
      case u'S': fix = u"use a class of the characters wanted, such as [A-Za-z]"; break;
      case u'b':
      case u'B': fix = u"leave it out (there are no word boundaries here)"; break;
      default:
        fix = u"leave out the backslash (only \\n, \\r and \\t stand for other characters)";
        break;
    }
    Warn(TPatternFinding::pfBackslashLetter, esc + u" is a literal " + String(1, e) + u" here",
         std::move(fix));
  }

  // (?:...), (?=...) and the like: a ? opening a group is a literal character.
  void CheckGroupStart(size_t open, size_t close) {
    if (open + 1 >= close || Opaque(open + 1) || FText[open + 1] != u'?') return;
    size_t n = 1;
    while (n < 3 && open + 1 + n < close && !Opaque(open + 1 + n) &&
           StringView(u":=!<>").find(FText[open + 1 + n]) != npos)
      ++n;
    const StringView mark = FText.substr(open + 1, n);
    Warn(TPatternFinding::pfSpecialGroup,
         Quoted(u"(" + String(mark)) + u" opens no special group here: " + Quoted(mark) +
             (n == 1 ? u" is a literal character" : u" are literal characters"),
         u"leave out the " + String(mark) + u", or write \\? for a literal ?");
  }

  void Anchor(char16_t c) {
    Warn(TPatternFinding::pfAnchor,
         String(1, c) + u" is a literal " + String(1, c) + u" here (there are no anchors)",
         u"leave it out (a pattern always makes the whole value), or write \\" + String(1, c) +
             u" for a literal " + String(1, c));
  }

  // A quantifier after a tag takes the tag's last %: "%%ROW%%{3}" is the tag's text with
  // "%%" added, "%%ROW%%?" a broken tag in half the values.
  void RepeatedTag(size_t tagEnd, size_t quantifierEnd) {
    const size_t begin = FTagBeginAt[tagEnd];
    const StringView tag = FText.substr(begin, tagEnd - begin);
    const StringView q = FText.substr(tagEnd, quantifierEnd - tagEnd);
    Warn(TPatternFinding::pfTagRepeated,
         String(q) + u" after " + String(tag) + u" applies to its last % alone, not to the tag",
         u"put the tag in a group: (" + String(tag) + u")" + String(q));
  }

  void CheckClass(size_t begin, size_t end) {
    const StringView whole = FText.substr(begin, end - begin);
    const StringView inner = whole.substr(1, whole.size() - 2);
    if (inner.size() >= 3 && inner.find(u"[:") != npos && inner.back() == u':' &&
        end < FText.size() && FText[end] == u']' && !Opaque(end))
      NamedClass(whole, inner);
    if (inner.size() >= 2 && inner[0] == u'^')
      Warn(TPatternFinding::pfCaretInClass,
           String(whole) + u" includes ^: a class has no negation here",
           u"list the characters wanted instead, such as [A-Za-z]");
    if (inner.find(u'\\') != npos && inner.find_first_not_of(u'\\') != npos) {
      String fix = u"write the characters themselves";
      if (inner.find(u"\\d") != npos) fix += u", such as [0-9] for a digit";
      Warn(TPatternFinding::pfBackslashInClass,
           String(whole) + u" holds \\ as a member: a class has no escapes", std::move(fix));
    }
  }

  // [[:alpha:]]: the class ends at the first ], so it is [ : a l p h, then a literal ].
  void NamedClass(StringView whole, StringView inner) {
    const size_t at = inner.rfind(u"[:");
    const StringView name = inner.substr(at + 2, inner.size() - at - 3);
    String members;
    for (char16_t ch : inner)
      if (members.find(ch) == npos) members += ch;
    static const struct {
      const char16_t* name;
      const char16_t* fix;
    } classes[] = {
        {u"alpha", u"use [A-Za-z]"},  {u"digit", u"use [0-9]"}, {u"alnum", u"use [A-Za-z0-9]"},
        {u"upper", u"use [A-Z]"},     {u"lower", u"use [a-z]"}, {u"xdigit", u"use [0-9A-F]"},
        {u"space", u"write a blank"},
    };
    String fix = u"list the characters wanted, such as [A-Za-z]";
    for (const auto& c : classes)
      if (name == c.name) fix = c.fix;
    Warn(TPatternFinding::pfNamedClass,
         Quoted(String(whole) + u"]") + u" names no class here: it yields one of " +
             Quoted(members) + u" and then a literal ]",
         std::move(fix));
  }

  // The quantifier FText[open..close]; comma: position of its last ',' or npos.
  void CheckQuantifier(size_t open, size_t comma, size_t close) {
    const StringView q = FText.substr(open, close + 1 - open);
    int32_t lo = 0, hi = 0;
    if (comma == npos) {
      const StringView n = FText.substr(open + 1, close - open - 1);
      if (!rtl::TryStrToInt(n, lo))
        Warn(TPatternFinding::pfBadQuantifier,
             String(q) + u" has no whole number: it counts as 0, so the atom is left out",
             u"write a count such as {3}, or \\{ for a literal {");
      return;
    }
    const StringView a = FText.substr(open + 1, comma - open - 1);
    const StringView b = FText.substr(comma + 1, close - comma - 1);
    const bool aOk = a.empty() || rtl::TryStrToInt(a, lo);
    if (b.empty() && aOk) {
      Warn(TPatternFinding::pfOpenQuantifier,
           String(q) + u" gives exactly " + String(a.empty() ? u"0" : a) +
               u" here (there are no open ranges)",
           u"give the highest count too, such as {" + String(a.empty() ? u"0" : a) + u",10}");
      return;
    }
    const bool bOk = rtl::TryStrToInt(b, hi);
    if (!aOk || !bOk) {
      Warn(TPatternFinding::pfBadQuantifier,
           String(q) + u" holds something other than two whole numbers: that part counts as 0",
           u"write the counts as plain numbers without blanks, such as {1,3}");
    } else if (lo > hi) {
      Warn(TPatternFinding::pfBadQuantifier,
           String(q) + u" gives exactly " + rtl::IntToStr(lo) +
               u" (the first count is above the second)",
           u"write {" + rtl::IntToStr(hi) + u"," + rtl::IntToStr(lo) + u"}");
    }
  }

  void PlusStar(char16_t c, Atom prev, size_t prevStart, size_t prevEnd) {
    const StringView atom = FText.substr(prevStart, prevEnd - prevStart);
    const String count = c == u'+' ? u"{1,10}" : u"{0,10}";
    String fix = u"repeat with a count";
    if (prev != Atom::None && prev != Atom::Opaque)
      fix += u", such as " + String(atom) + count;
    else
      fix += u" such as " + count + u" after the atom";
    Warn(TPatternFinding::pfPlusStar,
         String(1, c) + u" after " + Quoted(atom) + u" is an ordinary character here",
         std::move(fix));
  }

  void Dot(size_t prevStart, size_t next) {
    if (FDotWarned) return;  // once per text: the search below is not repeated either
    FDotWarned = true;
    // The text around the dot: the atom before it and the word or group after it.
    size_t end = next;
    if (FText[next] == u'(' || FText[next] == u'[') {
      const size_t close = FText.find(FText[next] == u'(' ? u')' : u']', next);
      end = close == npos ? next + 1 : close + 1;
    } else {
      while (end < FText.size() && IsAlnum(FText[end]) && !Opaque(end)) ++end;
    }
    size_t begin = prevStart;
    while (begin > 0 && IsAlnum(FText[begin - 1]) && IsAlnum(FText[prevStart])) --begin;
    Warn(TPatternFinding::pfDotBetween,
         u"the . in " + Quoted(FText.substr(begin, end - begin)) + u" is one random character",
         u"write \\. for a dot");
  }

  // --- Tag names in ordinary text

  void CheckNamesInText() {
    std::vector<bool> reported(FNames.size(), false);
    for (const auto& o : FOccurrences) {
      if (reported[o.name]) continue;
      const String& name = FNames[o.name].name;
      const size_t b = o.span.begin, e = o.span.end;
      const Span* in = Containing(FTags, b, e);
      if (!in) in = Containing(FClasses, b, e);
      if (!in) in = Containing(FQuantifiers, b, e);
      Span word{b, e};
      if (!in) {
        const bool glued = (IsAlnum(name.front()) && b > 0 && IsAlnum(FText[b - 1])) ||
                           (IsAlnum(name.back()) && e < FText.size() && IsAlnum(FText[e]));
        if (!glued) continue;
        while (word.begin > 0 && IsAlnum(FText[word.begin - 1])) --word.begin;
        while (word.end < FText.size() && IsAlnum(FText[word.end])) ++word.end;
        in = &word;
      }
      reported[o.name] = true;
      String fix =
          u"tag names are found anywhere, ignoring case: give the tag a name that occurs nowhere "
          u"else";
      bool plain = true;
      for (char16_t ch : name) plain = plain && IsAlnum(ch);
      if (plain) fix += u", such as %" + name + u"%";
      Warn(TPatternFinding::pfNameInText,
           FNames[o.name].where + u" also replaces the " + Quoted(FText.substr(b, e - b)) +
               u" in " + Quoted(FText.substr(in->begin, in->end - in->begin)),
           std::move(fix));
    }
  }

  struct Occurrence {
    size_t name;
    Span span;
  };

  StringView FText;
  bool FPredefined;
  const std::vector<TagName>& FNames;
  const std::vector<String>* FColumns;
  std::vector<TPatternWarning>& FOut;
  const String& FWhere;
  std::vector<size_t> FOpaqueEnd;         // end of the opaque unit starting at i, or 0
  std::vector<size_t> FTagBeginAt;        // the start of the tag ending at i, or npos
  std::vector<bool> FInName;              // i is inside a tag name
  std::vector<SequenceState> FSequences;  // the sequences being read, innermost last
  bool FDotWarned = false;
  std::unordered_set<String> FReported;  // Key() of each finding of this place
  std::vector<Occurrence> FOccurrences;
  std::vector<Span> FTags, FLiteralTags, FClasses, FQuantifiers;
};

// Name and value of a line Name=Value; false when the name is empty.
bool Split(const String& line, StringView& name, StringView& value) {
  const size_t eq = line.find(u'=');
  if (eq == String::npos || eq == 0) return false;
  name = StringView(line).substr(0, eq);
  value = StringView(line).substr(eq + 1);
  return true;
}

String Visible(StringView s) {
  String out;
  for (char16_t c : s) out += c == u'\t' ? String(u"^t") : String(1, c);
  return out;
}

}  // namespace

String TPatternWarning::Text() const { return Where + u": " + What + u"; " + Fix; }

std::vector<TPatternWarning> CheckPattern(StringView APattern, bool APredefinedTags) {
  std::vector<TPatternWarning> out;
  const std::vector<TagName> none;
  const String where;
  TextCheck(APattern, APredefinedTags, none, nullptr, out, where).Run();
  return out;
}

// The columns whose patterns hold %%UNIQUE%%, read as a run reads them: a column whose
// values cannot be proven different or counted is refused by the run.
static void CheckUniqueColumns(const TPatternCheckInputs& in, const std::vector<TagName>& names,
                               const std::vector<bool>& isRotate,
                               std::vector<TPatternWarning>& out) {
  TMacroTags macros;
  macros.Set(in.MacroTagLines);
  const auto noLists = std::make_shared<const TRotateLists>();
  StringView name, value;
  for (int i = 0; i < in.Columns.Count(); ++i) {
    if (!Split(in.Columns[i], name, value)) continue;
    String pattern(value);
    try {
      macros.Expand(pattern, true);
    } catch (const rtl::Exception&) {
      continue;  // the run refuses the macro tag, the check of tags says so
    }
    if (rtl::FindAsciiText(kUniqueTagTemplate, pattern) == npos) continue;
    const String where = u"column " + String(name);
    auto warn = [&](const String& what) {
      // Columns of one name are one place: a finding is told there once, as the others are.
      for (const TPatternWarning& w : out)
        if (w.Kind == TPatternFinding::pfUniqueColumn && w.Where == where && w.What == what) return;
      out.push_back({TPatternFinding::pfUniqueColumn, where, what,
                     u"the run is refused; write the pattern so that each value is made one way "
                     u"only, such as [a-z]{5,8}[0-9]{3}@example\\.com"});
    };
    bool named = false;
    for (size_t k = 0; k < names.size() && !named; ++k) {
      if (isRotate[k] && PosTextEx(names[k].name, pattern) > 0) {
        warn(u"a unique column cannot hold the " + names[k].where + u", whose lines may repeat");
        named = true;
      }
    }
    if (named) continue;
    rtl::TStringList one;
    one.Add(u"c=" + pattern);
    TRowProgramOptions options;
    options.expandMacros = false;
    try {
      TRowProgram::Compile(one, macros, noLists, options);
    } catch (const EBadTagParameters& e) {
      // The run's message without its "Column "c": ".
      const String& message = e.Message();
      const size_t colon = message.find(u": ");
      String what = colon == String::npos ? message : message.substr(colon + 2);
      if (!what.empty() && what.back() == u'.') what.pop_back();
      warn(what);
    } catch (const rtl::Exception&) {
      // Files of %%LIST%% tags and the like: the other checks speak of them.
    }
  }
}

std::vector<TPatternWarning> CheckPatterns(const TPatternCheckInputs& in) {
  std::vector<TPatternWarning> out;
  std::vector<TagName> names;
  std::vector<bool> isRotate;
  StringView name, value;
  for (int i = 0; i < in.MacroTagLines.Count(); ++i)
    if (Split(in.MacroTagLines[i], name, value)) {
      names.push_back({String(name), u"macro tag " + String(name)});
      isRotate.push_back(false);
    }
  for (int i = 0; i < in.Rotates.Count(); ++i)
    if (Split(in.Rotates[i], name, value)) {
      names.push_back({String(name), u"rotate tag " + String(name)});
      isRotate.push_back(true);
    }

  // The names %%=Name%% finds, as the generator takes them: the text before the first '='.
  std::vector<String> columns;
  for (int i = 0; i < in.Columns.Count(); ++i) {
    const String& line = in.Columns[i];
    const size_t eq = line.find(u'=');
    columns.push_back(eq == String::npos ? String() : line.substr(0, eq));
  }

  for (int i = 0; i < in.Columns.Count(); ++i)
    if (Split(in.Columns[i], name, value)) {
      const String where = u"column " + String(name);
      TextCheck(value, in.EvaluatePredefinedTags, names, &columns, out, where).Run();
    }
  if (in.EvaluatePredefinedTags) CheckUniqueColumns(in, names, isRotate, out);
  for (int i = 0; i < in.MacroTagLines.Count(); ++i)
    if (Split(in.MacroTagLines[i], name, value)) {
      const String where = u"macro tag " + String(name);
      TextCheck(value, in.EvaluatePredefinedTags, names, &columns, out, where).Run();
    }

  for (size_t a = 0; a < names.size(); ++a) {
    // A tag given twice is judged once.
    bool again = false;
    for (size_t k = 0; k < a && !again; ++k) again = names[k].where == names[a].where;
    if (again) continue;
    for (size_t b = 0; b < names.size(); ++b) {
      if (a == b || rtl::SameText(names[a].name, names[b].name)) continue;
      if (PosTextEx(names[a].name, names[b].name) > 0) {
        out.push_back({TPatternFinding::pfNameInName, names[a].where,
                       u"the name occurs inside the name of " + names[b].where +
                           u", so it also replaces part of that name",
                       u"rename one of them so that neither name holds the other"});
        break;
      }
    }
    if (isRotate[a] && !in.RotateAsPatterns) {
      const StringView n = names[a].name;
      const size_t syntax = n.find_first_of(u"\\.([?{|");
      if (syntax != npos)
        out.push_back({TPatternFinding::pfRotateNameSyntax, names[a].where,
                       u"the name holds " + Quoted(n.substr(syntax, 1)) +
                           u", which the pattern reader changes, so the name is never found",
                       u"use a name without \\ . ( [ ? { and |, such as <CITY>"});
    }
  }

  if (in.Sql && rtl::Trim(in.Delimiter) != u",")
    out.push_back({TPatternFinding::pfSqlDelimiter, u"delimiter",
                   u"SQL statements join their values with " + Quoted(Visible(in.Delimiter)) +
                       u", which is not valid SQL",
                   u"use the delimiter , for SQL output"});
  return out;
}
