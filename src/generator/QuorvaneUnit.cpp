#include "generator/QuorvaneUnit.h"

#include <algorithm>
#include <cmath>

#include "generator/CompiledPattern.h"
#include "generator/PatternGenUnit.h"
#include "generator/uStrUtils.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace {

constexpr int kMaxInt = 2147483647;

// Name and value of a line Name=Value; a line without `=` has neither.
void SplitLine(const rtl::String& line, rtl::StringView& name, rtl::StringView& value) {
  const size_t eq = FindUnit(line, u'=');
  if (eq == rtl::String::npos) {
    name = {};
    value = {};
    return;
  }
  name = rtl::StringView(line).substr(0, eq);
  value = rtl::StringView(line).substr(eq + 1);
}

struct PMacrosInfo {
  rtl::StringView prefix;
  bool hasParams;
};

// The prefix of a template: up to the first `:` (or, lacking one, the first `=`) when a
// "%%" follows it; otherwise the whole template, which then takes no parameters.
constexpr PMacrosInfo DerivePrefix(rtl::StringView tpl) {
  size_t at = tpl.find(u':');
  if (at == rtl::StringView::npos) at = tpl.find(u'=');
  if (at != rtl::StringView::npos && tpl.find(u"%%", at + 1) != rtl::StringView::npos) {
    return {tpl.substr(0, at + 1), true};
  }
  return {tpl, false};
}

constexpr std::array<PMacrosInfo, kPMacrosCount> kPMacrosTable = [] {
  std::array<PMacrosInfo, kPMacrosCount> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = DerivePrefix(PMacrosTemplates[i]);
  return t;
}();

// Position of the first "%%" in S at or after From, or npos.
size_t FindTagMark(rtl::StringView S, size_t From = 0) {
  for (size_t at = FindUnit(S, u'%', From); at != rtl::StringView::npos;
       at = FindUnit(S, u'%', at + 1)) {
    if (at + 1 < S.size() && S[at + 1] == u'%') return at;
  }
  return rtl::StringView::npos;
}

// Every prefix is "%%" and a third character that narrows down the kinds. For each ASCII
// character (case folded as the search folds it): the kinds whose third character it is.
// Kinds whose prefix does not have that shape are always possible.
constexpr char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }

struct TagLeadTable {
  std::array<TPMacrosIndexSet, 128> byThird{};
  TPMacrosIndexSet always = 0;
};

constexpr TagLeadTable kTagLeads = [] {
  TagLeadTable t{};
  for (size_t k = 0; k < kPMacrosTable.size(); ++k) {
    const rtl::StringView prefix = kPMacrosTable[k].prefix;
    const auto bit = static_cast<TPMacrosIndexSet>(1u << k);
    if (prefix.size() < 3 || prefix[0] != u'%' || prefix[1] != u'%' || prefix[2] >= 128) {
      t.always |= bit;
      continue;
    }
    for (char16_t c = 0; c < 128; ++c) {
      if (FoldAscii(c) == FoldAscii(prefix[2])) t.byThird[c] |= bit;
    }
  }
  return t;
}();

// True when S holds Prefix at At, ignoring the case of a..z as the tag search does.
bool PrefixAt(rtl::StringView S, size_t At, rtl::StringView Prefix) {
  if (S.size() - At < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (FoldAscii(S[At + i]) != FoldAscii(Prefix[i])) return false;
  return true;
}

constexpr size_t kMaxPrefixLength = [] {
  size_t n = 0;
  for (const PMacrosInfo& info : kPMacrosTable) n = std::max(n, info.prefix.size());
  return n;
}();

// The kinds whose prefix occurs in S starting in From..To-1, found in one pass over its
// "%%" marks, so the search for each absent kind is skipped. (Kinds of another shape are
// always included.)
TPMacrosIndexSet PossibleTagKinds(rtl::StringView S, size_t From = 0,
                                  size_t To = rtl::StringView::npos) {
  TPMacrosIndexSet kinds = kTagLeads.always;
  for (size_t at = FindTagMark(S, From); at < To && at != rtl::StringView::npos && at + 2 < S.size();
       at = FindTagMark(S, at + 1)) {
    const char16_t third = S[at + 2];
    if (third >= 128) continue;
    for (TPMacrosIndexSet candidates = kTagLeads.byThird[third] & ~kinds; candidates != 0;
         candidates &= candidates - 1) {
      const int k = __builtin_ctz(candidates);
      if (PrefixAt(S, at, kPMacrosTable[static_cast<size_t>(k)].prefix))
        kinds |= static_cast<TPMacrosIndexSet>(1u << k);
    }
  }
  return kinds;
}


// Appends the date y-m-d (year 0 to 9999) as yyyy-mm-dd.
void AppendIsoDate(rtl::String& R, int y, int m, int d) {
  const char16_t text[10] = {
      static_cast<char16_t>(u'0' + y / 1000), static_cast<char16_t>(u'0' + y / 100 % 10),
      static_cast<char16_t>(u'0' + y / 10 % 10), static_cast<char16_t>(u'0' + y % 10), u'-',
      static_cast<char16_t>(u'0' + m / 10), static_cast<char16_t>(u'0' + m % 10), u'-',
      static_cast<char16_t>(u'0' + d / 10), static_cast<char16_t>(u'0' + d % 10)};
  R.append(text, 10);
}

// Appends the date of V as yyyy-mm-dd, as FormatDateTime does, without reading a format.
void AppendIsoDate(rtl::String& R, rtl::TDateTime V) {
  int y, m, d;
  rtl::DecodeDate(V, y, m, d);
  if (y < 0 || y > 9999) {
    R += rtl::FormatDateTime(u"yyyy-mm-dd", V, rtl::DefaultFormatSettings());
    return;
  }
  AppendIsoDate(R, y, m, d);
}

// PosTextEx(Name, S, From) for the rotate pass, where a value is often the tag name alone
// (compared directly) or what is left after a replacement is too short to hold it.
int FindTagName(rtl::StringView Name, rtl::StringView S, int From) {
  const size_t from = static_cast<size_t>(From - 1);
  if (from > S.size() || S.size() - from < Name.size()) return 0;
  if (from == 0 && S.size() == Name.size()) return PrefixAt(S, 0, Name) ? 1 : 0;
  return PosTextEx(Name, S, From, kMaxInt);
}

// Replaces S[p-1 .. p-1+len) by `with`; p is 1-based.
void Splice(rtl::String& S, int p, size_t len, rtl::StringView with) {
  S.replace(static_cast<size_t>(p - 1), len, with.data(), with.size());
}

}  // namespace

rtl::StringView PMacrosPrefix(TPMacrosIndex k) { return kPMacrosTable[k].prefix; }
bool PMacrosHasParams(TPMacrosIndex k) { return kPMacrosTable[k].hasParams; }

// ---------------------------------------------------------------------------------
// TRotateList

TRotateList::TRotateList(const rtl::String& AName)
    : FName(AName), FList(std::make_unique<rtl::TStringList>()) {}

void TRotateList::LoadFromFile(const rtl::String& FileName) {
  FList->Clear();
  FCurrent = 0;
  rtl::TStringList file;
  file.LoadFromFile(FileName);
  const int n = file.Count();
  if (n <= 0) return;
  // A uniformly random order: each remaining line is equally likely to come next.
  std::vector<int> table(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) table[static_cast<size_t>(i)] = i;
  FList->BeginUpdate();
  for (int i = 0; i < n; ++i) {
    const int j = i + rtl::RandomInt(n - i);
    const int t = table[static_cast<size_t>(j)];
    table[static_cast<size_t>(j)] = table[static_cast<size_t>(i)];
    FList->Add(file.Get(t));
  }
  FList->EndUpdate();
}

const rtl::String& TRotateList::NextLine() {
  static const rtl::String kEmpty;
  if (FList->Count() == 0) return kEmpty;
  if (FCurrent >= FList->Count()) FCurrent = 0;
  return FList->Get(FCurrent++);
}

// ---------------------------------------------------------------------------------
// TQuorvane: configuration

TQuorvane::TQuorvane()
    : FMacroses(std::make_unique<rtl::TStringList>()),
      FFmtStngs(rtl::TFormatSettings::Create()),
      FGroupValues(std::make_unique<rtl::TStringList>()) {
  FFmtStngs.DateSeparator = u'-';
  FFmtStngs.ShortDateFormat = u"yyyy-mm-dd";
  FFmtStngs.LongDateFormat = u"yyyy-mm-dd";
  FFmtStngs.TimeSeparator = u':';
  FFmtStngs.ShortTimeFormat = u"hh:nn";
  FFmtStngs.LongTimeFormat = u"hh:nn:ss";
  FRowSettings = FFmtStngs;
}

TQuorvane::~TQuorvane() = default;

void TQuorvane::SetMacroses(const rtl::TStringList& AMacroses) {
  FMacroses->Clear();
  for (int i = 0; i < AMacroses.Count(); ++i) {
    const rtl::String& line = AMacroses.Get(i);
    rtl::StringView name, value;
    SplitLine(line, name, value);
    if (name.empty()) continue;
    // Before the first stored tag whose pattern uses this one, so it is expanded later
    // and finds this name inside that tag's replacement.
    int at = FMacroses->Count();
    for (int j = 0; j < FMacroses->Count(); ++j) {
      rtl::StringView n2, v2;
      SplitLine(FMacroses->Get(j), n2, v2);
      if (PosTextEx(name, v2, 1, kMaxInt) > 0) {
        at = j;
        break;
      }
    }
    FMacroses->Insert(at, line);
  }
  FMacroList.clear();
  for (int i = 0; i < FMacroses->Count(); ++i) {
    rtl::StringView name, value;
    SplitLine(FMacroses->Get(i), name, value);
    Macro m{rtl::String(name), rtl::String(value), u"("};
    m.group.append(value);
    m.group.push_back(u')');
    FMacroList.push_back(std::move(m));
  }
}

void TQuorvane::LoadRotates(const rtl::TStringList& ARotates) {
  ++FRotatesVersion;  // first, so nothing learnt about the old names survives a failure
  FRotates.clear();
  for (int i = 0; i < ARotates.Count(); ++i) {
    rtl::StringView name, path;
    SplitLine(ARotates.Get(i), name, path);
    if (name.empty()) continue;
    FRotates.push_back(std::make_unique<TRotateList>(rtl::String(name)));
    FRotates.back()->LoadFromFile(rtl::String(path));
  }
  FRotateLeads.fill(false);
  FRotateLeadChars.clear();
  FRotateLeadsWide = false;
  for (const auto& rotate : FRotates) {
    const char16_t c = rotate->Name().empty() ? u'\0' : rotate->Name()[0];
    if (c >= 128) {
      FRotateLeadsWide = true;  // no quick test for these; every value is searched
    } else if (c != 0) {
      // The search ignores the case of a..z, so either case of a letter may start a tag.
      FRotateLeads[c] = true;
      FRotateLeads[FoldAscii(c)] = true;
      if (c >= u'A' && c <= u'Z') FRotateLeads[c + 32] = true;
    }
  }
  for (char16_t c = 0; c < FRotateLeads.size(); ++c) {
    if (FRotateLeads[c]) FRotateLeadChars.push_back(c);
  }
}

bool TQuorvane::ColumnProgram::IsRotateFree(rtl::StringView value, uint64_t version) const {
  return rotateFreeVersion == version && SameUnits(rotateFreeText, value);
}

bool TQuorvane::MayHoldRotateTag(const ColumnProgram& cp) const {
  if (!cp.program) return false;  // an empty value holds nothing
  if (FRotateLeadsWide) return true;
  for (char16_t c : FRotateLeadChars) {
    if (cp.program->MayEmit(c)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------
// Tag expansion

void TQuorvane::ProcessMacroses(rtl::String& S, bool ARegExp) {
  // Last stored first: a tag used by another is stored before it, so it is processed
  // after it and is found inside that tag's replacement.
  for (size_t m = FMacroList.size(); m-- > 0;) {
    const Macro& macro = FMacroList[m];
    int p = PosTextEx(macro.name, S, 1, kMaxInt);
    while (p > 0) {
      size_t replaced;
      if (ARegExp) {
        Splice(S, p, macro.name.size(), macro.group);
        replaced = macro.group.size();
      } else {
        FSpliceBuf.clear();
        AppendRegExpValue(macro.pattern, FSpliceBuf);
        Splice(S, p, macro.name.size(), FSpliceBuf);
        replaced = FSpliceBuf.size();
      }
      // Never inside its own replacement, so a tag naming itself expands once.
      p = PosTextEx(macro.name, S, p + static_cast<int>(replaced), kMaxInt);
    }
  }
}

bool TQuorvane::ProcessRotates(rtl::String& S, bool ARegExp) {
  if (IsEmptyStr(S) || FRotates.empty()) return false;
  if (!FRotateLeadsWide) {
    // Most values hold no character a rotate tag name starts with: one pass tells.
    bool lead = false;
    for (char16_t c : S) {
      if (c < 128 && FRotateLeads[c]) {
        lead = true;
        break;
      }
    }
    if (!lead) return false;
  }
  bool found = false;
  for (const auto& rotate : FRotates) {
    const rtl::String& name = rotate->Name();
    if (name.empty()) continue;
    int p = FindTagName(name, S, 1);
    while (p > 0) {
      const rtl::String& line = rotate->NextLine();
      size_t replaced;
      if (ARegExp) {
        FSpliceBuf.assign(1, u'(');
        FSpliceBuf.append(line);
        FSpliceBuf.push_back(u')');
        Splice(S, p, name.size(), FSpliceBuf);
        replaced = FSpliceBuf.size();
      } else {
        Splice(S, p, name.size(), line);
        replaced = line.size();
      }
      found = true;
      p = FindTagName(name, S, p + static_cast<int>(replaced));
    }
  }
  return found;
}

void TQuorvane::ProcessGroups(rtl::String& S) {
  int p = 1;
  for (;;) {
    const int open = PosTextEx(u"%!", S, p, kMaxInt);
    if (open == 0) return;
    const int close = PosTextEx(u"!%", S, open + 2, kMaxInt);
    if (close == 0) return;
    const rtl::String group = S.substr(static_cast<size_t>(open + 1),
                                       static_cast<size_t>(close - open - 2));
    rtl::String value;
    int found = -1;
    for (int i = 0; i < FGroupValues->Count(); ++i) {
      rtl::StringView n, v;
      SplitLine(FGroupValues->Get(i), n, v);
      if (rtl::SameText(n, group)) {
        found = i;
        value.assign(v);
        break;
      }
    }
    if (found < 0) {
      value = u"%" + group + u"%";
      ProcessMacroses(value, false);
      ProcessRotates(value, FRotateRegExp);
      FGroupValues->Add(group + u"=" + value);
    }
    Splice(S, open, static_cast<size_t>(close + 2 - open), value);
    p = open + static_cast<int>(value.size());
  }
}

// ---------------------------------------------------------------------------------
// Rows and templates

void TQuorvane::GenerateValues(int64_t ARow, const rtl::TStringList& AColumns,
                               rtl::TStringList& AValues, bool AProcessMacroses) {
  const int n = AColumns.Count();
  if (AValues.Count() != n) {
    AValues.Clear();
    for (int i = 0; i < n; ++i) AValues.Add(rtl::String());
  }
  if (FColumnPrograms.size() < static_cast<size_t>(n)) FColumnPrograms.resize(static_cast<size_t>(n));
  const bool rotatePatterns = FRotateRegExp && !FRotates.empty();
  const bool fixedPatterns = !AProcessMacroses && !rotatePatterns;
  if (fixedPatterns &&
      (AColumns.ListId() != FColumnsId || AColumns.TextVersion() != FColumnsVersion)) {
    // The patterns are read and compiled once for as long as the column list is unchanged.
    for (int i = 0; i < n; ++i) {
      rtl::StringView name, pattern;
      SplitLine(AColumns.Get(i), name, pattern);
      ColumnProgram& cp = FColumnPrograms[static_cast<size_t>(i)];
      cp.text.assign(pattern);
      cp.program = pattern.empty() ? nullptr : TCompiledPattern::Get(pattern);
    }
    FColumnsId = AColumns.ListId();
    FColumnsVersion = AColumns.TextVersion();
  }
  for (int i = 0; i < n; ++i) {
    ColumnProgram& cp = FColumnPrograms[static_cast<size_t>(i)];
    if (!fixedPatterns) {
      // The pattern changes from row to row: it is compared with the last one compiled.
      FColumnsId = 0;
      rtl::StringView name, pattern;
      SplitLine(AColumns.Get(i), name, pattern);
      FPatternBuf.assign(pattern);
      if (AProcessMacroses) ProcessMacroses(FPatternBuf, true);
      if (FRotateRegExp) ProcessRotates(FPatternBuf, true);
      if (FPatternBuf.empty()) {
        cp.text.clear();
        cp.program = nullptr;
      } else if (!cp.program || !SameUnits(cp.text, FPatternBuf)) {
        cp.text.assign(FPatternBuf);
        cp.program = TCompiledPattern::Get(FPatternBuf);
      }
    }
    // Generated straight into the list's line, which keeps its storage from row to row.
    AValues.EditLine(i, [&](rtl::String& value) {
      value.clear();
      cp.mayHoldTag = false;
      if (cp.program) {
        cp.program->AppendTo(value);
        cp.mayHoldTag = cp.program->MayEmit(u'%');
      }
      if (!FRotateRegExp && !FRotates.empty() && MayHoldRotateTag(cp) &&
          !cp.IsRotateFree(value, FRotatesVersion)) {
        if (ProcessRotates(value, false)) {
          // A rotate line may bring a tag, and the rotate name itself may have been the
          // only '%': the value tells.
          cp.mayHoldTag = FindUnit(value, u'%') != rtl::String::npos;
        } else {
          cp.SetRotateFree(value, FRotatesVersion);
        }
      }
    });
  }

  if (!FPredefinedMacroses) return;
  // The row's copy of the settings: only the separators are ever changed in it.
  FRowSettings.DateSeparator = FFmtStngs.DateSeparator;
  FRowSettings.TimeSeparator = FFmtStngs.TimeSeparator;
  for (int i = 0; i < n; ++i) {
    // Most columns cannot yield a '%', so no tag can start in their values.
    if (!FColumnPrograms[static_cast<size_t>(i)].mayHoldTag) continue;
    const rtl::String& value = AValues.Get(i);
    // The value is often the same text every row (a lone tag such as %%ROW%%): the kinds
    // of tag in it are found once.
    ColumnProgram& cp = FColumnPrograms[static_cast<size_t>(i)];
    if (!cp.tagKindsKnown || !SameUnits(cp.tagText, value)) {
      cp.tagText.assign(value);
      cp.tagKinds = PossibleTagKinds(value);
      cp.tagKindsKnown = true;
      cp.single = PlanSingleTag(value, cp.tagKinds);
    }
    if ((cp.tagKinds & FAllowedPMacroses) == 0) continue;
    if (cp.single.planned && cp.single.kind != pmiColumn) {
      // These read nothing of the row: the result goes straight into the line.
      AValues.EditLine(i, [&](rtl::String& line) {
        line.clear();
        AppendSingleTag(cp.single, ARow, line);
      });
      continue;
    }
    if (cp.single.planned && cp.single.kind == pmiColumn) {
      // A reference to another column whose value holds no '%' is a plain copy.
      const int ref = ResolveColumn(cp.single, AColumns);
      if (ref >= 0 && ref < n && ref != i && !FColumnPrograms[static_cast<size_t>(ref)].mayHoldTag &&
          AValues.Get(ref).size() <= kMaxGeneratedValueLength) {
        AValues.EditLine(i, [&](rtl::String& line) { line.assign(AValues.Get(ref)); });
        continue;
      }
    }
    if (cp.single.planned) {
      EvaluateSingleTag(cp.single, ARow, AColumns, AValues);
    } else {
      FTagBuf.assign(value);
      ProcessPredefinedMacroses(FTagBuf, cp.tagKinds, ARow, &AColumns, &AValues, FRowSettings);
    }
    AValues.PutSwap(i, FTagBuf);
  }
}

void TQuorvane::GenerateValue(const rtl::String& APattern, bool /*ARegExp*/,
                              rtl::String& AValue, int64_t ARow,
                              const rtl::TStringList* AColumns, const rtl::TStringList* AValues,
                              bool AProcessMacroses) {
  AValue = APattern;
  if (AProcessMacroses) ProcessMacroses(AValue, false);
  ProcessRotates(AValue, FRotateRegExp);
  ProcessGroups(AValue);
  if (FPredefinedMacroses) {
    rtl::TFormatSettings settings = FFmtStngs;
    ProcessPredefinedMacroses(AValue, ARow, AColumns, AValues, settings);
  }
}

void TQuorvane::StartGroup() { FGroupValues->Clear(); }

// ---------------------------------------------------------------------------------
// Predefined tags

void TQuorvane::ProcessPredefinedMacroses(rtl::String& S, int64_t ARow,
                                          const rtl::TStringList* AColumns,
                                          const rtl::TStringList* AValues,
                                          rtl::TFormatSettings& Settings) {
  ProcessPredefinedMacroses(S, PossibleTagKinds(S), ARow, AColumns, AValues, Settings);
}

void TQuorvane::ProcessPredefinedMacroses(rtl::String& S, TPMacrosIndexSet AKinds, int64_t ARow,
                                          const rtl::TStringList* AColumns,
                                          const rtl::TStringList* AValues,
                                          rtl::TFormatSettings& Settings) {
  TPMacrosIndexSet possible = AKinds;
  for (int k = 0; k < kPMacrosCount; ++k) {
    const auto kind = static_cast<TPMacrosIndex>(k);
    if ((FAllowedPMacroses & possible & PMacrosBit(kind)) == 0) continue;
    const PMacrosInfo& info = kPMacrosTable[static_cast<size_t>(k)];
    int p = 1;
    for (;;) {
      p = PosTextEx(info.prefix, S, p, kMaxInt);
      if (p == 0) break;
      size_t len = info.prefix.size();
      if (info.hasParams) {
        const size_t from = static_cast<size_t>(p - 1) + len;
        const size_t close = FindTagMark(S, from);
        if (close == rtl::String::npos) break;  // unclosed: this kind stops here
        // The parameters are copied out before S changes.
        FTagParams.assign(S, from, close - from);
        len = close + 2 - static_cast<size_t>(p - 1);
        PredefinedResult(kind, FTagParams, ARow, AColumns, AValues, Settings, FResultBuf);
      } else {
        PredefinedResult(kind, {}, ARow, AColumns, AValues, Settings, FResultBuf);
      }
      Splice(S, p, len, FResultBuf);
      // The result may bring tags of later kinds with it, or complete one with the text
      // before it. Such a tag starts inside the result or just before it; every other
      // occurrence was there before and is already counted.
      const size_t at = static_cast<size_t>(p - 1);
      possible |= PossibleTagKinds(S, at >= kMaxPrefixLength ? at - kMaxPrefixLength + 1 : 0,
                                   at + FResultBuf.size());
      if (S.size() > kMaxGeneratedValueLength) {
        // Column references can multiply a long value; stop at the value cap as the
        // pattern generator does.
        S.resize(kMaxGeneratedValueLength);
        if (rtl::IsHighSurrogate(S.back())) S.pop_back();
        return;
      }
      p += static_cast<int>(FResultBuf.size());
    }
  }
}

namespace {

// Splits P at its first comma; `hasComma` tells whether there was one.
void SplitComma(rtl::StringView P, rtl::StringView& before, rtl::StringView& after,
                bool& hasComma) {
  const size_t c = P.find(u',');
  hasComma = c != rtl::StringView::npos;
  before = hasComma ? P.substr(0, c) : P;
  after = hasComma ? P.substr(c + 1) : rtl::StringView();
}

// Index of the first column line named Name (case of letters ignored), or -1.
int FindColumn(const rtl::TStringList& AColumns, rtl::StringView Name) {
  for (int i = 0; i < AColumns.Count(); ++i) {
    rtl::StringView name, value;
    SplitLine(AColumns.Get(i), name, value);
    if (!name.empty() && rtl::SameText(name, Name)) return i;
  }
  return -1;
}

}  // namespace

TQuorvane::DateRange TQuorvane::ReadDateRange(rtl::StringView P) const {
  DateRange range;
  rtl::StringView first, rest;
  bool comma = false;
  SplitComma(P, first, rest, comma);
  if (!rtl::TryStrToDate(first, range.start, FFmtStngs)) return range;
  if (comma) {
    rtl::TDateTime end = 0;
    range.span = rtl::TryStrToDate(rest, end, FFmtStngs) ? rtl::DaysBetween(range.start, end)
                                                        : rtl::StrToIntDef(rest, -1);
  }
  range.valid = range.span >= 0;
  constexpr int64_t kLastDay = 2958465;  // 9999-12-31
  if (range.valid && range.start >= 0 && range.start == std::trunc(range.start) &&
      range.span <= kLastDay && static_cast<int64_t>(range.start) <= kLastDay - range.span) {
    range.wholeDays = true;
    range.startDay = static_cast<int64_t>(range.start);
  }
  return range;
}

void TQuorvane::AppendDateFromRange(const DateRange& range, rtl::String& R) {
  if (!range.valid) return;
  if (range.wholeDays) {
    const int64_t day = range.startDay + (range.span > 0 ? rtl::RandomInt64(range.span + 1) : 0);
    int y, m, d;
    rtl::DecodeDays(day, y, m, d);
    AppendIsoDate(R, y, m, d);
    return;
  }
  rtl::TDateTime start = range.start;
  if (range.span > 0) start = rtl::IncHour(start, 24 * rtl::RandomInt64(range.span + 1));
  AppendIsoDate(R, start);
}

TQuorvane::SingleTag TQuorvane::PlanSingleTag(rtl::StringView V, TPMacrosIndexSet AKinds) const {
  SingleTag plan;
  // Exactly one kind can occur, and V is that kind's tag from its first to its last unit.
  if (AKinds == 0 || (AKinds & (AKinds - 1)) != 0) return plan;
  const auto kind = static_cast<TPMacrosIndex>(__builtin_ctz(AKinds));
  const PMacrosInfo& info = kPMacrosTable[kind];
  if (!PrefixAt(V, 0, info.prefix)) return plan;
  rtl::StringView params;
  if (info.hasParams) {
    if (V.size() < info.prefix.size() + 2 || FindTagMark(V, info.prefix.size()) != V.size() - 2)
      return plan;
    params = V.substr(info.prefix.size(), V.size() - 2 - info.prefix.size());
  } else if (V.size() != info.prefix.size()) {
    return plan;
  }
  plan.kind = kind;
  switch (kind) {
    case pmiRow:
      break;
    case pmiRowRange: {
      rtl::StringView first, rest;
      bool comma = false;
      SplitComma(params, first, rest, comma);
      plan.first = rtl::StrToIntDef(first, 0);
      plan.step = comma ? rtl::StrToIntDef(rest, 0) : 1;
      break;
    }
    case pmiDateRange:
      plan.dates = ReadDateRange(params);
      break;
    case pmiColumn:
      plan.name.assign(params);
      break;
    default:
      return plan;  // the other kinds are rare enough for the general pass
  }
  plan.planned = true;
  return plan;
}

void TQuorvane::AppendSingleTag(const SingleTag& plan, int64_t ARow, rtl::String& R) {
  switch (plan.kind) {
    case pmiRow:
      rtl::AppendInt(R, ARow);
      return;
    case pmiRowRange: {
      // Wrapping arithmetic, as in the general pass.
      const uint64_t v = static_cast<uint64_t>(plan.first) +
                         (static_cast<uint64_t>(ARow) - 1u) * static_cast<uint64_t>(plan.step);
      rtl::AppendInt(R, static_cast<int64_t>(v));
      return;
    }
    case pmiDateRange:
      AppendDateFromRange(plan.dates, R);
      return;
    default:
      return;
  }
}

int TQuorvane::ResolveColumn(SingleTag& plan, const rtl::TStringList& AColumns) {
  if (plan.columnsId != AColumns.ListId() || plan.columnsVersion != AColumns.TextVersion()) {
    plan.column = FindColumn(AColumns, plan.name);
    plan.columnsId = AColumns.ListId();
    plan.columnsVersion = AColumns.TextVersion();
  }
  return plan.column;
}

void TQuorvane::EvaluateSingleTag(SingleTag& plan, int64_t ARow, const rtl::TStringList& AColumns,
                                  const rtl::TStringList& AValues) {
  FTagBuf.clear();
  switch (plan.kind) {
    case pmiColumn: {
      const int ref = ResolveColumn(plan, AColumns);
      if (ref < 0 || ref >= AValues.Count()) return;
      FTagBuf.assign(AValues.Get(ref));
      // The referenced text is evaluated for the later kinds as part of this value; the
      // search for references goes on after it, so it finds none there.
      const TPMacrosIndexSet later =
          PossibleTagKinds(FTagBuf) & static_cast<TPMacrosIndexSet>(~PMacrosBit(pmiColumn));
      if (FTagBuf.size() > kMaxGeneratedValueLength) {
        FTagBuf.resize(kMaxGeneratedValueLength);
        if (rtl::IsHighSurrogate(FTagBuf.back())) FTagBuf.pop_back();
        return;
      }
      if ((later & FAllowedPMacroses) != 0)
        ProcessPredefinedMacroses(FTagBuf, later, ARow, &AColumns, &AValues, FRowSettings);
      return;
    }
    default:
      AppendSingleTag(plan, ARow, FTagBuf);
      return;
  }
}

void TQuorvane::PredefinedResult(TPMacrosIndex k, rtl::StringView P, int64_t ARow,
                                 const rtl::TStringList* AColumns,
                                 const rtl::TStringList* AValues,
                                 rtl::TFormatSettings& Settings, rtl::String& R) {
  R.clear();
  rtl::StringView first, rest;
  bool comma = false;
  switch (k) {
    case pmiColumn: {
      if (AColumns == nullptr || AValues == nullptr) return;
      const int i = FindColumn(*AColumns, P);
      if (i >= 0 && i < AValues->Count()) R.assign(AValues->Get(i));
      return;
    }
    case pmiRow:
      rtl::AppendInt(R, ARow);
      return;
    case pmiRowRange: {
      SplitComma(P, first, rest, comma);
      const int64_t start = rtl::StrToIntDef(first, 0);
      const int64_t step = comma ? rtl::StrToIntDef(rest, 0) : 1;
      // Wrapping arithmetic: a huge row count times a step must not be undefined.
      const uint64_t v = static_cast<uint64_t>(start) +
                         (static_cast<uint64_t>(ARow) - 1u) * static_cast<uint64_t>(step);
      rtl::AppendInt(R, static_cast<int64_t>(v));
      return;
    }
    case pmiDate:
      R = rtl::FormatDateTime(u"yyyy-mm-dd", rtl::Now(), rtl::DefaultFormatSettings());
      return;
    case pmiTime:
      R = rtl::FormatDateTime(u"hh:nn:ss", rtl::Now(), rtl::DefaultFormatSettings());
      return;
    case pmiDateTime:
      R = rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", rtl::Now(), rtl::DefaultFormatSettings());
      return;
    case pmiDateRange: {
      // A column repeats the same parameters every row: they are read once.
      if (!FDateRangeKnown || !SameUnits(FDateRangeParams, P)) {
        FDateRangeParams.assign(P);
        FDateRangeKnown = true;
        FDateRange = ReadDateRange(P);
      }
      AppendDateFromRange(FDateRange, R);
      return;
    }
    case pmiTimeRange:
    case pmiDateTimeRange:
    case pmiFormatDT: {
      const bool timeOnly = k == pmiTimeRange;
      auto read = [&](rtl::StringView text, rtl::TDateTime& v) {
        return timeOnly ? rtl::TryStrToTime(text, v, FFmtStngs)
                        : rtl::TryStrToDateTime(text, v, FFmtStngs);
      };
      rtl::StringView format, range = P;
      if (k == pmiFormatDT) {
        SplitComma(P, format, range, comma);
        if (!comma) range = {};
      }
      rtl::TDateTime moment = 0, end = 0;
      int64_t span = 0;
      if (k == pmiFormatDT && !comma) {
        moment = rtl::Now();
      } else {
        SplitComma(range, first, rest, comma);
        if (!read(first, moment)) return;
        if (comma) {
          span = read(rest, end) ? rtl::SecondsBetween(moment, end) : rtl::StrToIntDef(rest, -1);
        }
      }
      if (span < 0) return;
      if (span > 0) moment = rtl::IncMilliSecond(moment, 1000 * rtl::RandomInt64(span + 1));
      if (k == pmiTimeRange) {
        R = rtl::FormatDateTime(u"hh:nn:ss", moment, rtl::DefaultFormatSettings());
      } else if (k == pmiDateTimeRange) {
        R = rtl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", moment, rtl::DefaultFormatSettings());
      } else {
        Settings.DateSeparator =
            format.find(u'/') != rtl::StringView::npos ? u'/' : FFmtStngs.DateSeparator;
        Settings.TimeSeparator = u':';
        R = rtl::FormatDateTime(format, moment, Settings);
      }
      return;
    }
  }
}
