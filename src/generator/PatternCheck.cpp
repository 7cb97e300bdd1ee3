#include "generator/PatternCheck.h"

#include <algorithm>
#include <optional>

#include "generator/PredefinedTags.h"
#include "generator/TextSearch.h"
#include "generator/ValueTags.h"
#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::String;
using rtl::StringView;

constexpr size_t npos = StringView::npos;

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
    for (StringView t : PMacrosTemplates) add(t, false);
    for (StringView t : kValueTagTemplates) add(t, true);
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

class TextCheck {
 public:
  TextCheck(StringView text, bool predefinedTags, const std::vector<TagName>& names,
            std::vector<TPatternWarning>& out, const String& where)
      : FText(text),
        FPredefined(predefinedTags),
        FNames(names),
        FOut(out),
        FWhere(where),
        FOpaqueEnd(text.size() + 1, 0) {}

  void Run() {
    FindNameOccurrences();
    if (FPredefined) FindTags();
    BuildOpaque();
    Sequence(0, FText.size());
    CheckNamesInText();
  }

 private:
  enum class Atom { None, Literal, Escape, Group, Class, Dot, Opaque };

  // Each finding once per text; dots once per text whatever their neighbours.
  void Warn(TPatternFinding kind, String what, String fix) {
    for (const TPatternWarning& w : FOut)
      if (w.Kind == kind && w.Where == FWhere &&
          (w.What == what || kind == TPatternFinding::pfDotBetween))
        return;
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
        p += static_cast<int>(name.size());
      }
    }
  }

  bool AtNameOccurrence(size_t i) const {
    for (const auto& o : FOccurrences)
      if (o.span.begin <= i && i < o.span.end) return true;
    return false;
  }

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
      if (!ParseNumRange(parameters, r))
        Warn(TPatternFinding::pfBadTagParameters,
             String(tag) + u" has unreadable bounds and yields nothing",
             u"give two numbers, such as %%NUM:1,100%% or %%NUM:0.00,99.99%%");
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
    }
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

  // --- The pattern language, read as the generator reads it

  // The next position at or after i that is not inside an opaque unit.
  size_t Step(size_t i) const { return Opaque(i) ? FOpaqueEnd[i] : i + 1; }

  void Sequence(size_t from, size_t to) {
    size_t pos = from;
    bool sequenceStart = true;
    Atom prev = Atom::None;
    size_t prevStart = 0, prevEnd = 0;
    bool prevAlnum = false;
    while (pos < to) {
      const size_t atomStart = pos;
      Atom atom;
      bool alnum = false;
      const char16_t c = FText[pos];
      if (Opaque(pos)) {
        atom = Atom::Opaque;
        pos = FOpaqueEnd[pos];
      } else if (c == u'\\' && pos + 1 < to && !Opaque(pos + 1)) {
        atom = Atom::Escape;
        CheckEscape(FText[pos + 1]);
        pos += 2;
      } else if (c == u'(') {
        int depth = 1;
        size_t close = npos;
        for (size_t i = pos + 1; i < to; i = Step(i)) {
          if (Opaque(i)) continue;
          if (FText[i] == u')') {
            if (depth == 1) {
              close = i;
              break;
            }
            --depth;
          } else if (FText[i] == u'(') {
            ++depth;
          }
        }
        if (close == npos) {
          Warn(TPatternFinding::pfUnclosed,
               u"\"(\" has no \")\": the group and everything after it yield nothing",
               u"close it, or write \\( for a literal (");
          return;
        }
        Sequence(pos + 1, close);
        atom = Atom::Group;
        pos = close + 1;
      } else if (c == u'[') {
        size_t close = npos;
        for (size_t i = pos + 1; i < to; i = Step(i))
          if (!Opaque(i) && FText[i] == u']') {
            close = i;
            break;
          }
        if (close == npos) {
          Warn(TPatternFinding::pfUnclosed,
               u"\"[\" has no \"]\": the class and everything after it yield nothing",
               u"close it, or write \\[ for a literal [");
          return;
        }
        CheckClass(pos, close + 1);
        FClasses.push_back({pos, close + 1});
        atom = Atom::Class;
        pos = close + 1;
      } else if (c == u'.') {
        atom = Atom::Dot;
        ++pos;
      } else {
        atom = Atom::Literal;
        alnum = IsAlnum(c);
        if ((c == u'+' || c == u'*') && !sequenceStart) PlusStar(c, prev, prevStart, prevEnd);
        ++pos;
      }
      const size_t atomEnd = pos;

      // One quantifier.
      bool quantified = false;
      if (pos < to && !Opaque(pos)) {
        if (FText[pos] == u'?') {
          ++pos;
          quantified = true;
        } else if (FText[pos] == u'{') {
          size_t close = npos, comma = npos;
          for (size_t i = pos + 1; i < to; i = Step(i)) {
            if (Opaque(i)) continue;
            if (FText[i] == u'}') {
              close = i;
              break;
            }
            if (FText[i] == u',') comma = i;
          }
          if (close == npos) {
            Warn(TPatternFinding::pfUnclosed,
                 u"\"{\" has no \"}\": the atom before it and everything after it yield nothing",
                 u"close it, or write \\{ for a literal {");
            return;
          }
          CheckQuantifier(pos, comma, close);
          FQuantifiers.push_back({pos, close + 1});
          pos = close + 1;
          quantified = true;
        }
      }

      if (atom == Atom::Dot && !quantified && pos < to && !Opaque(pos)) {
        const char16_t next = FText[pos];
        const bool before =
            (prev == Atom::Literal && prevAlnum) || prev == Atom::Group || prev == Atom::Class;
        const bool after = IsAlnum(next) || next == u'(' || next == u'[';
        if (before && after) Dot(prevStart, pos);
      }

      prev = atom;
      prevStart = atomStart;
      prevEnd = atomEnd;
      prevAlnum = alnum;
      sequenceStart = false;
      if (pos < to && !Opaque(pos) && FText[pos] == u'|') {
        ++pos;
        sequenceStart = true;
        prev = Atom::None;
      }
    }
  }

  void CheckEscape(char16_t e) {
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

  void CheckClass(size_t begin, size_t end) {
    const StringView whole = FText.substr(begin, end - begin);
    const StringView inner = whole.substr(1, whole.size() - 2);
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
  std::vector<TPatternWarning>& FOut;
  const String& FWhere;
  std::vector<size_t> FOpaqueEnd;  // end of the opaque unit starting at i, or 0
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
  TextCheck(APattern, APredefinedTags, none, out, where).Run();
  return out;
}

std::vector<TPatternWarning> CheckPatterns(const TPatternCheckInputs& in) {
  std::vector<TPatternWarning> out;
  std::vector<TagName> names;
  std::vector<bool> isRotate;
  StringView name, value;
  for (int i = 0; i < in.Macroses.Count(); ++i)
    if (Split(in.Macroses[i], name, value)) {
      names.push_back({String(name), u"macro tag " + String(name)});
      isRotate.push_back(false);
    }
  for (int i = 0; i < in.Rotates.Count(); ++i)
    if (Split(in.Rotates[i], name, value)) {
      names.push_back({String(name), u"rotate tag " + String(name)});
      isRotate.push_back(true);
    }

  for (int i = 0; i < in.Columns.Count(); ++i)
    if (Split(in.Columns[i], name, value)) {
      const String where = u"column " + String(name);
      TextCheck(value, in.PredefinedMacroses, names, out, where).Run();
    }
  for (int i = 0; i < in.Macroses.Count(); ++i)
    if (Split(in.Macroses[i], name, value)) {
      const String where = u"macro tag " + String(name);
      TextCheck(value, in.PredefinedMacroses, names, out, where).Run();
    }

  for (size_t a = 0; a < names.size(); ++a) {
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
    if (isRotate[a] && !in.RotateRegExp) {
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
