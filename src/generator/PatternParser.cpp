#include "generator/CompiledPattern.h"

#include <algorithm>
#include <vector>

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
