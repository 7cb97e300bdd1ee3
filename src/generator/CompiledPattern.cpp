#include "generator/CompiledPattern.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "rtl/Random.h"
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
// Parsing

struct TCompiledPattern::Parser {
  TCompiledPattern& prog;
  rtl::StringView text;
  // For every `(`: the `)` that closes it (scanning with depth, nothing escapes it), or kNone.
  std::vector<uint32_t> closeParen;
  // For every position: the first `]` / `}` at or after it, or the text length.
  std::vector<uint32_t> nextBracket;
  std::vector<uint32_t> nextBrace;
  // For every position: the last `,` before it, or kNone.
  std::vector<uint32_t> lastComma;

  Parser(TCompiledPattern& p, rtl::StringView t) : prog(p), text(t) {
    const size_t n = text.size();
    closeParen.assign(n, kNone);
    nextBracket.assign(n + 1, static_cast<uint32_t>(n));
    nextBrace.assign(n + 1, static_cast<uint32_t>(n));
    lastComma.assign(n + 1, kNone);
    std::vector<uint32_t> open;
    for (size_t i = 0; i < n; ++i) {
      if (text[i] == u'(') {
        open.push_back(static_cast<uint32_t>(i));
      } else if (text[i] == u')' && !open.empty()) {
        closeParen[open.back()] = static_cast<uint32_t>(i);
        open.pop_back();
      }
      lastComma[i + 1] = text[i] == u',' ? static_cast<uint32_t>(i) : lastComma[i];
    }
    for (size_t i = n; i-- > 0;) {
      nextBracket[i] = text[i] == u']' ? static_cast<uint32_t>(i) : nextBracket[i + 1];
      nextBrace[i] = text[i] == u'}' ? static_cast<uint32_t>(i) : nextBrace[i + 1];
    }
  }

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

  // Parses text[begin, end) as one sequence with its alternatives; returns its index.
  uint32_t ParseSeq(size_t begin, size_t end, int depth) {
    std::vector<Alt> alts;
    std::vector<Item> items;
    auto finishAlt = [&] {
      alts.push_back(
          Alt{static_cast<uint32_t>(prog.FItems.size()), static_cast<uint32_t>(items.size())});
      prog.FItems.insert(prog.FItems.end(), items.begin(), items.end());
      items.clear();
    };

    size_t pos = begin;
    while (pos < end) {
      // The atom.
      Item atom{Op::Lit, 1, 1, 0, 0};
      char16_t litBuf[2];
      size_t litLen = 0;
      size_t after;
      const char16_t c = text[pos];
      if (c == u'\\' && pos + 1 < end) {
        size_t w;
        const uint32_t cp = ReadChar(text, pos + 1, end, w);
        if (w == 2) {
          litBuf[0] = text[pos + 1];
          litBuf[1] = text[pos + 2];
          litLen = 2;
        } else {
          litBuf[0] = cp == u'n'   ? u'\n'
                      : cp == u'r' ? u'\r'
                      : cp == u't' ? u'\t'
                                   : static_cast<char16_t>(cp);
          litLen = 1;
        }
        after = pos + 1 + w;
      } else if (c == u'(') {
        const uint32_t close = closeParen[pos];
        if (close == kNone || close >= end || depth >= kMaxGroupDepth) {
          break;  // an unclosed group ends the sequence
        }
        if (close == pos + 1) {
          litBuf[0] = u'(';
          litLen = 1;
        } else {
          atom.op = Op::Group;
          atom.a = ParseSeq(pos + 1, close, depth + 1);
        }
        after = close + 1;
      } else if (c == u'[') {
        const uint32_t close = nextBracket[pos + 1];
        if (close >= end) {
          break;  // an unclosed class ends the sequence
        }
        if (close == pos + 1) {
          litBuf[0] = u'[';
          litLen = 1;
        } else {
          atom.op = Op::Class;
          atom.a = static_cast<uint32_t>(prog.FClasses.size());
          prog.FClasses.push_back(BuildClass(text.substr(pos + 1, close - pos - 1)));
        }
        after = close + 1;
      } else if (c == u'.') {
        atom.op = Op::Dot;
        after = pos + 1;
      } else {
        size_t w;
        ReadChar(text, pos, end, w);
        litBuf[0] = c;
        if (w == 2) litBuf[1] = text[pos + 1];
        litLen = w;
        after = pos + w;
      }

      // Its quantifier (only one is read).
      int32_t lo = 1, hi = 1;
      if (after < end && text[after] == u'?') {
        lo = 0;
        hi = 1;
        ++after;
      } else if (after < end && text[after] == u'{') {
        const size_t s = after + 1;
        const uint32_t close = nextBrace[s];
        if (close >= end) {
          break;  // the atom with the broken quantifier is dropped too
        }
        const uint32_t comma = lastComma[close];
        if (comma != kNone && comma >= s) {
          lo = ReadInt(s, comma);
          hi = ReadInt(comma + 1, close);
          if (lo >= hi) hi = lo;
        } else {
          lo = hi = ReadInt(s, close);
        }
        if (hi <= 0) lo = hi = 0;  // never emitted
        after = close + 1;
      }

      if (litLen > 0 && lo == 1 && hi == 1) {
        AddLiteral(items, rtl::StringView(litBuf, litLen));
      } else {
        if (litLen > 0) {
          atom.a = static_cast<uint32_t>(prog.FLiterals.size());
          atom.b = static_cast<uint32_t>(litLen);
          prog.FLiterals.append(litBuf, litLen);
        }
        atom.lo = lo;
        atom.hi = hi;
        items.push_back(atom);
      }

      pos = after;
      if (pos < end && text[pos] == u'|') {
        finishAlt();
        ++pos;
        if (pos >= end) break;  // a trailing bar adds an empty alternative below
      }
    }
    finishAlt();

    Seq seq{static_cast<uint32_t>(prog.FAlts.size()), static_cast<uint32_t>(alts.size()), false,
            true};
    for (const Alt& alt : alts) {
      for (uint32_t i = 0; i < alt.count && !seq.canEmit; ++i) {
        seq.canEmit = prog.ItemCanEmit(prog.FItems[alt.first + i]);
      }
      seq.literalChoice =
          seq.literalChoice &&
          (alt.count == 0 || (alt.count == 1 && prog.IsPlainLiteral(prog.FItems[alt.first])));
    }
    prog.FAlts.insert(prog.FAlts.end(), alts.begin(), alts.end());
    prog.FSeqs.push_back(seq);
    return static_cast<uint32_t>(prog.FSeqs.size() - 1);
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
  return cls;
}

TCompiledPattern::TCompiledPattern(rtl::StringView pattern) {
  Parser parser(*this, pattern);
  FTop = parser.ParseSeq(0, pattern.size(), 0);
  MarkEmittable();
  MarkFlat();
}

void TCompiledPattern::MarkFlat() {
  const Seq& top = FSeqs[FTop];
  if (top.altCount != 1) return;
  const Alt& alt = FAlts[top.firstAlt];
  int64_t longest = 0;
  for (uint32_t i = 0; i < alt.count; ++i) {
    const Item& it = FItems[alt.first + i];
    if (IsPlainLiteral(it)) {
      longest += it.b;
    } else if (it.op == Op::Class && FClasses[it.a].bmpOnly && it.lo >= 0) {
      longest += it.hi;
    } else if (it.op == Op::Group && it.lo == 1 && it.hi == 1 && FSeqs[it.a].literalChoice) {
      // A choice among plain literals, as in (com|org|net).
      const Seq& seq = FSeqs[it.a];
      uint32_t widest = 0;
      for (uint32_t a = 0; a < seq.altCount; ++a) {
        const Alt& choice = FAlts[seq.firstAlt + a];
        if (choice.count > 0) widest = std::max(widest, FItems[choice.first].b);
      }
      longest += widest;
    } else {
      return;
    }
  }
  FFlat =
      longest <= static_cast<int64_t>(kMaxGeneratedValueLength) && longest <= kMaxGenerationSteps;
}

void TCompiledPattern::AppendFlat(rtl::String& out) const {
  const Alt& alt = FAlts[FSeqs[FTop].firstAlt];
  const Item* item = FItems.data() + alt.first;
  for (uint32_t i = 0; i < alt.count; ++i, ++item) {
    if (item->op == Op::Lit) {
      out.append(FLiterals.data() + item->a, item->b);
      continue;
    }
    if (item->op == Op::Group) {
      const Seq& seq = FSeqs[item->a];
      if (!seq.canEmit) continue;
      const Alt& choice = FAlts[seq.firstAlt + (seq.altCount > 1 ? rtl::Random(seq.altCount) : 0)];
      if (choice.count > 0) {
        const Item& lit = FItems[choice.first];
        out.append(FLiterals.data() + lit.a, lit.b);
      }
      continue;
    }
    const ClassSet& cls = FClasses[item->a];
    uint32_t n = static_cast<uint32_t>(item->lo);
    if (item->lo < item->hi) n += rtl::Random(static_cast<uint32_t>(item->hi - item->lo + 1));
    if (n == 0 || cls.total == 0) continue;
    const size_t at = out.size();
    out.resize(at + n);
    if (cls.total == 1) {
      std::fill_n(out.data() + at, n, static_cast<char16_t>(cls.ranges[0].lo));
    } else {
      FillFromClass(cls, out.data() + at, n);
    }
  }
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

bool TCompiledPattern::ItemCanEmit(const Item& it) const {
  if (it.hi <= 0) return false;
  switch (it.op) {
    case Op::Lit: return it.b > 0;
    case Op::Dot: return true;
    case Op::Class: return FClasses[it.a].total > 0;
    case Op::Group: return FSeqs[it.a].canEmit;
  }
  return false;
}

bool TUnitSet::HasFolded(char16_t c) const {
  if (c >= u'a' && c <= u'z') return ascii[c] || ascii[c - 32];
  if (c >= u'A' && c <= u'Z') return ascii[c] || ascii[c + 32];
  return Has(c);
}

void TCompiledPattern::ItemUnits(const Item& it, TUnitSet& units, int depth) const {
  if (it.hi <= 0) return;
  switch (it.op) {
    case Op::Lit: units.AddText(rtl::StringView(FLiterals.data() + it.a, it.b)); return;
    case Op::Dot:
      for (char16_t c = 32; c < 127; ++c) units.Add(c);
      return;
    case Op::Class:
      for (const Range& r : FClasses[it.a].ranges) {
        for (uint32_t c = r.lo; c <= r.hi && c < 128; ++c) units.Add(static_cast<char16_t>(c));
        if (r.hi >= 128) units.wide = true;
      }
      return;
    case Op::Group: {
      if (depth > kMaxGroupDepth) {
        units.AddEverything();
        return;
      }
      const Seq& seq = FSeqs[it.a];
      for (uint32_t a = 0; a < seq.altCount; ++a) {
        const Alt& alt = FAlts[seq.firstAlt + a];
        for (uint32_t i = 0; i < alt.count; ++i) ItemUnits(FItems[alt.first + i], units, depth + 1);
      }
      return;
    }
  }
}

bool TCompiledPattern::ItemMayBeEmpty(const Item& it, int depth) const {
  if (it.lo <= 0 || !ItemCanEmit(it)) return true;
  if (it.op != Op::Group) return false;
  if (depth > kMaxGroupDepth) return true;
  const Seq& seq = FSeqs[it.a];
  for (uint32_t a = 0; a < seq.altCount; ++a) {
    const Alt& alt = FAlts[seq.firstAlt + a];
    bool empty = true;
    for (uint32_t i = 0; i < alt.count && empty; ++i)
      empty = ItemMayBeEmpty(FItems[alt.first + i], depth + 1);
    if (empty) return true;
  }
  return false;
}

bool TCompiledPattern::TopPieces(std::vector<TPiece>& APieces) const {
  APieces.clear();
  const Seq& top = FSeqs[FTop];
  if (top.altCount != 1) return false;
  const Alt& alt = FAlts[top.firstAlt];
  for (uint32_t i = 0; i < alt.count; ++i) {
    const Item& it = FItems[alt.first + i];
    TPiece piece{IsPlainLiteral(it), {}, alt.first + i, {}, false};
    if (piece.literal) {
      piece.text.assign(FLiterals.data() + it.a, it.b);
    } else {
      ItemUnits(it, piece.units, 0);
      piece.mayBeEmpty = ItemMayBeEmpty(it, 0);
    }
    APieces.push_back(std::move(piece));
  }
  return true;
}

TUnitSet TCompiledPattern::Units() const {
  TUnitSet units;
  const Seq& top = FSeqs[FTop];
  for (uint32_t a = 0; a < top.altCount; ++a) {
    const Alt& alt = FAlts[top.firstAlt + a];
    for (uint32_t i = 0; i < alt.count; ++i) ItemUnits(FItems[alt.first + i], units, 0);
  }
  return units;
}

std::vector<TCompiledPattern::TLiteralUse> TCompiledPattern::Literals() const {
  std::vector<TLiteralUse> uses;
  for (const Item& it : FItems) {
    if (it.op == Op::Lit)
      uses.push_back(
          TLiteralUse{rtl::StringView(FLiterals).substr(it.a, it.b), IsPlainLiteral(it)});
  }
  return uses;
}

std::vector<bool> TCompiledPattern::ClassesMayDraw(char16_t AFirst, size_t ACount) const {
  // Each range, cut to the units asked about, opens where it starts and closes after its
  // end; a unit inside some open range may be drawn.
  const uint64_t first = AFirst, end = first + ACount;
  std::vector<int32_t> opened(ACount + 1, 0);
  for (const ClassSet& cls : FClasses) {
    for (const Range& r : cls.ranges) {
      if (r.hi < first || r.lo >= end) continue;
      ++opened[std::max<uint64_t>(r.lo, first) - first];
      --opened[std::min<uint64_t>(r.hi + uint64_t{1}, end) - first];
    }
  }
  std::vector<bool> drawn(ACount, false);
  int32_t open = 0;
  for (size_t i = 0; i < ACount; ++i) {
    open += opened[i];
    drawn[i] = open > 0;
  }
  return drawn;
}

// ---------------------------------------------------------------------------------
// Generation

struct TCompiledPattern::Gen {
  rtl::String& out;
  size_t limit;   // out.size() may not pass this
  int64_t steps;  // repetitions left
  bool Done() const { return out.size() >= limit || steps <= 0; }
};

void TCompiledPattern::AppendCodePoint(rtl::String& out, uint32_t cp, size_t copies) {
  if (cp < 0x10000) {
    out.append(copies, static_cast<char16_t>(cp));
    return;
  }
  const char16_t hi = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
  const char16_t lo = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  for (size_t i = 0; i < copies; ++i) {
    out.push_back(hi);
    out.push_back(lo);
  }
}

uint32_t TCompiledPattern::DrawFromClass(const ClassSet& cls) {
  const uint32_t r = rtl::Random(cls.total);
  if (cls.ranges.size() == 1) return cls.ranges[0].lo + r;
  size_t k = 0;
  if (cls.ranges.size() <= 8) {
    while (cls.ends[k] <= r) ++k;
  } else {
    k = static_cast<size_t>(std::upper_bound(cls.ends.begin(), cls.ends.end(), r) -
                            cls.ends.begin());
  }
  const uint32_t before = k == 0 ? 0 : cls.ends[k - 1];
  return cls.ranges[k].lo + (r - before);
}

void TCompiledPattern::FillFromClass(const ClassSet& cls, char16_t* dest, size_t count) {
  const uint32_t total = cls.total;
  if (!cls.units.empty()) {
    const char16_t* units = cls.units.data();
    rtl::ForEachRandom(total, count, [=](size_t i, uint32_t r) { dest[i] = units[r]; });
  } else if (cls.ranges.size() == 1) {
    const uint32_t lo = cls.ranges[0].lo;
    rtl::ForEachRandom(total, count,
                       [=](size_t i, uint32_t r) { dest[i] = static_cast<char16_t>(lo + r); });
  } else {
    for (size_t i = 0; i < count; ++i) dest[i] = static_cast<char16_t>(DrawFromClass(cls));
  }
}

void TCompiledPattern::GenItem(Gen& g, const Item& it) const {
  int64_t n = it.lo;
  if (it.lo < it.hi) {
    // The 32-bit draw is cheaper; only a negative lower end can need more.
    const int64_t lengths = static_cast<int64_t>(it.hi) - it.lo + 1;
    n = it.lo + (lengths <= int64_t{0xFFFFFFFF} ? rtl::Random(static_cast<uint32_t>(lengths))
                                                : rtl::RandomInt64(lengths));
  }
  if (n <= 0) return;
  const size_t room = g.limit - g.out.size();
  switch (it.op) {
    case Op::Lit: {
      const rtl::StringView lit(FLiterals.data() + it.a, it.b);
      if (n == 1) {
        g.out.append(lit);
        break;
      }
      // Never more copies than the room left can take (n < 2^31 and b < 2^32: no overflow).
      const int64_t copies = static_cast<int64_t>(n * int64_t{it.b}) <= static_cast<int64_t>(room)
                                 ? n
                                 : std::min<int64_t>(n, static_cast<int64_t>(room / it.b + 1));
      if (it.b == 1) {
        g.out.append(static_cast<size_t>(copies), lit[0]);
        break;
      }
      // Copies of what is already there, doubling: a long repeat costs a few block copies,
      // not one call per copy. The storage is reserved first, so the source stays put.
      const size_t at = g.out.size();
      g.out.reserve(at + static_cast<size_t>(copies) * it.b);
      g.out.append(lit);
      for (int64_t done = 1; done < copies;) {
        const int64_t more = std::min(done, copies - done);
        g.out.append(g.out.data() + at, static_cast<size_t>(more) * it.b);
        done += more;
      }
      break;
    }
    case Op::Dot: {
      // One character per atom, repeated.
      const char16_t ch = static_cast<char16_t>(rtl::Random(95) + 32);
      g.out.append(static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(room))), ch);
      break;
    }
    case Op::Class: {
      const ClassSet& cls = FClasses[it.a];
      if (cls.total == 0) return;
      if (cls.ranges.size() == 1 && cls.total == 1) {
        AppendCodePoint(g.out, cls.ranges[0].lo,
                        static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(room))));
        return;
      }
      if (cls.bmpOnly) {
        // One unit per draw: the room and the step budget are known up front.
        const int64_t count = std::min<int64_t>({n, static_cast<int64_t>(room), g.steps});
        if (count <= 0) return;
        const size_t at = g.out.size();
        g.out.resize(at + static_cast<size_t>(count));
        FillFromClass(cls, g.out.data() + at, static_cast<size_t>(count));
        g.steps -= count;
        return;
      }
      for (int64_t i = 0; i < n && !g.Done(); ++i) {
        const uint32_t cp = DrawFromClass(cls);
        if (cp < 0x10000) {
          g.out.push_back(static_cast<char16_t>(cp));
        } else {
          AppendCodePoint(g.out, cp, 1);
        }
        --g.steps;
      }
      break;
    }
    case Op::Group: {
      const Seq& seq = FSeqs[it.a];
      if (!seq.canEmit) return;
      if (seq.literalChoice) {
        for (int64_t i = 0; i < n && !g.Done(); ++i) {
          const Alt& alt = FAlts[seq.firstAlt + (seq.altCount > 1 ? rtl::Random(seq.altCount) : 0)];
          if (alt.count > 0) {
            const Item& lit = FItems[alt.first];
            g.out.append(FLiterals.data() + lit.a, lit.b);
          }
          --g.steps;
        }
        break;
      }
      for (int64_t i = 0; i < n && !g.Done(); ++i) {
        GenSeq(g, it.a);
        --g.steps;
      }
      break;
    }
  }
}

void TCompiledPattern::GenAlt(Gen& g, const Alt& alt) const {
  for (uint32_t i = 0; i < alt.count; ++i) {
    if (g.Done()) return;
    const Item& it = FItems[alt.first + i];
    if (IsPlainLiteral(it)) {
      // The commonest item (the @ and \. of e-mail addresses) without a call.
      g.out.append(FLiterals.data() + it.a, it.b);
    } else {
      GenItem(g, it);
    }
  }
}

void TCompiledPattern::GenSeq(Gen& g, uint32_t seq) const {
  const Seq& s = FSeqs[seq];
  // Every alternative equally likely.
  const uint32_t pick = s.altCount > 1 ? rtl::Random(s.altCount) : 0;
  GenAlt(g, FAlts[s.firstAlt + pick]);
}

namespace {
// Cuts `out` back to `limit` without leaving half a surrogate pair at the end.
void CutTo(rtl::String& out, size_t limit) {
  if (out.size() <= limit) return;
  out.resize(limit);
  if (!out.empty() && rtl::IsHighSurrogate(out.back())) out.pop_back();
}
}  // namespace

void TCompiledPattern::AppendTo(rtl::String& out) const {
  if (FFlat) {
    AppendFlat(out);
    return;
  }
  Gen g{out, out.size() + kMaxGeneratedValueLength, kMaxGenerationSteps};
  GenSeq(g, FTop);
  CutTo(out, g.limit);
}

void TCompiledPattern::AppendPiece(uint32_t AItem, rtl::String& out, TGenBudget& ABudget) const {
  Gen g{out, ABudget.limit, ABudget.steps};
  if (!g.Done()) GenItem(g, FItems[AItem]);
  CutTo(out, g.limit);
  ABudget.steps = g.steps;
}

int TCompiledPattern::TopAlternativeCount() const { return static_cast<int>(FSeqs[FTop].altCount); }

void TCompiledPattern::AppendAlternative(int index, rtl::String& out) const {
  Gen g{out, out.size() + kMaxGeneratedValueLength, kMaxGenerationSteps};
  GenAlt(g, FAlts[FSeqs[FTop].firstAlt + static_cast<uint32_t>(index)]);
  CutTo(out, g.limit);
}

void TCompiledPattern::AppendClassChar(rtl::StringView classText, rtl::String& out) {
  const ClassSet cls = BuildClass(classText);
  if (cls.total > 0) AppendCodePoint(out, DrawFromClass(cls), 1);
}

// ---------------------------------------------------------------------------------
// Cache

namespace {
struct TextHash {
  using is_transparent = void;
  size_t operator()(rtl::StringView s) const { return std::hash<rtl::StringView>{}(s); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(rtl::StringView a, rtl::StringView b) const { return a == b; }
};
// Patterns that change every row (rotate lines read as patterns) would grow the cache
// without bound; it is dropped whole when it reaches this size.
constexpr size_t kMaxCachedPatterns = 1024;
}  // namespace

std::shared_ptr<const TCompiledPattern> TCompiledPattern::Get(rtl::StringView pattern) {
  thread_local std::unordered_map<rtl::String, std::shared_ptr<const TCompiledPattern>, TextHash,
                                  TextEqual>
      cache;
  auto it = cache.find(pattern);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kMaxCachedPatterns) cache.clear();
  auto compiled = std::make_shared<const TCompiledPattern>(pattern);
  cache.emplace(rtl::String(pattern), compiled);
  return compiled;
}

// ---------------------------------------------------------------------------------
// Dump

namespace {
void AppendAscii(rtl::String& out, const char* s) {
  while (*s) out.push_back(static_cast<char16_t>(*s++));
}
}  // namespace

void TCompiledPattern::DumpSeq(rtl::String& out, uint32_t seqIndex) const {
  const Seq& seq = FSeqs[seqIndex];
  if (seq.altCount > 1) AppendAscii(out, "alt{");
  for (uint32_t a = 0; a < seq.altCount; ++a) {
    const Alt& alt = FAlts[seq.firstAlt + a];
    AppendAscii(out, "cat{");
    for (uint32_t i = 0; i < alt.count; ++i) {
      const Item& it = FItems[alt.first + i];
      const bool rep = !(it.lo == 1 && it.hi == 1);
      if (rep) {
        AppendAscii(out, "rep{");
        rtl::AppendInt(out, it.lo);
        if (it.lo < it.hi) {
          out.push_back(u',');
          rtl::AppendInt(out, it.hi);
        }
        AppendAscii(out, "}{");
      }
      switch (it.op) {
        case Op::Lit:
          AppendAscii(out, "lit{");
          out.append(FLiterals, it.a, it.b);
          break;
        case Op::Dot: AppendAscii(out, "dot{"); break;
        case Op::Class:
          AppendAscii(out, "class{");
          for (const Range& r : FClasses[it.a].ranges) {
            AppendCodePoint(out, r.lo, 1);
            if (r.hi != r.lo) {
              out.push_back(u'-');
              AppendCodePoint(out, r.hi, 1);
            }
          }
          break;
        case Op::Group:
          AppendAscii(out, "grp{");
          DumpSeq(out, it.a);
          break;
      }
      out.push_back(u'}');
      if (rep) out.push_back(u'}');
    }
    out.push_back(u'}');
  }
  if (seq.altCount > 1) out.push_back(u'}');
}

rtl::String TCompiledPattern::Dump() const {
  rtl::String out;
  DumpSeq(out, FTop);
  return out;
}
