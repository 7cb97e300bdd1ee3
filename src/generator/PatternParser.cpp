#include "generator/PatternParser.h"

#include <algorithm>
#include <vector>

#include "generator/CompiledPattern.h"
#include "rtl/SysUtils.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Classes with at most this many candidates keep a table of them for direct draws.
constexpr uint32_t kMaxClassTable = 4096;

// Reads the character at `i` of `s` (below `end`): a surrogate pair is one character.
// Returns the code point and sets `width` to 1 or 2 units.
uint32_t ReadChar(rtl::StringView s, size_t i, size_t end, size_t& width) {
  const char16_t c = s[i];
  if (rtl::IsHighSurrogate(c) && i + 1 < end && rtl::IsLowSurrogate(s[i + 1])) {
    width = 2;
    return 0x10000u + ((static_cast<uint32_t>(c) - 0xD800u) << 10) +
           (static_cast<uint32_t>(s[i + 1]) - 0xDC00u);
  }
  width = 1;
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------
// The walk

namespace {

constexpr size_t npos = rtl::StringView::npos;

// The text with what the walk looks up in one step: every `(`'s `)`, the next `]` and `}`,
// the last `,`. Units inside an opaque unit are never any of these. Built in one pass each
// way, so a pattern of many unclosed brackets is read in linear time.
struct TPatternText {
  rtl::StringView text;
  const std::vector<size_t>* opaqueEnd;
  // For every `(`: the `)` that closes it (scanning with depth, nothing escapes it), or kNone.
  std::vector<uint32_t> closeParen;
  // For every position: the first `]` / `}` at or after it, or the text length.
  std::vector<uint32_t> nextBracket;
  std::vector<uint32_t> nextBrace;
  // For every position: the last `,` before it, or kNone.
  std::vector<uint32_t> lastComma;

  TPatternText(rtl::StringView t, const std::vector<size_t>* opaque) : text(t), opaqueEnd(opaque) {
    const size_t n = text.size();
    std::vector<bool> hidden;  // inside an opaque unit
    if (opaqueEnd) {
      hidden.assign(n, false);
      for (size_t i = 0; i < n; ++i)
        for (size_t k = i; k < (*opaqueEnd)[i]; ++k) hidden[k] = true;
    }
    auto is = [&](size_t i, char16_t c) { return text[i] == c && (hidden.empty() || !hidden[i]); };
    closeParen.assign(n, kNone);
    nextBracket.assign(n + 1, static_cast<uint32_t>(n));
    nextBrace.assign(n + 1, static_cast<uint32_t>(n));
    lastComma.assign(n + 1, kNone);
    std::vector<uint32_t> open;
    for (size_t i = 0; i < n; ++i) {
      if (is(i, u'(')) {
        open.push_back(static_cast<uint32_t>(i));
      } else if (is(i, u')') && !open.empty()) {
        closeParen[open.back()] = static_cast<uint32_t>(i);
        open.pop_back();
      }
      lastComma[i + 1] = is(i, u',') ? static_cast<uint32_t>(i) : lastComma[i];
    }
    for (size_t i = n; i-- > 0;) {
      nextBracket[i] = is(i, u']') ? static_cast<uint32_t>(i) : nextBracket[i + 1];
      nextBrace[i] = is(i, u'}') ? static_cast<uint32_t>(i) : nextBrace[i + 1];
    }
  }

  bool Opaque(size_t i) const { return opaqueEnd && i < text.size() && (*opaqueEnd)[i] > i; }

  // The width of the character at i in a sequence ending at `end`: 2 for a surrogate pair
  // (unless an opaque unit starts at its second half), else 1.
  size_t Width(size_t i, size_t end) const {
    size_t w;
    ReadChar(text, i, end, w);
    return w == 2 && Opaque(i + 1) ? 1 : w;
  }
};

// Where the reading of one sequence stands: the text up to `to` (a group's ')' or the end).
struct TPatternLevel {
  size_t to;
  size_t pos;
  size_t groupOpen = npos;  // the '(' of the group being read inside this one
};

// The atom [begin, level.pos) is read: reads its quantifier, tells the atom, and reads a '|'
// after it.
void FinishAtom(const TPatternText& t, TPatternLevel& level, TPatternAtomKind kind, size_t begin,
                TPatternParseListener& listener) {
  TPatternAtom atom{kind, begin, level.pos, {}, level.to};
  TPatternQuantifier& q = atom.quantifier;
  if (level.pos < level.to && !t.Opaque(level.pos)) {
    if (t.text[level.pos] == u'?') {
      q = {TPatternQuantifierKind::Optional, level.pos, level.pos + 1};
      ++level.pos;
    } else if (t.text[level.pos] == u'{') {
      const size_t close = t.nextBrace[level.pos + 1];
      if (close >= level.to) {
        q = {TPatternQuantifierKind::Unclosed, level.pos, level.pos};
        listener.AtomRead(atom);
        level.pos = level.to;
        return;
      }
      const uint32_t comma = t.lastComma[close];
      q = {TPatternQuantifierKind::Count, level.pos, close + size_t{1},
           comma != kNone && comma > level.pos ? comma : npos};
      level.pos = close + size_t{1};
    }
  }
  listener.AtomRead(atom);
  if (level.pos < level.to && !t.Opaque(level.pos) && t.text[level.pos] == u'|') {
    listener.BarRead(level.pos);
    ++level.pos;
  }
}

}  // namespace

void ParsePattern(rtl::StringView text, TPatternParseListener& listener,
                  const std::vector<size_t>* opaqueEnd) {
  const TPatternText t(text, opaqueEnd);
  // The whole text's level, and those of the groups being read inside it, innermost last.
  // Most patterns nest a few groups or none: the text's own level takes no storage.
  TPatternLevel whole{text.size(), 0};
  std::vector<TPatternLevel> groups;
  auto current = [&]() -> TPatternLevel& { return groups.empty() ? whole : groups.back(); };
  while (true) {
    TPatternLevel& level = current();
    if (level.pos >= level.to) {
      // The sequence is read: the group around it is an atom of the level below.
      listener.SequenceEnded();
      if (groups.empty()) return;
      const size_t close = level.to;
      groups.pop_back();
      TPatternLevel& outer = current();
      outer.pos = close + 1;
      FinishAtom(t, outer, TPatternAtomKind::Group, outer.groupOpen, listener);
      continue;
    }
    const size_t begin = level.pos;
    const char16_t c = text[begin];
    TPatternAtomKind kind;
    if (t.Opaque(begin)) {
      kind = TPatternAtomKind::Opaque;
      level.pos = (*opaqueEnd)[begin];
    } else if (c == u'\\' && begin + 1 < level.to && !t.Opaque(begin + 1)) {
      kind = TPatternAtomKind::Escape;
      level.pos = begin + 1 + t.Width(begin + 1, level.to);
    } else if (c == u'(') {
      const uint32_t close = t.closeParen[begin];
      const bool closed = close != kNone && close < level.to;
      const bool tooDeep = groups.size() >= static_cast<size_t>(kMaxGroupDepth);
      if (!closed || tooDeep) {
        // An unclosed group ends the sequence; so does one nested too deep.
        listener.UnclosedFound(closed ? TPatternUnclosed::TooDeep : TPatternUnclosed::Group, begin);
        level.pos = level.to;
        continue;
      }
      if (close == begin + 1) {
        kind = TPatternAtomKind::EmptyGroup;
        level.pos = close + size_t{1};
      } else {
        listener.GroupOpened(begin, close);
        level.groupOpen = begin;
        if (groups.empty()) groups.reserve(8);  // room for the nesting of most patterns
        groups.push_back({close, begin + 1});   // `level` is not used after this
        continue;
      }
    } else if (c == u'[') {
      const uint32_t close = t.nextBracket[begin + 1];
      if (close >= level.to) {
        listener.UnclosedFound(TPatternUnclosed::Class, begin);  // it ends the sequence
        level.pos = level.to;
        continue;
      }
      kind = close == begin + 1 ? TPatternAtomKind::EmptyClass : TPatternAtomKind::Class;
      level.pos = close + size_t{1};
    } else if (c == u'.') {
      kind = TPatternAtomKind::Dot;
      level.pos = begin + 1;
    } else {
      kind = TPatternAtomKind::Literal;
      level.pos = begin + t.Width(begin, level.to);
    }
    FinishAtom(t, level, kind, begin, listener);
  }
}

// ---------------------------------------------------------------------------------
// Parsing: the program built from the walk

struct TCompiledPattern::Parser final : TPatternParseListener {
  TCompiledPattern& prog;
  rtl::StringView text;
  // The alternatives and items of a sequence being read.
  struct Frame {
    std::vector<Alt> alts;
    std::vector<Item> items;
  };
  Frame whole;                // the whole text's sequence
  std::vector<Frame> groups;  // the sequences of the groups being read, innermost last
  uint32_t lastSeq = 0;       // the sequence read last

  Parser(TCompiledPattern& p, rtl::StringView t) : prog(p), text(t) {}

  int32_t ReadInt(size_t from, size_t to) const {
    return rtl::StrToIntDef(text.substr(from, to - from), 0);
  }

  void AddLiteral(std::vector<Item>& items, rtl::StringView lit) {
    // A plain literal (no quantifier) joins a plain literal before it.
    if (!items.empty() && items.back().op == Op::Lit && items.back().lo == 1 &&
        items.back().hi == 1 && items.back().a + items.back().b == prog.FLiterals.size()) {
      prog.FLiterals.append(lit);
      items.back().b += static_cast<uint32_t>(lit.size());
      return;
    }
    const uint32_t at = static_cast<uint32_t>(prog.FLiterals.size());
    prog.FLiterals.append(lit);
    items.push_back(Item{Op::Lit, 1, 1, at, static_cast<uint32_t>(lit.size())});
  }

  void FinishAlt(Frame& f) {
    f.alts.push_back(
        Alt{static_cast<uint32_t>(prog.FItems.size()), static_cast<uint32_t>(f.items.size())});
    prog.FItems.insert(prog.FItems.end(), f.items.begin(), f.items.end());
    f.items.clear();
  }

  Frame& Current() { return groups.empty() ? whole : groups.back(); }

  void GroupOpened(size_t, size_t) override {
    if (groups.empty()) groups.reserve(8);  // room for the nesting of most patterns
    groups.emplace_back();
  }
  void BarRead(size_t) override { FinishAlt(Current()); }

  void SequenceEnded() override {
    Frame& f = Current();
    FinishAlt(f);
    Seq seq{static_cast<uint32_t>(prog.FAlts.size()), static_cast<uint32_t>(f.alts.size()), false,
            true};
    for (const Alt& alt : f.alts) {
      for (uint32_t i = 0; i < alt.count && !seq.canEmit; ++i) {
        seq.canEmit = prog.ItemCanEmit(prog.FItems[alt.first + i]);
      }
      seq.literalChoice =
          seq.literalChoice &&
          (alt.count == 0 || (alt.count == 1 && prog.IsPlainLiteral(prog.FItems[alt.first])));
    }
    prog.FAlts.insert(prog.FAlts.end(), f.alts.begin(), f.alts.end());
    prog.FSeqs.push_back(seq);
    lastSeq = static_cast<uint32_t>(prog.FSeqs.size() - 1);
    if (!groups.empty()) groups.pop_back();
  }

  void AtomRead(const TPatternAtom& a) override {
    Item atom{Op::Lit, 1, 1, 0, 0};
    char16_t escaped;
    rtl::StringView lit;  // what a literal atom yields
    switch (a.kind) {
      case TPatternAtomKind::Escape: {
        size_t w;
        const uint32_t cp = ReadChar(text, a.begin + 1, a.end, w);
        if (w == 2) {
          lit = text.substr(a.begin + 1, 2);
        } else {
          escaped = cp == u'n'   ? u'\n'
                    : cp == u'r' ? u'\r'
                    : cp == u't' ? u'\t'
                                 : static_cast<char16_t>(cp);
          lit = rtl::StringView(&escaped, 1);
        }
        break;
      }
      case TPatternAtomKind::Group:
        atom.op = Op::Group;
        atom.a = lastSeq;
        break;
      case TPatternAtomKind::EmptyGroup: lit = u"("; break;
      case TPatternAtomKind::Class:
        atom.op = Op::Class;
        atom.a = static_cast<uint32_t>(prog.FClasses.size());
        prog.FClasses.push_back(BuildClass(text.substr(a.begin + 1, a.end - a.begin - 2)));
        break;
      case TPatternAtomKind::EmptyClass: lit = u"["; break;
      case TPatternAtomKind::Dot: atom.op = Op::Dot; break;
      case TPatternAtomKind::Literal:
      case TPatternAtomKind::Opaque:  // (not asked for here) its text as written
        lit = text.substr(a.begin, a.end - a.begin);
        break;
    }

    // Its quantifier (only one is read).
    int32_t lo = 1, hi = 1;
    const TPatternQuantifier& q = a.quantifier;
    switch (q.kind) {
      case TPatternQuantifierKind::None: break;
      case TPatternQuantifierKind::Optional: lo = 0; break;
      case TPatternQuantifierKind::Unclosed: return;  // the atom is dropped too
      case TPatternQuantifierKind::Count: {
        const size_t close = q.end - 1;
        if (q.comma != TPatternQuantifier::npos) {
          lo = ReadInt(q.begin + 1, q.comma);
          hi = ReadInt(q.comma + 1, close);
          if (lo >= hi) hi = lo;
        } else {
          lo = hi = ReadInt(q.begin + 1, close);
        }
        if (hi <= 0) lo = hi = 0;  // never emitted
        break;
      }
    }

    std::vector<Item>& items = Current().items;
    if (!lit.empty() && lo == 1 && hi == 1) {
      AddLiteral(items, lit);
    } else {
      if (!lit.empty()) {
        atom.a = static_cast<uint32_t>(prog.FLiterals.size());
        atom.b = static_cast<uint32_t>(lit.size());
        prog.FLiterals.append(lit);
      }
      atom.lo = lo;
      atom.hi = hi;
      items.push_back(atom);
    }
  }
};

TCompiledPattern::ClassSet TCompiledPattern::BuildClass(rtl::StringView text) {
  // Characters of the class, a surrogate pair counting as one.
  std::vector<uint32_t> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t w;
    chars.push_back(ReadChar(text, i, text.size(), w));
    i += w;
  }
  std::vector<Range> offered;
  auto isSurrogate = [](uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; };
  for (size_t i = 0; i < chars.size();) {
    if (i + 2 < chars.size() && chars[i + 1] == u'-') {
      const uint32_t a = chars[i], b = chars[i + 2];
      if (a <= b) {
        // A range between two real characters skips the surrogate block: those codes are
        // halves of pairs, not characters, and would corrupt the text alone.
        if (!isSurrogate(a) && !isSurrogate(b) && a < 0xD800 && b > 0xDFFF) {
          offered.push_back(Range{a, 0xD7FF});
          offered.push_back(Range{0xE000, b});
        } else {
          offered.push_back(Range{a, b});
        }
      }
      i += 3;
    } else {
      offered.push_back(Range{chars[i], chars[i]});
      i += 1;
    }
  }
  // Duplicates count once: merge into sorted disjoint ranges.
  std::sort(offered.begin(), offered.end(),
            [](const Range& x, const Range& y) { return x.lo < y.lo; });
  ClassSet cls;
  for (const Range& r : offered) {
    if (!cls.ranges.empty() && r.lo <= cls.ranges.back().hi + 1) {
      cls.ranges.back().hi = std::max(cls.ranges.back().hi, r.hi);
    } else {
      cls.ranges.push_back(r);
    }
  }
  for (const Range& r : cls.ranges) {
    cls.total += r.hi - r.lo + 1;
    cls.ends.push_back(cls.total);
  }
  cls.bmpOnly = cls.ranges.empty() || cls.ranges.back().hi < 0x10000;
  if (cls.bmpOnly && cls.ranges.size() > 1 && cls.total <= kMaxClassTable) {
    cls.units.reserve(cls.total);
    for (const Range& r : cls.ranges) {
      for (uint32_t c = r.lo; c <= r.hi; ++c) cls.units.push_back(static_cast<char16_t>(c));
    }
  }
  cls.draw = rtl::TDigitDraw::For(1, cls.total);
  return cls;
}

TCompiledPattern::TCompiledPattern(rtl::StringView pattern) {
  Parser parser(*this, pattern);
  ParsePattern(pattern, parser);
  FTop = parser.lastSeq;
  MarkEmittable();
  FCountDraws.resize(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const Item& it = FItems[i];
    if (it.op == Op::Class && FClasses[it.a].bmpOnly && it.lo >= 0 && it.hi >= it.lo)
      FCountDraws[i] =
          rtl::TDigitDraw::For(static_cast<uint64_t>(it.hi - it.lo) + 1, FClasses[it.a].total);
  }
  MarkFlat();
}

void TCompiledPattern::MarkFlat() {
  const Seq& top = FSeqs[FTop];
  if (top.altCount != 1) return;
  const Alt& alt = FAlts[top.firstAlt];
  int64_t longest = 0;
  std::vector<FlatStep> steps;
  for (uint32_t i = 0; i < alt.count; ++i) {
    const Item& it = FItems[alt.first + i];
    if (IsPlainLiteral(it)) {
      longest += it.b;
      steps.push_back(FlatStep{FlatStep::Kind::Lit, it.a, it.b, 0, 1, {}});
    } else if (it.op == Op::Class && FClasses[it.a].bmpOnly && it.lo >= 0) {
      longest += it.hi;
      const uint32_t spread = static_cast<uint32_t>(it.hi - it.lo) + 1;
      steps.push_back(FlatStep{FlatStep::Kind::Class, it.a, 0, static_cast<uint32_t>(it.lo), spread,
                               FCountDraws[alt.first + i]});
    } else if (it.op == Op::Group && it.lo == 1 && it.hi == 1 && FSeqs[it.a].literalChoice) {
      // A choice among plain literals, as in (com|org|net).
      const Seq& seq = FSeqs[it.a];
      uint32_t widest = 0;
      for (uint32_t a = 0; a < seq.altCount; ++a) {
        const Alt& choice = FAlts[seq.firstAlt + a];
        if (choice.count > 0) widest = std::max(widest, FItems[choice.first].b);
      }
      longest += widest;
      steps.push_back(FlatStep{FlatStep::Kind::Choice, it.a, 0, 0, 1, {}});
    } else {
      return;
    }
  }
  FFlat =
      longest <= static_cast<int64_t>(kMaxGeneratedValueLength) && longest <= kMaxGenerationSteps;
  if (!FFlat) return;
  FFlatLongest = static_cast<size_t>(longest);
  FFlatSteps = std::move(steps);
}

void TCompiledPattern::MarkEmittable() {
  // Over all parts, reachable or not: a superset is all callers need.
  for (char16_t c : FLiterals) {
    if (c < FEmittable.size()) FEmittable[c] = true;
  }
  for (const Item& it : FItems) {
    if (it.op == Op::Dot) {
      for (char16_t c = 32; c < 127; ++c) FEmittable[c] = true;
    }
  }
  for (const ClassSet& cls : FClasses) {
    for (const Range& r : cls.ranges) {
      for (uint32_t c = r.lo; c <= r.hi && c < FEmittable.size(); ++c) FEmittable[c] = true;
    }
  }
}
