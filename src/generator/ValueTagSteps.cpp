#include "generator/ValueTagSteps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "generator/CompiledPattern.h"
#include "generator/RelationTags.h"
#include "generator/TextSearch.h"
#include "rtl/AsciiText.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

struct TValueTagForm {
  TValueTagKind kind;
  StringView prefix;  // what is searched for (ASCII case ignored)
  bool hasParams;
};

// Derived from the templates as the predefined tags' prefixes are: up to the ':' when the
// template has parameters, else the whole template.
constexpr std::array<TValueTagForm, kValueTagTemplates.size()> kForms = [] {
  std::array<TValueTagForm, kValueTagTemplates.size()> forms{};
  for (size_t i = 0; i < kValueTagTemplates.size(); ++i) {
    const StringView t = kValueTagTemplates[i];
    const size_t colon = t.find(u':');
    forms[i] = TValueTagForm{static_cast<TValueTagKind>(i),
                             colon == StringView::npos ? t : t.substr(0, colon + 1),
                             colon != StringView::npos};
  }
  return forms;
}();
static_assert(static_cast<size_t>(TValueTagKind::Parent) + 1 == kValueTagTemplates.size(),
              "one template per kind");

size_t FindPrefix(StringView Prefix, StringView S, size_t From) {
  return From >= S.size() ? StringView::npos : rtl::FindAsciiText(Prefix, S, From);
}

// The end of a tag whose prefix starts at At: just after its closing "%%" (or after the
// prefix for a tag without parameters); npos when it is not closed. AParams gets the text
// between.
size_t TagEnd(const TValueTagForm& form, StringView S, size_t At, StringView& AParams) {
  const size_t from = At + form.prefix.size();
  if (!form.hasParams) return from;
  const size_t close = S.find(u"%%", from);
  if (close == StringView::npos) return StringView::npos;
  AParams = S.substr(from, close - from);
  return close + 2;
}

// A %%PICK%% tag's parameters read into a table, or the problem that stops them.
void ReadPick(StringView AParams, TValueTagPlan& APlan) {
  TPickTable table;
  String problem;
  if (ParsePick(AParams, table, problem)) {
    APlan.pick = std::make_shared<const TPickTable>(std::move(table));
  } else {
    APlan.problem = u"%%PICK:" + String(AParams) + u"%% " + problem;
  }
}

// Why a %%LIST%% tag cannot draw from its list ("%%LIST:w.tsv%% line 3 has a negative
// weight: "-2""), or empty.
String ListProblem(StringView AParams, const TListValues& AList) {
  if (AList.Problem.empty()) return {};
  return u"%%LIST:" + String(AParams) + u"%% " + AList.Problem;
}

// A %%PICK%% tag's table; EBadTagParameters when its parameters cannot be read, with AWhat
// (when given) before the problem and AWhere as the place.
std::shared_ptr<const TPickTable> PickOrRefuse(StringView AParams, StringView AWhat = {},
                                               StringView AWhere = {}) {
  TValueTagPlan plan;
  ReadPick(AParams, plan);
  if (!plan.pick)
    throw EBadTagParameters(AWhat.empty() ? plan.problem : String(AWhat) + u": " + plan.problem,
                            String(AWhere));
  return plan.pick;
}

}  // namespace

// Picks formed only by drawn text are kept for this many distinct parameter texts.
constexpr size_t kMaxKeptTextPicks = 256;

struct TValueTagTable::TLateLists {
  // A list read while rows are made. Links are put at the head of the chain and never
  // changed or removed while the table lives, so a reader walks the chain without the lock.
  struct TLink {
    String name;
    const TListTag* list;    // owned by sources; null for a %%PICK%% table
    const TPickTable* pick;  // owned by picks
    const TLink* next;
  };
  std::atomic<const TLink*> head{nullptr};
  std::mutex lock;          // held while a list is read and linked
  TListTagSources sources;  // reads a name as the lists of the compiled tags are read
  std::vector<std::unique_ptr<const TLink>> links;  // the chain's owner
  std::vector<std::shared_ptr<const TPickTable>> picks;
  std::atomic<bool> picksFull{false};  // picks holds kMaxKeptTextPicks: no more are kept

  const TLink* Find(StringView AName, bool APick) const {
    for (const TLink* l = head.load(std::memory_order_acquire); l != nullptr; l = l->next)
      if ((l->pick != nullptr) == APick && l->name == AName) return l;
    return nullptr;
  }
  void Link(StringView AName, const TListTag* AList, const TPickTable* APick) {
    links.push_back(std::make_unique<const TLink>(
        TLink{String(AName), AList, APick, head.load(std::memory_order_relaxed)}));
    head.store(links.back().get(), std::memory_order_release);
  }
};

TValueTagTable::TValueTagTable() : FLate(std::make_unique<TLateLists>()) {}
TValueTagTable::~TValueTagTable() = default;

StringView TValueTagTable::Prefix(TValueTagKind AKind) {
  return kForms[static_cast<size_t>(AKind)].prefix;
}
bool TValueTagTable::HasParams(TValueTagKind AKind) {
  return kForms[static_cast<size_t>(AKind)].hasParams;
}

TValueTagPlan TValueTagTable::Plan(TValueTagKind AKind, StringView AParams) {
  TValueTagPlan plan;
  plan.kind = AKind;
  switch (AKind) {
    case TValueTagKind::Num: {
      String problem;
      plan.valid = ParseNumTag(AParams, plan.num, problem);
      if (!problem.empty()) plan.problem = u"%%NUM:" + String(AParams) + u"%% " + problem;
      break;
    }
    case TValueTagKind::Null: plan.valid = ParseNullPercent(AParams, plan.chance); break;
    case TValueTagKind::List: plan.listName.assign(AParams); break;
    case TValueTagKind::Uuid: break;
    case TValueTagKind::Pick: ReadPick(AParams, plan); break;
    case TValueTagKind::Ref:
    case TValueTagKind::Parent: plan.listName.assign(AParams); break;
  }
  return plan;
}

TValueTagPlan TValueTagTable::PlanWith(TValueTagKind AKind, StringView AParams,
                                       const TRelationNames* ANames) {
  TValueTagPlan plan = Plan(AKind, AParams);
  if (AKind != TValueTagKind::Ref && AKind != TValueTagKind::Parent) return plan;
  String problem = kRelationOutsideDataSet;
  if (ANames) plan.relation = ANames->Resolve(AKind, AParams, problem);
  if (plan.relation < 0) {
    const StringView t = kValueTagTemplates[static_cast<size_t>(AKind)];
    plan.problem = String(t.substr(0, t.find(u':') + 1)) + String(AParams) + u"%% " + problem;
  }
  return plan;
}

void TValueTagTable::ResolveList(TValueTagPlan& APlan) {
  if (APlan.kind != TValueTagKind::List || APlan.list) return;
  const TListTag& tag = FSources.Resolve(APlan.listName);
  APlan.list = tag.Values;
  APlan.transforms = tag.Transforms;
  APlan.problem = ListProblem(APlan.listName, *tag.Values);
}

namespace {

// How a value tag of a pattern is written into it.
enum class TMarkLevel : uint8_t {
  Mark,     // one mark: drawn whole wherever the pattern draws it
  Escaped,  // the tag's text with the pattern's syntax escaped: a repeat after it repeats
            // its last '%', as after a predefined tag, and the drawn text is evaluated
  Text,     // the tag's text as written (inside a class its units are the class's)
};

bool IsPatternSyntax(char16_t c) {
  return c == u'\\' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'{' || c == u'}' ||
         c == u'|' || c == u'.' || c == u'?';
}

// Rounds of reading the pattern before every tag still drawn apart is left as text.
constexpr int kMaxMarkRounds = 4;

}  // namespace

void TValueTagTable::MarkTags(String& APattern) {
  // Find the tags as the general pass would (kind by kind, each over the whole text), each
  // replaced by its mark; texts[i] is the tag of plan first + i as written.
  const size_t first = FPlans.size();
  std::vector<String> texts;
  for (const TValueTagForm& form : kForms) {
    size_t at = FindPrefix(form.prefix, APattern, 0);
    if (at == StringView::npos) continue;
    String out;
    size_t copied = 0;
    while (at != StringView::npos && FPlans.size() < kMaxValueTagPlans) {
      StringView params;
      const size_t end = TagEnd(form, APattern, at, params);
      if (end == StringView::npos) break;  // unclosed: stays as written
      FPlans.push_back(PlanWith(form.kind, params, FRelations));
      texts.emplace_back(APattern, at, end - at);
      out.append(APattern, copied, at - copied);
      out.push_back(kValueTagMark);
      out.push_back(static_cast<char16_t>(kValueTagMarkBase + FPlans.size() - 1));
      copied = end;
      at = FindPrefix(form.prefix, APattern, end);
    }
    out.append(APattern, copied, String::npos);
    APattern.swap(out);
  }
  if (texts.empty()) return;
  const size_t count = texts.size();
  auto unitOf = [&](size_t i) { return static_cast<char16_t>(kValueTagMarkBase + first + i); };
  auto indexOf = [&](char16_t u) {
    const size_t i = static_cast<size_t>(u) - kValueTagMarkBase - first;
    return u >= kValueTagMarkBase && i < count ? i : count;
  };

  // Read the pattern with the marks; a mark the pattern would not draw whole, once and in
  // one piece, becomes text, and the pattern is read again.
  std::vector<TMarkLevel> level(count, TMarkLevel::Mark);
  String pattern;
  for (int round = 0;; ++round) {
    pattern.clear();
    for (size_t k = 0; k < APattern.size(); ++k) {
      const size_t i = APattern[k] == kValueTagMark && k + 1 < APattern.size()
                           ? indexOf(APattern[k + 1])
                           : count;
      if (i == count) {
        pattern.push_back(APattern[k]);
        continue;
      }
      ++k;
      switch (level[i]) {
        case TMarkLevel::Mark:
          pattern.push_back(kValueTagMark);
          pattern.push_back(unitOf(i));
          break;
        case TMarkLevel::Escaped:
          for (char16_t c : texts[i]) {
            if (IsPatternSyntax(c)) pattern.push_back(u'\\');
            pattern.push_back(c);
          }
          break;
        case TMarkLevel::Text: pattern += texts[i]; break;
      }
    }
    if (std::find(level.begin(), level.end(), TMarkLevel::Mark) == level.end()) break;
    const TCompiledPattern read(pattern);
    std::vector<int> whole(count, 0);
    std::vector<bool> repeated(count, false);
    for (const TCompiledPattern::TLiteralUse& lit : read.Literals()) {
      for (size_t k = 0; k < lit.text.size(); ++k) {
        const bool pair = lit.plain && lit.text[k] == kValueTagMark && k + 1 < lit.text.size() &&
                          indexOf(lit.text[k + 1]) < count;
        if (pair) {
          ++whole[indexOf(lit.text[++k])];
        } else if (indexOf(lit.text[k]) < count) {
          repeated[indexOf(lit.text[k])] = true;
        }
      }
    }
    const std::vector<bool> inClasses = read.ClassesMayDraw(unitOf(0), count);
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
      if (level[i] != TMarkLevel::Mark) continue;
      const bool inClass = inClasses[i];
      if (whole[i] == 1 && !repeated[i] && !inClass) continue;
      level[i] = repeated[i] && !inClass ? TMarkLevel::Escaped : TMarkLevel::Text;
      changed = true;
    }
    if (!changed) break;
    if (round + 1 == kMaxMarkRounds) {
      // Text around a tag keeps moving marks apart: every tag stays text.
      for (TMarkLevel& l : level)
        if (l == TMarkLevel::Mark) l = TMarkLevel::Text;
    }
  }
  APattern.swap(pattern);
  // Only the tags that stay marks are tags of the pattern: their lists are read now.
  for (size_t i = 0; i < count; ++i) {
    if (level[i] == TMarkLevel::Mark) ResolveList(FPlans[first + i]);
  }
}

void TValueTagTable::ResolveTagsIn(StringView AText, StringView AWhat, StringView AWhere) {
  for (const TValueTagKind kind : {TValueTagKind::Num, TValueTagKind::List, TValueTagKind::Pick}) {
    const TValueTagForm& form = kForms[static_cast<size_t>(kind)];
    for (size_t at = FindPrefix(form.prefix, AText, 0); at != StringView::npos;) {
      StringView params;
      const size_t end = TagEnd(form, AText, at, params);
      if (end == StringView::npos) break;
      if (kind == TValueTagKind::Num) {
        const TValueTagPlan plan = Plan(kind, params);
        if (!plan.problem.empty())
          throw EBadTagParameters(String(AWhat) + u": " + plan.problem, String(AWhere));
      } else if (kind == TValueTagKind::List) {
        const String problem = ListProblem(params, *FSources.Resolve(params).Values);
        if (!problem.empty())
          throw EBadTagParameters(String(AWhat) + u": " + problem, String(AWhere));
      } else if (FPicks.find(params) == FPicks.end()) {
        FPicks.emplace(String(params), PickOrRefuse(params, AWhat, AWhere));
      }
      at = FindPrefix(form.prefix, AText, end);
    }
  }
}

void TValueTagTable::RefuseBadTags(size_t AFirst, StringView AWhat, StringView AWhere) const {
  for (size_t i = AFirst; i < FPlans.size(); ++i) {
    if (!FPlans[i].problem.empty())
      throw EBadTagParameters(String(AWhat) + u": " + FPlans[i].problem, String(AWhere));
  }
}

uint32_t TValueTagTable::PlanText(TValueTagKind AKind, StringView AParams) {
  FPlans.push_back(PlanWith(AKind, AParams, FRelations));
  ResolveList(FPlans.back());
  return static_cast<uint32_t>(FPlans.size() - 1);
}

const TListTag& TValueTagTable::TextList(StringView AParams) const {
  if (const TListTag* list = FSources.Find(AParams)) return *list;
  TLateLists& late = *FLate;
  if (const TLateLists::TLink* l = late.Find(AParams, false)) return *l->list;
  const std::lock_guard<std::mutex> guard(late.lock);
  if (const TLateLists::TLink* l = late.Find(AParams, false)) return *l->list;  // read meanwhile
  const TListTag& list = late.sources.Resolve(AParams);  // may raise EFileError
  late.Link(AParams, &list, nullptr);
  return list;
}

const TPickTable& TValueTagTable::TextPick(StringView AParams) const {
  const auto found = FPicks.find(AParams);
  if (found != FPicks.end()) return *found->second;
  TLateLists& late = *FLate;
  if (const TLateLists::TLink* l = late.Find(AParams, true)) return *l->pick;
  if (!late.picksFull.load(std::memory_order_relaxed)) {
    const std::lock_guard<std::mutex> guard(late.lock);
    if (const TLateLists::TLink* l = late.Find(AParams, true)) return *l->pick;  // read meanwhile
    if (late.picks.size() < kMaxKeptTextPicks) {
      late.picks.push_back(PickOrRefuse(AParams));
      late.Link(AParams, nullptr, late.picks.back().get());
      return *late.picks.back();
    }
    late.picksFull.store(true, std::memory_order_relaxed);
  }
  // Text that forms a new pick row after row is read for each use: the kept picks, and the
  // chain searched for them, stay bounded. The table lives until this thread's next use.
  thread_local std::shared_ptr<const TPickTable> unkept;
  unkept = PickOrRefuse(AParams);
  return *unkept;
}

const TValueTagPlan* TValueTagTable::PlanOfMark(char16_t AUnit) const {
  const size_t i = static_cast<size_t>(AUnit) - kValueTagMarkBase;
  return AUnit >= kValueTagMarkBase && i < FPlans.size() && i < kMaxValueTagPlans ? &FPlans[i]
                                                                                  : nullptr;
}

void TValueTagTable::Append(const TValueTagPlan& APlan, String& AOut, bool& ANull, int64_t ARow,
                            int64_t ARowCount) {
  if (!APlan.valid) {
    // Parameters that name a shape but cannot be read stop the run; others yield nothing.
    if (!APlan.problem.empty()) throw EBadTagParameters(APlan.problem);
    return;
  }
  switch (APlan.kind) {
    case TValueTagKind::Num: AppendNum(APlan.num, AOut, ARow, ARowCount); return;
    case TValueTagKind::Null:
      if (DrawNull(APlan.chance)) ANull = true;
      return;
    case TValueTagKind::List: {
      if (!APlan.problem.empty()) throw EBadTagParameters(APlan.problem);
      if (!APlan.list) return;
      const size_t at = AOut.size();
      APlan.list->AppendDraw(AOut);
      ApplyTextTransforms(APlan.transforms, AOut, at);
      return;
    }
    case TValueTagKind::Uuid: AppendUuid(AOut); return;
    case TValueTagKind::Pick:
      if (!APlan.pick) throw EBadTagParameters(APlan.problem);
      AppendPick(*APlan.pick, AOut);
      return;
    case TValueTagKind::Ref:
    case TValueTagKind::Parent: {
      TRelationValues* values = CurrentRelationValues();
      if (APlan.relation < 0 || values == nullptr) throw EBadTagParameters(APlan.problem);
      values->Append(APlan.relation, AOut, ANull);
      return;
    }
  }
}

void TValueTagTable::Evaluate(String& S, bool& ANull, String& AScratch, int64_t ARow,
                              int64_t ARowCount) const {
  for (const TValueTagForm& form : kForms) {
    size_t at = FindPrefix(form.prefix, S, 0);
    if (at == StringView::npos) continue;
    String& out = AScratch;
    out.clear();
    size_t copied = 0;
    while (at != StringView::npos) {
      StringView params;
      const size_t end = TagEnd(form, S, at, params);
      if (end == StringView::npos) break;
      out.append(S, copied, at - copied);
      if (form.kind == TValueTagKind::List) {
        const TListTag& list = TextList(params);
        if (!list.Values->Problem.empty())
          throw EBadTagParameters(ListProblem(params, *list.Values));
        const size_t from = out.size();
        list.Values->AppendDraw(out);
        ApplyTextTransforms(list.Transforms, out, from);
      } else if (form.kind == TValueTagKind::Pick) {
        AppendPick(TextPick(params), out);
      } else if (form.kind == TValueTagKind::Ref || form.kind == TValueTagKind::Parent) {
        // Formed by text: its relation is found by the names of the row's table.
        TRelationValues* values = CurrentRelationValues();
        Append(PlanWith(form.kind, params, values ? &values->Names() : nullptr), out, ANull);
      } else {
        Append(Plan(form.kind, params), out, ANull, ARow, ARowCount);
      }
      copied = end;
      at = FindPrefix(form.prefix, S, end);
    }
    out.append(S, copied, String::npos);
    S.swap(out);
  }
  // The marks, left to right.
  if (S.find(kValueTagMark) == String::npos) return;
  String& out = AScratch;
  out.clear();
  for (size_t i = 0; i < S.size(); ++i) {
    const TValueTagPlan* plan =
        S[i] == kValueTagMark && i + 1 < S.size() ? PlanOfMark(S[i + 1]) : nullptr;
    if (plan == nullptr) {
      // A mark the value cap cut in two leaves its first unit last: it is no text.
      const bool cutMark =
          S[i] == kValueTagMark && i + 1 == S.size() && S.size() >= kMaxGeneratedValueLength;
      if (!cutMark) out.push_back(S[i]);
      continue;
    }
    Append(*plan, out, ANull, ARow, ARowCount);
    ++i;
  }
  S.swap(out);
}

String TValueTagTable::ResultUnits(const TValueTagPlan& APlan) const {
  switch (APlan.kind) {
    case TValueTagKind::Num: return u"-.0123456789";
    case TValueTagKind::Null: return {};
    case TValueTagKind::Uuid: return u"-0123456789abcdef";
    case TValueTagKind::Ref:
    case TValueTagKind::Parent: {
      // Another column's value: any unit at all.
      String units;
      for (char16_t c = 1; c < 128; ++c) units.push_back(c);
      units.push_back(u'\u00e9');
      return units;
    }
    case TValueTagKind::List:
    case TValueTagKind::Pick: {
      // Every ASCII unit the lines or values hold, and one wide unit standing for all others.
      TUnitSet seen;
      if (APlan.list) {
        String line;
        for (int i = 0; i < APlan.list->Count(); ++i) {
          line.clear();
          APlan.list->Lines.AppendLine(i, line);
          ApplyTextTransforms(APlan.transforms, line);
          seen.AddText(line);
        }
      }
      if (APlan.pick) {
        for (const String& v : APlan.pick->Values) seen.AddText(v);
      }
      String units;
      for (char16_t c = 0; c < 128; ++c)
        if (seen.ascii[c]) units.push_back(c);
      if (seen.wide) units.push_back(u'\u00e9');
      return units;
    }
  }
  return {};
}
