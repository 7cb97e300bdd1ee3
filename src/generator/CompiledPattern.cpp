/*
 * Draws values of a compiled pattern and answers questions about its structure. A flat pattern is
 * drawn by a straight list of steps into a buffer sized for its longest value; any other goes
 * through GenSeq, GenAlt and GenItem, which recurse through sequences, alternatives and items
 * while a Gen caps the output length and counts repetitions. Class runs get several characters
 * from each random draw: StartClassRun takes the count and leaves digits over, and FillClassRun
 * spends those before drawing more. Each thread keeps its own cache of compiled patterns by text,
 * and Dump writes the item tree as nested braces.
 */
#include "generator/CompiledPattern.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "rtl/Random.h"
#include "rtl/SysUtils.h"

// Draws a run's length as lo plus a digit below spread from the same draw that then feeds the
// first characters; left is how many of its digits FillClassRun may still take. With a count draw
// of range 1 or less nothing is drawn: the count is lo and no digits are left. Example: lo 3 and
// spread 4 give 3 to 6 characters.
inline __attribute__((always_inline)) TCompiledPattern::ClassRun TCompiledPattern::StartClassRun(
    const rtl::TDigitDraw& ACountDraw, uint32_t lo, uint32_t spread, rtl::TLocalRandom& random) {
  ClassRun run{lo, 0, 0};
  if (ACountDraw.range > 1) {
    run.fraction = random.Digits(ACountDraw);
    if (spread > 1) run.count += rtl::TakeDigit(run.fraction, spread);
    run.left = ACountDraw.perDraw;
  }
  return run;
}

// Writes count characters of cls at d, first from the digits left in run, then from fresh draws of
// perDraw digits each, every digit below cls.total picking one character. run is updated so a
// later call goes on with what remains.
template <class Char>
inline __attribute__((always_inline)) Char* TCompiledPattern::FillClassRun(
    const ClassSet& cls, ClassRun& run, Char* d, uint32_t count, rtl::TLocalRandom& random) {
  const uint32_t n = cls.total;
  // Locals, as the stores through d may alias anything for bytes.
  const rtl::TDigitDraw draw = cls.draw;
  uint64_t fraction = run.fraction;
  uint32_t left = run.left;
  const auto fill = [&](auto unitOf) {
    Char* const end = d + count;
    for (uint32_t take = std::min(left, count); take > 0; --take, --left)
      *d++ = static_cast<Char>(unitOf(rtl::TakeDigit(fraction, n)));
    while (d < end) {
      fraction = random.Digits(draw);
      left = draw.perDraw;
      for (uint32_t take = std::min<uint32_t>(left, static_cast<uint32_t>(end - d)); take > 0;
           --take, --left)
        *d++ = static_cast<Char>(unitOf(rtl::TakeDigit(fraction, n)));
    }
  };
  // Three ways from a digit to a unit: a stored table, an offset into the single range, or a
  // search of the range ends.
  if (!cls.units.empty()) {
    const char16_t* units = cls.units.data();
    fill([units](uint32_t r) { return units[r]; });
  } else if (cls.ranges.size() == 1) {
    const uint32_t lo = cls.ranges[0].lo;
    fill([lo](uint32_t r) { return lo + r; });
  } else {
    fill([&cls](uint32_t r) { return ClassUnit(cls, r); });
  }
  run.fraction = fraction;
  run.left = left;
  return d;
}

// Writes one value of a flat pattern at d, which needs room for FFlatLongest units, and returns
// its end; each unit is cast to Char as it is written.
template <class Char>
Char* TCompiledPattern::DrawFlat(Char* d) const {
  rtl::TLocalRandom random;
  const auto copy = [&d](const char16_t* units, size_t length) {
    for (size_t i = 0; i < length; ++i) d[i] = static_cast<Char>(units[i]);
    d += length;
  };
  for (const FlatStep& step : FFlatSteps) {
    switch (step.kind) {
      case FlatStep::Kind::Lit: copy(FLiterals.data() + step.a, step.b); continue;
      case FlatStep::Kind::Choice: {
        const Seq& seq = FSeqs[step.a];
        // A choice that can draw nothing writes nothing.
        if (!seq.canEmit) continue;
        // Each alternative of a choice step holds nothing or one literal item, so the pick is
        // copied without recursion; alternatives are equally likely.
        const Alt& choice =
            FAlts[seq.firstAlt + (seq.altCount > 1 ? random.Below(seq.altCount) : 0)];
        if (choice.count > 0) {
          const Item& lit = FItems[choice.first];
          copy(FLiterals.data() + lit.a, lit.b);
        }
        continue;
      }
      case FlatStep::Kind::Class: break;
    }
    const ClassSet& cls = FClasses[step.a];
    ClassRun run = StartClassRun(step.first, step.lo, step.spread, random);
    // A zero count or an empty class writes nothing; a one-character class is a fill with no
    // draws.
    if (run.count == 0 || cls.total == 0) continue;
    if (cls.total == 1) {
      std::fill_n(d, run.count, static_cast<Char>(cls.ranges[0].lo));
      d += run.count;
      continue;
    }
    d = FillClassRun(cls, run, d, run.count, random);
  }
  random.Save();
  return d;
}

// Grows out by the longest value the flat program can write, draws into that room, then cuts out
// back to what was written.
void TCompiledPattern::AppendFlat(rtl::String& out) const {
  const size_t at = out.size();
  out.resize(at + FFlatLongest);
  char16_t* end = DrawFlat(out.data() + at);
  out.resize(static_cast<size_t>(end - out.data()));
}

// Whether an item can write at least one unit: a positive upper count and a non-empty literal,
// class or group.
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

// Case-blind membership for ASCII letters: the other case is 32 apart, so 'a' (97) also finds 'A'
// (65); other units are looked up as they are.
bool TUnitSet::HasFolded(char16_t c) const {
  if (c >= u'a' && c <= u'z') return ascii[c] || ascii[c - 32];
  if (c >= u'A' && c <= u'Z') return ascii[c] || ascii[c + 32];
  return Has(c);
}

// Adds every unit the item may write: ASCII units one by one, and the wide flag for a class range
// reaching 128 or more. Groups nested past kMaxGroupDepth add everything instead of recursing
// further.
void TCompiledPattern::ItemUnits(const Item& it, TUnitSet& units, int depth) const {
  if (it.hi <= 0) return;
  switch (it.op) {
    case Op::Lit: units.AddText(rtl::StringView(FLiterals.data() + it.a, it.b)); return;
    case Op::Dot:
      // The same 32 to 126 that GenItem draws for a dot.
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

// True when the item may write nothing: a lower count of zero, nothing it can emit, or a group
// with some alternative whose items may all be empty, an empty alternative included. Past
// kMaxGroupDepth the answer is true without looking further.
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

// Splits a one-alternative pattern into its top items: literal pieces carry their text, the others
// the units they may write and whether they may be empty, and each its item index for AppendPiece.
// False, with APieces empty, when the top has another number of alternatives.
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

// The units of every item of every top alternative, collected as ItemUnits does.
TUnitSet TCompiledPattern::Units() const {
  TUnitSet units;
  const Seq& top = FSeqs[FTop];
  for (uint32_t a = 0; a < top.altCount; ++a) {
    const Alt& alt = FAlts[top.firstAlt + a];
    for (uint32_t i = 0; i < alt.count; ++i) ItemUnits(FItems[alt.first + i], units, 0);
  }
  return units;
}

// Every literal item anywhere in the pattern, nested groups included, as views into FLiterals with
// whether each is plain.
std::vector<TCompiledPattern::TLiteralUse> TCompiledPattern::Literals() const {
  std::vector<TLiteralUse> uses;
  for (const Item& it : FItems) {
    if (it.op == Op::Lit)
      uses.push_back(
          TLiteralUse{rtl::StringView(FLiterals).substr(it.a, it.b), IsPlainLiteral(it)});
  }
  return uses;
}

// For each of ACount units from AFirst, whether any class range holds it; bounds are computed in
// 64 bits so hi + 1 cannot wrap. Example: AFirst 'a' (97), ACount 26 and a range 120..126 add one
// at 23 and take one at 26, so only entries 23 to 25 are true.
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
  // Generation stops at whichever comes first; the checks fall between repetitions, so one
  // repetition can carry out past limit, and CutTo trims it afterwards.
  bool Done() const { return out.size() >= limit || steps <= 0; }
};

// Appends copies of one code point: a BMP unit as it is, anything above as a surrogate pair.
// Example: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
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

// Draws one code point uniformly over the whole class: r counts through the ranges, ends holding
// running totals. Example: ranges a-c and x-z give ends 3 and 6; r 4 lands in the second range one
// past 'x', so 'y'. Up to eight ranges are scanned, more are binary-searched.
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

// The unit numbered r, mapped as DrawFromClass maps it, from the unit table when there is one;
// callers pass r below cls.total.
char16_t TCompiledPattern::ClassUnit(const ClassSet& cls, uint32_t r) {
  if (!cls.units.empty()) return cls.units[r];
  const size_t k =
      static_cast<size_t>(std::upper_bound(cls.ends.begin(), cls.ends.end(), r) - cls.ends.begin());
  const uint32_t before = k == 0 ? 0 : cls.ends[k - 1];
  return static_cast<char16_t>(cls.ranges[k].lo + (r - before));
}

// All count characters come from fresh draws, since the run starts with no digits left.
void TCompiledPattern::FillFromClass(const ClassSet& cls, char16_t* dest, size_t count) {
  // A run with no characters left over from a count draw: each draw yields several.
  rtl::TLocalRandom random;
  ClassRun run{static_cast<uint32_t>(count), 0, 0};
  FillClassRun(cls, run, dest, static_cast<uint32_t>(count), random);
  random.Save();
}

// A repeated class item drawn from one count draw whose count comes from FCountDraws at the item's
// index. A one-character class is a fill cut to the room and spends no steps; otherwise the count
// is cut to the room and the steps left, one step per unit.
void TCompiledPattern::GenClassRun(Gen& g, const Item& it) const {
  const ClassSet& cls = FClasses[it.a];
  rtl::TLocalRandom random;
  ClassRun run =
      StartClassRun(FCountDraws[static_cast<size_t>(&it - FItems.data())],
                    static_cast<uint32_t>(it.lo), static_cast<uint32_t>(it.hi - it.lo) + 1, random);
  const size_t room = g.limit - g.out.size();
  if (run.count > 0 && cls.total == 1) {
    g.out.append(std::min<size_t>(run.count, room), static_cast<char16_t>(cls.ranges[0].lo));
  } else if (run.count > 0 && cls.total > 1) {
    // One unit per draw: the room and the step budget are known up front.
    const int64_t count =
        std::min<int64_t>({int64_t{run.count}, static_cast<int64_t>(room), g.steps});
    if (count > 0) {
      const size_t at = g.out.size();
      g.out.resize(at + static_cast<size_t>(count));
      FillClassRun(cls, run, g.out.data() + at, static_cast<uint32_t>(count), random);
      g.steps -= count;
    }
  }
  random.Save();
}

void TCompiledPattern::GenItem(Gen& g, const Item& it) const {
  // Only BMP classes with a non-negative lower count take the run path; every other item draws its
  // count here.
  if (it.op == Op::Class && it.lo >= 0 && FClasses[it.a].bmpOnly) {
    GenClassRun(g, it);
    return;
  }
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
      // One copy is appended whole even past the limit; the caller's CutTo trims it.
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
      // Each pass copies everything written so far, up to what is still owed: 5 copies go 1, 2, 4,
      // 5.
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
      // A class of one code point appends it n times, cut to the room, with no draws.
      if (cls.ranges.size() == 1 && cls.total == 1) {
        AppendCodePoint(g.out, cls.ranges[0].lo,
                        static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(room))));
        return;
      }
      // Reached only with a negative lower count, since GenItem sends the other BMP class items to
      // GenClassRun.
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
      // Classes with points past the BMP draw one code point at a time, one step each, checking
      // Done before each.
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
      // A choice of literals appends the picked one straight away instead of recursing through
      // GenSeq, one step per repetition.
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

// Writes an alternative's items in order, stopping once the limit or step budget runs out; a plain
// literal spends no step.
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

// Picks one alternative of the sequence and writes it.
void TCompiledPattern::GenSeq(Gen& g, uint32_t seq) const {
  const Seq& s = FSeqs[seq];
  // Every alternative equally likely.
  const uint32_t pick = s.altCount > 1 ? rtl::Random(s.altCount) : 0;
  GenAlt(g, FAlts[s.firstAlt + pick]);
}

namespace {
// Cuts `out` back to `limit` without leaving half a surrogate pair at the end.
void CutTo(rtl::String& out, size_t limit) {
  // A high surrogate at the cut has lost its low half, so it goes too, and out may end one unit
  // short of limit.
  if (out.size() <= limit) return;
  out.resize(limit);
  if (!out.empty() && rtl::IsHighSurrogate(out.back())) out.pop_back();
}
}  // namespace

// Flat patterns skip the budget; others may add at most kMaxGeneratedValueLength units to what out
// held, within kMaxGenerationSteps repetitions.
void TCompiledPattern::AppendTo(rtl::String& out) const {
  if (FFlat) {
    AppendFlat(out);
    return;
  }
  Gen g{out, out.size() + kMaxGeneratedValueLength, kMaxGenerationSteps};
  GenSeq(g, FTop);
  CutTo(out, g.limit);
}

// Writes one top item, an index from TopPieces, under a budget shared by a caller's pieces: the
// limit is an absolute size of out, and the steps spent are taken from ABudget for the next piece.
void TCompiledPattern::AppendPiece(uint32_t AItem, rtl::String& out, TGenBudget& ABudget) const {
  Gen g{out, ABudget.limit, ABudget.steps};
  if (!g.Done()) GenItem(g, FItems[AItem]);
  CutTo(out, g.limit);
  ABudget.steps = g.steps;
}

int TCompiledPattern::TopAlternativeCount() const { return static_cast<int>(FSeqs[FTop].altCount); }

// Writes only the chosen top alternative, with the same limits as AppendTo; index must be below
// TopAlternativeCount.
void TCompiledPattern::AppendAlternative(int index, rtl::String& out) const {
  Gen g{out, out.size() + kMaxGeneratedValueLength, kMaxGenerationSteps};
  GenAlt(g, FAlts[FSeqs[FTop].firstAlt + static_cast<uint32_t>(index)]);
  CutTo(out, g.limit);
}

// Builds the class from its text on every call and appends one code point drawn from it, nothing
// when the class is empty.
void TCompiledPattern::AppendClassChar(rtl::StringView classText, rtl::String& out) {
  const ClassSet cls = BuildClass(classText);
  if (cls.total > 0) AppendCodePoint(out, DrawFromClass(cls), 1);
}

// ---------------------------------------------------------------------------------
// Cache

namespace {
// Transparent hashing and equality let the cache be searched with a StringView, without building a
// String for each lookup.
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

// Each thread keeps its own map; the shared pointers keep a pattern alive for callers even after
// the map is cleared. Clearing comes before the insert, so the new entry is kept.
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

// Writes one sequence as nested braces: alt{...} only when there are several alternatives,
// cat{...} for each, rep{lo,hi}{...} around an item not counted exactly once (rep{lo}{...} when lo
// equals hi), and lit, dot, class or grp inside. Example: a literal "ab" counted 2 to 3 gives
// rep{2,3}{lit{ab}}.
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
          // Ranges are written as their code points, with a dash between the ends of a range
          // longer than one.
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
