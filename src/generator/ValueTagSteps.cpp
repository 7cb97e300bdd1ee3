#include "generator/ValueTagSteps.h"

#include <array>

#include "generator/CompiledPattern.h"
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
static_assert(static_cast<size_t>(TValueTagKind::Uuid) + 1 == kValueTagTemplates.size(),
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

}  // namespace

TValueTagPlan TValueTagTable::Plan(TValueTagKind AKind, StringView AParams) {
  TValueTagPlan plan;
  plan.kind = AKind;
  switch (AKind) {
    case TValueTagKind::Num: plan.valid = ParseNumRange(AParams, plan.num); break;
    case TValueTagKind::Null: plan.valid = ParseNullPercent(AParams, plan.chance); break;
    case TValueTagKind::List: plan.lines = FSources.Resolve(AParams); break;
    case TValueTagKind::Uuid: break;
  }
  return plan;
}

void TValueTagTable::MarkTags(String& APattern) {
  for (const TValueTagForm& form : kForms) {
    size_t at = FindPrefix(form.prefix, APattern, 0);
    if (at == StringView::npos) continue;
    String out;
    size_t copied = 0;
    while (at != StringView::npos && FPlans.size() < kMaxValueTagPlans) {
      StringView params;
      const size_t end = TagEnd(form, APattern, at, params);
      if (end == StringView::npos) break;  // unclosed: stays as written
      FPlans.push_back(Plan(form.kind, params));
      out.append(APattern, copied, at - copied);
      out.push_back(kValueTagMark);
      out.push_back(static_cast<char16_t>(kValueTagMarkBase + FPlans.size() - 1));
      copied = end;
      at = FindPrefix(form.prefix, APattern, end);
    }
    out.append(APattern, copied, String::npos);
    APattern.swap(out);
  }
}

void TValueTagTable::ResolveListsIn(StringView AText) {
  const TValueTagForm& form = kForms[static_cast<size_t>(TValueTagKind::List)];
  for (size_t at = FindPrefix(form.prefix, AText, 0); at != StringView::npos;) {
    StringView name;
    const size_t end = TagEnd(form, AText, at, name);
    if (end == StringView::npos) return;
    bool known = false;
    for (const auto& [n, lines] : FTextLists) known = known || n == name;
    if (!known) FTextLists.emplace_back(String(name), FSources.Resolve(name));
    at = FindPrefix(form.prefix, AText, end);
  }
}

const TValueTagPlan* TValueTagTable::PlanOfMark(char16_t AUnit) const {
  const size_t i = static_cast<size_t>(AUnit) - kValueTagMarkBase;
  return AUnit >= kValueTagMarkBase && i < FPlans.size() ? &FPlans[i] : nullptr;
}

void TValueTagTable::Append(const TValueTagPlan& APlan, String& AOut, bool& ANull) {
  if (!APlan.valid) return;
  switch (APlan.kind) {
    case TValueTagKind::Num: AppendNum(APlan.num, AOut); return;
    case TValueTagKind::Null:
      if (DrawNull(APlan.chance)) ANull = true;
      return;
    case TValueTagKind::List:
      // Each line equally likely, so a line written twice weighs twice.
      if (APlan.lines && APlan.lines->Count() > 0)
        APlan.lines->AppendLine(rtl::RandomInt(APlan.lines->Count()), AOut);
      return;
    case TValueTagKind::Uuid: AppendUuid(AOut); return;
  }
}

void TValueTagTable::Evaluate(String& S, bool& ANull, String& AScratch) const {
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
      TValueTagPlan plan;
      plan.kind = form.kind;
      switch (form.kind) {
        case TValueTagKind::Num: plan.valid = ParseNumRange(params, plan.num); break;
        case TValueTagKind::Null: plan.valid = ParseNullPercent(params, plan.chance); break;
        case TValueTagKind::List:
          // Only lists resolved while compiling: no file is read while rows are made.
          for (const auto& [name, lines] : FTextLists)
            if (name == params) plan.lines = lines;
          break;
        case TValueTagKind::Uuid: break;
      }
      Append(plan, out, ANull);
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
      out.push_back(S[i]);
      continue;
    }
    Append(*plan, out, ANull);
    ++i;
  }
  S.swap(out);
}

String TValueTagTable::ResultUnits(const TValueTagPlan& APlan) const {
  switch (APlan.kind) {
    case TValueTagKind::Num: return u"-.0123456789";
    case TValueTagKind::Null: return {};
    case TValueTagKind::Uuid: return u"-0123456789abcdef";
    case TValueTagKind::List: {
      // Every ASCII unit the lines hold, and one wide unit standing for all others.
      TUnitSet seen;
      if (APlan.lines) {
        for (int i = 0; i < APlan.lines->Count(); ++i) seen.AddText(APlan.lines->Get(i));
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
