/*
 * Turns a compiled pattern into a fixed list of parts so that each row index gives a different
 * text. Reader walks the pattern items once, flattening fixed repeats and literal choices into
 * pieces that are either literal text or a digit with a counted number of values. Prove then
 * checks, from the last piece back, that no digit's shorter value can run into what follows, and
 * Finish writes parts, digits and counts into the TUniqueValues. Build sizes a keyed Feistel
 * permutation over the permuted digits' product. Append permutes a row into a rank, splits it by
 * mixed radix over the permuted digits, fills the other digits from a hash of the row, and
 * AppendDigit writes each digit's text.
 */
#include "generator/UniqueValues.h"

#include <algorithm>

#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;
using TCount = TUniqueValues::TCount;

namespace {

// The largest count: the overflow limit for MulCount and AddCount, and the Count reported when the
// product of all digits overflows.
constexpr TCount kCountMax = ~TCount{0};
// Pieces a pattern may be read into (groups repeated a fixed number of times are copied).
constexpr size_t kMaxPieces = 4096;
// Items a pattern's reading may visit, copies of repeated groups included.
constexpr size_t kMaxReadSteps = size_t{1} << 16;
// Marks a digit with no class: a Repeat whose repeated text is a literal in FTexts, and every
// Choice digit.
constexpr uint32_t kNoClass = 0xFFFFFFFFu;

// A fixed 64-bit mixer of shifts and odd multiplications, each step invertible, so distinct inputs
// give distinct outputs; it feeds the Feistel rounds, the key chain in Build and the hash of free
// digits.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// a * b and a + b, false when the result passes what a count holds.
bool MulCount(TCount a, TCount b, TCount& out) {
  // Checks b against kCountMax / a before multiplying so the product never wraps; a zero a always
  // gives 0. For a = 3 and b = kCountMax / 3 + 1 the check fails.
  if (a != 0 && b > kCountMax / a) return false;
  out = a * b;
  return true;
}
bool AddCount(TCount a, TCount b, TCount& out) {
  // A b above the room left over a would wrap, e.g. a = kCountMax, b = 1 fails.
  if (b > kCountMax - a) return false;
  out = a + b;
  return true;
}

// True when both sets hold the same ASCII unit, or both may hold a unit from 128 up; wide units
// are one flag, so any two wide sets count as meeting.
bool Intersect(const TUnitSet& a, const TUnitSet& b) {
  if (a.wide && b.wide) return true;
  for (size_t i = 0; i < a.ascii.size(); ++i)
    if (a.ascii[i] && b.ascii[i]) return true;
  return false;
}

// Writes the repeat in pattern syntax: nothing for exactly once, ? for zero or one, {n} when
// fixed, else {lo,hi}; lo 2, hi 5 gives {2,5}.
void AppendQuantifier(String& out, int32_t lo, int32_t hi) {
  if (lo == 1 && hi == 1) return;
  if (lo == 0 && hi == 1) {
    out.push_back(u'?');
    return;
  }
  out.push_back(u'{');
  rtl::AppendInt(out, lo);
  if (lo < hi) {
    out.push_back(u',');
    rtl::AppendInt(out, hi);
  }
  out.push_back(u'}');
}

}  // namespace

// Each search after an erase starts up to one tag width before the cut, because the halves around
// a removed tag can join into a new tag that begins before it; true when at least one tag was
// removed.
bool TakeUniqueTags(String& APattern) {
  bool found = false;
  const size_t width = kUniqueTagTemplate.size();
  for (size_t at = rtl::FindAsciiText(kUniqueTagTemplate, APattern); at != StringView::npos;) {
    APattern.erase(at, width);
    found = true;
    // The text around a removed tag may form another one.
    at = rtl::FindAsciiText(kUniqueTagTemplate, APattern, at >= width ? at - width : 0);
  }
  return found;
}

// Reads the compiled pattern into parts and digits and proves that every rank gives a text
// of its own: the pieces of the top sequence in order, each either literal text or one
// digit, where no piece can end in two places over the same text.
class TUniqueValues::Reader {
 public:
  // The reader fills U's FTexts and FClasses while reading, and its parts and digits in Finish, so
  // U must outlive it.
  Reader(const TCompiledPattern& APattern, TUniqueValues& AOut) : P(APattern), U(AOut) {}

  bool Run(String& AProblem) {
    using Op = TCompiledPattern::Op;
    const TCompiledPattern::Seq& top = P.FSeqs[P.FTop];
    // A single top alternative is read item by item so its pieces stay apart; several alternatives
    // go to AddItem as one group taken once, which succeeds only as a literal choice.
    if (top.altCount == 1) {
      const TCompiledPattern::Alt& alt = P.FAlts[top.firstAlt];
      for (uint32_t i = 0; i < alt.count; ++i)
        if (!AddItem(P.FItems[alt.first + i], 0, AProblem)) return false;
    } else {
      // Alternatives at the top read as one group around the whole pattern.
      const TCompiledPattern::Item whole{Op::Group, 1, 1, P.FTop, 0};
      if (!AddItem(whole, 0, AProblem)) return false;
    }
    return Prove(AProblem) && Finish(AProblem);
  }

 private:
  using Item = TCompiledPattern::Item;
  using Op = TCompiledPattern::Op;

  // One unit of the flattened pattern: a literal piece carries text and merges with a literal
  // neighbour, a digit piece carries its Digit and the unit sets Prove needs.
  struct Piece {
    bool literal = false;
    String text;     // literal
    Digit digit{};   // otherwise
    TUnitSet first;  // what a value of the piece may start with
    bool mayBeEmpty = false;
    // The characters that may follow where a shorter value of the piece ends inside a
    // longer one: what comes after the piece must not start with them.
    TUnitSet inside;
    // The most UTF-16 units a value of the piece can take; Finish sums these against
    // kMaxGeneratedValueLength.
    uint64_t longest = 0;
    String shown;  // the piece as pattern text, for messages
  };

  // Rebuilds an item's pattern text for messages; groups nested past depth 8 are cut to (...).
  String Shown(const Item& it, int depth) const {
    String out;
    switch (it.op) {
      case Op::Lit: out.append(P.FLiterals, it.a, it.b); break;
      case Op::Dot: out.push_back(u'.'); break;
      case Op::Class:
        out.push_back(u'[');
        for (const TCompiledPattern::Range& r : P.FClasses[it.a].ranges) {
          TCompiledPattern::AppendCodePoint(out, r.lo, 1);
          if (r.hi != r.lo) {
            out.push_back(u'-');
            TCompiledPattern::AppendCodePoint(out, r.hi, 1);
          }
        }
        out.push_back(u']');
        break;
      case Op::Group: {
        out.push_back(u'(');
        if (depth > 8) {
          out += u"...";
        } else {
          const TCompiledPattern::Seq& seq = P.FSeqs[it.a];
          for (uint32_t a = 0; a < seq.altCount; ++a) {
            if (a) out.push_back(u'|');
            const TCompiledPattern::Alt& alt = P.FAlts[seq.firstAlt + a];
            for (uint32_t i = 0; i < alt.count; ++i)
              out += Shown(P.FItems[alt.first + i], depth + 1);
          }
        }
        out.push_back(u')');
        break;
      }
    }
    // A multi-unit literal with a quantifier is wrapped so the quantifier reads as covering all of
    // it: ab taken {2} shows as (ab){2}.
    if (it.op == Op::Lit && it.b > 1 && !(it.lo == 1 && it.hi == 1)) out = u"(" + out + u")";
    AppendQuantifier(out, it.lo, it.hi);
    return out;
  }

  // Always returns false so callers can return it directly, e.g. "the piece [a-z]{1,3} has too
  // many values to count".
  bool Fail(String& AProblem, const String& AShown, StringView AWhy) {
    AProblem = u"the piece " + AShown + u" " + String(AWhy);
    return false;
  }

  // Adjacent literal text joins the previous literal piece, keeping that piece's shown text;
  // FLiteralLength counts all literal text for the length bound in AddItem.
  void AddLiteral(StringView text, const String& shown) {
    FLiteralLength += text.size();
    if (!FPieces.empty() && FPieces.back().literal) {
      FPieces.back().text += text;
      FPieces.back().longest += text.size();
      return;
    }
    Piece p;
    p.literal = true;
    p.text = String(text);
    p.longest = text.size();
    p.shown = shown;
    FPieces.push_back(std::move(p));
  }

  bool AddDigit(Piece p, String& AProblem) {
    if (FPieces.size() >= kMaxPieces)
      return Fail(AProblem, p.shown, u"makes the pattern too long to read for unique values");
    if (p.digit.count == 1) {
      // One value only: literal text (an empty class, a repeat of nothing).
      String text;
      // Value 0 is the only value, so its text becomes literal and the piece adds nothing to the
      // count.
      U.AppendDigit(p.digit, 0, text);
      AddLiteral(text, p.shown);
      return true;
    }
    FPieces.push_back(std::move(p));
    return true;
  }

  // Turns one item with its quantifier into pieces: fixed literals become text, varying literal
  // repeats Repeat digits, classes Char, Run or Repeat digits, and groups are copied in place or
  // read as a literal choice; any other group is refused.
  bool AddItem(const Item& it, int depth, String& AProblem) {
    const String shown = Shown(it, 0);
    // Groups repeated inside groups multiply: the reading and the literal text are bounded.
    if (++FSteps > kMaxReadSteps)
      return Fail(AProblem, shown, u"makes the pattern too long to read for unique values");
    if (FLiteralLength > kMaxGeneratedValueLength)
      return Fail(AProblem, shown, u"makes values longer than a value may be");
    // Negative bounds read as 0, and a hi of 0 means the item never draws.
    const uint32_t lo = static_cast<uint32_t>(std::max<int32_t>(it.lo, 0));
    const uint32_t hi = static_cast<uint32_t>(std::max<int32_t>(it.hi, 0));
    if (hi == 0) return true;  // never drawn
    switch (it.op) {
      case Op::Lit: {
        const StringView lit(P.FLiterals.data() + it.a, it.b);
        // A fixed repeat of a literal is plain text: (ab){3} adds ababab.
        if (lo == hi) {
          if (uint64_t{lo} * lit.size() > kMaxGeneratedValueLength)
            return Fail(AProblem, shown, u"makes values longer than a value may be");
          String text;
          for (uint32_t k = 0; k < lo; ++k) text += lit;
          AddLiteral(text, shown);
          return true;
        }
        Piece p;
        p.shown = shown;
        // A literal repeated lo..hi times has hi - lo + 1 values, one per length, so (ab){1,3}
        // counts 3; its text is stored at FTexts[first].
        p.digit = Digit{
            DigitKind::Repeat,  false, kNoClass, lo, hi, static_cast<uint32_t>(U.FTexts.size()), 1,
            TCount{hi} - lo + 1};
        U.FTexts.emplace_back(lit);
        // A longer repeat continues with the literal's first unit where a shorter one ends, so
        // that unit is both first and inside.
        p.first.Add(lit[0]);
        p.inside.Add(lit[0]);
        p.mayBeEmpty = lo == 0;
        p.longest = uint64_t{hi} * lit.size();
        return AddDigit(std::move(p), AProblem);
      }
      case Op::Dot:
      case Op::Class: {
        uint32_t cls;
        uint32_t total;
        // A dot gets a class of its own built from a fixed range; a class item is copied into U so
        // digits can index it there.
        if (it.op == Op::Dot) {
          cls = static_cast<uint32_t>(U.FClasses.size());
          U.FClasses.push_back(TCompiledPattern::BuildClass(u" -~"));
        } else {
          cls = static_cast<uint32_t>(U.FClasses.size());
          U.FClasses.push_back(P.FClasses[it.a]);
        }
        total = U.FClasses[cls].total;
        if (total == 0) return true;  // yields nothing
        const bool wideChars = !U.FClasses[cls].bmpOnly;
        Piece p;
        p.shown = shown;
        for (const TCompiledPattern::Range& r : U.FClasses[cls].ranges) {
          // first holds each ASCII member; any range reaching 128 or above only sets the wide
          // flag.
          for (uint32_t c = r.lo; c <= r.hi && c < 128; ++c) p.first.Add(static_cast<char16_t>(c));
          if (r.hi >= 128) p.first.wide = true;
        }
        p.mayBeEmpty = lo == 0;
        // A class with characters outside the basic plane counts two units per repeat, as a
        // surrogate pair.
        p.longest = uint64_t{hi} * (wideChars ? 2 : 1);
        if (p.longest > kMaxGeneratedValueLength)
          return Fail(AProblem, shown, u"makes values longer than a value may be");
        if (it.op == Op::Dot || total == 1) {
          // One character repeated: a dot draws one character for all its repeats.
          const TCount lengths = TCount{hi} - std::max<uint32_t>(lo, 1) + 1;
          // Value 0 is the empty text when lo is 0, then each length from max(lo,1) to hi has one
          // value per class character: a one-character class taken {0,3} counts 1 + 3 × 1 = 4.
          p.digit = Digit{
              DigitKind::Repeat, false, cls, lo, hi, 0, 0, (lo == 0 ? 1 : 0) + lengths * total};
          // Only a varying length lets a shorter value end inside a longer one, and the next unit
          // is then a class character.
          if (lo < hi) p.inside = p.first;
          return AddDigit(std::move(p), AProblem);
        }
        // A fixed count splits into lo Char digits of total values each: [a-z]{3} gives three
        // digits of 26.
        if (lo == hi) {
          // Each character a digit of its own.
          for (uint32_t k = 0; k < lo; ++k) {
            Piece one = p;
            one.mayBeEmpty = false;
            one.longest = wideChars ? 2 : 1;
            one.digit = Digit{DigitKind::Char, false, cls, 1, 1, 0, 0, total};
            if (!AddDigit(std::move(one), AProblem)) return false;
          }
          return true;
        }
        // A varying count makes one Run digit over every string of each length, total^lo + ... +
        // total^hi values, summed with overflow checks; [ab]{1,2} gives shortest 2 and count 2 + 4
        // = 6.
        TCount count = 0, power = 1;
        for (uint32_t k = 0; k < lo; ++k)
          if (!MulCount(power, total, power))
            return Fail(AProblem, shown, u"has too many values to count");
        const TCount shortest = power;
        for (uint32_t k = lo; k <= hi; ++k) {
          // power is not multiplied after the last length, so a hi whose next power would overflow
          // still counts.
          if (!AddCount(count, power, count) || (k < hi && !MulCount(power, total, power)))
            return Fail(AProblem, shown, u"has too many values to count");
        }
        p.digit = Digit{DigitKind::Run, false, cls, lo, hi, 0, 0, count};
        p.digit.shortest = shortest;
        p.inside = p.first;
        return AddDigit(std::move(p), AProblem);
      }
      case Op::Group: {
        const TCompiledPattern::Seq& seq = P.FSeqs[it.a];
        if (depth > kMaxGroupDepth)
          return Fail(AProblem, shown, u"is nested too deep to read for unique values");
        // A sequence not marked canEmit adds no pieces.
        if (!seq.canEmit) return true;
        if (seq.literalChoice && (lo == hi || (lo == 0 && hi == 1))) {
          // A choice of literal texts, optional or taken a fixed number of times.
          const uint32_t copies = lo == hi ? lo : 1;
          if (uint64_t{copies} * seq.altCount > kMaxPieces)
            return Fail(AProblem, shown, u"makes the pattern too long to read for unique values");
          for (uint32_t k = 0; k < copies; ++k)
            if (!AddChoice(seq, lo == 0, shown, AProblem)) return false;
          return true;
        }
        // A one-alternative group taken a fixed number of times is copied in place lo times, its
        // items read one level deeper.
        if (seq.altCount == 1 && lo == hi) {
          const TCompiledPattern::Alt& alt = P.FAlts[seq.firstAlt];
          if (uint64_t{lo} * alt.count > kMaxPieces)
            return Fail(AProblem, shown, u"makes the pattern too long to read for unique values");
          for (uint32_t k = 0; k < lo; ++k)
            for (uint32_t i = 0; i < alt.count; ++i)
              if (!AddItem(P.FItems[alt.first + i], depth + 1, AProblem)) return false;
          return true;
        }
        if (seq.altCount > 1 && !seq.literalChoice)
          return Fail(AProblem, shown,
                      u"has alternatives that are not all plain literal texts, whose values "
                      u"cannot be proven different");
        return Fail(AProblem, shown,
                    u"repeats a group a varying number of times, whose values cannot be proven "
                    u"different");
      }
    }
    return true;
  }

  // Makes one Choice digit from a literal choice, taking each alternative's first item as its
  // text, an empty alternative as empty text, plus one empty text when optional.
  bool AddChoice(const TCompiledPattern::Seq& seq, bool optional, const String& shown,
                 String& AProblem) {
    if (++FSteps > kMaxReadSteps)
      return Fail(AProblem, shown, u"makes the pattern too long to read for unique values");
    Piece p;
    p.shown = shown;
    std::vector<String> texts;
    for (uint32_t a = 0; a < seq.altCount; ++a) {
      const TCompiledPattern::Alt& alt = P.FAlts[seq.firstAlt + a];
      texts.emplace_back();
      if (alt.count > 0) {
        const Item& lit = P.FItems[alt.first];
        texts.back().assign(P.FLiterals.data() + lit.a, lit.b);
      }
    }
    if (optional) texts.emplace_back();
    // Sorting puts equal texts side by side, so one pass finds duplicates, and puts each text just
    // before those that extend it: with a, ab, ac, inside gets b and c from a.
    std::sort(texts.begin(), texts.end());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i + 1 < texts.size() && texts[i] == texts[i + 1])
        return Fail(AProblem, shown,
                    texts[i].empty() ? String(u"can make the empty text in two ways")
                                     : u"has the alternative \"" + texts[i] + u"\" twice");
      // Texts that start with this one follow it in the order.
      for (size_t j = i + 1; j < texts.size() && StringView(texts[j]).starts_with(texts[i]); ++j)
        p.inside.Add(texts[j][texts[i].size()]);
      if (texts[i].empty()) {
        p.mayBeEmpty = true;
      } else {
        p.first.Add(texts[i][0]);
      }
      p.longest = std::max<uint64_t>(p.longest, texts[i].size());
    }
    // Value v of the digit is the index of its sorted text, written as FTexts[first + v].
    p.digit = Digit{DigitKind::Choice,
                    false,
                    kNoClass,
                    0,
                    0,
                    static_cast<uint32_t>(U.FTexts.size()),
                    static_cast<uint32_t>(texts.size()),
                    texts.size()};
    for (String& t : texts) U.FTexts.push_back(std::move(t));
    return AddDigit(std::move(p), AProblem);
  }

  // No piece may end in two places over one text: what may follow a shorter value of it
  // inside a longer one must not be what may start the rest of the value.
  bool Prove(String& AProblem) {
    TUnitSet after;  // what the pieces after the current one may start with
    // Walks the pieces from last to first, keeping in after the units the rest of the value may
    // start with: a piece that may be empty adds its first units, any other replaces them. For
    // [a-z]{1,3}[0-9] the run's letters meet no digit and pass; [a-z]{1,3}x fails.
    for (size_t i = FPieces.size(); i-- > 0;) {
      const Piece& p = FPieces[i];
      if (!p.literal && Intersect(p.inside, after))
        return Fail(AProblem, p.shown, u"and what follows it can make the same text in two ways");
      bool empty = p.mayBeEmpty;
      // A literal piece is empty only when its text is, and starts with its text's first unit;
      // literals are never checked themselves.
      if (p.literal) empty = p.text.empty();
      TUnitSet first = p.first;
      if (p.literal && !p.text.empty()) first.Add(p.text[0]);
      if (empty) {
        after.AddAll(first);
      } else {
        after = first;
      }
    }
    return true;
  }

  // Lays out FParts in piece order, literal text into the one FText buffer and digits into
  // FDigits; each digit is permuted while the running product stays within kMaxPermuted, and the
  // first digit left free names FCapacityProblem.
  bool Finish(String& AProblem) {
    uint64_t longest = 0;
    TCount count = 1;
    bool counted = true;
    for (const Piece& p : FPieces) {
      longest += p.longest;
      if (longest > kMaxGeneratedValueLength)
        return Fail(AProblem, p.shown, u"makes values longer than a value may be");
      if (p.literal) {
        U.FParts.push_back(Part{true, static_cast<uint32_t>(U.FText.size()),
                                static_cast<uint32_t>(p.text.size()), 0});
        U.FText += p.text;
        continue;
      }
      Digit d = p.digit;
      // Permuted while the permuted product stays within reach; the rest are free.
      TCount product;
      d.permuted = MulCount(U.FPermuted, d.count, product) && product <= kMaxPermuted;
      if (d.permuted) {
        U.FPermuted = product;
      } else if (U.FCapacityProblem.empty()) {
        U.FCapacityProblem =
            u"the piece " + p.shown + u" has too many values to spread the rows over";
      }
      // Once the full count overflows it is no longer multiplied and Count reports kCountMax.
      if (counted) counted = MulCount(count, d.count, count);
      U.FParts.push_back(Part{false, 0, 0, static_cast<uint32_t>(U.FDigits.size())});
      U.FDigits.push_back(d);
    }
    U.FCount = counted ? count : kCountMax;
    // When every digit was permuted the capacity equals the count, and no problem is kept.
    if (U.FPermuted == U.FCount) U.FCapacityProblem.clear();
    return true;
  }

  const TCompiledPattern& P;
  TUniqueValues& U;
  std::vector<Piece> FPieces;
  // Counts AddItem and AddChoice calls over the whole read, copies of repeated groups included.
  size_t FSteps = 0;            // items read
  uint64_t FLiteralLength = 0;  // literal text kept so far
};

std::shared_ptr<const TUniqueValues> TUniqueValues::Build(const TCompiledPattern& APattern,
                                                          uint64_t AKey, String& AProblem) {
  auto values = std::shared_ptr<TUniqueValues>(new TUniqueValues());
  AProblem.clear();
  // Reader fills values directly; on failure values is dropped and AProblem holds the reason.
  if (!Reader(APattern, *values).Run(AProblem)) return nullptr;
  // The smallest power of four that holds every permuted rank.
  unsigned bits = 0;
  while (bits < 126 && (TCount{1} << bits) < values->FPermuted) ++bits;
  // Each Feistel half takes half the bits, rounded up, so the domain 2^(2h) is a power of four at
  // least FPermuted: FPermuted 1000 needs 10 bits, h = 5, domain 1024. With bits capped at 126, h
  // stays at most 63.
  values->FHalfBits = (bits + 1) / 2;
  // The round keys chain through Mix from AKey, so one AKey gives the same permutation and
  // free-digit hash on every call.
  uint64_t k = Mix(AKey ^ 0x556E69717565ull);
  for (uint64_t& round : values->FRoundKeys) round = k = Mix(k + 0x9E3779B97F4A7C15ull);
  values->FFreeKey = Mix(k ^ 0x46726565ull);
  return values;
}

// Runs the keyed rounds of a balanced Feistel network over 2^(2h) values; each round is
// invertible, so the whole is a permutation. Results at or above FPermuted go through again until
// one lands below, which keeps the map a permutation of [0, FPermuted) when AIndex is below
// FPermuted. The domain is under four times FPermuted, so walks stay short on average.
uint64_t TUniqueValues::Permute(uint64_t AIndex) const {
  // Halves of at most 31 bits here: the whole rank fits 62 bits.
  const unsigned h = FHalfBits;
  const uint64_t mask = (uint64_t{1} << h) - 1;
  const uint64_t limit = static_cast<uint64_t>(FPermuted);
  uint64_t x = AIndex;
  do {
    uint64_t left = x >> h, right = x & mask;
    for (uint64_t key : FRoundKeys) {
      // The round function: the key-mixed right half, masked to h bits, is xored into the left,
      // then the halves swap.
      const uint64_t next = left ^ (Mix(right ^ key) & mask);
      left = right;
      right = next;
    }
    x = (left << h) | right;
  } while (x >= limit);
  return x;
}

// The same network for halves above 31 bits, in 128-bit arithmetic; the mask covers up to 64 bits.
TCount TUniqueValues::PermuteWide(TCount AIndex) const {
  const unsigned h = FHalfBits;
  const uint64_t mask = h >= 64 ? ~uint64_t{0} : (uint64_t{1} << h) - 1;
  TCount x = AIndex;
  do {
    uint64_t left = static_cast<uint64_t>(x >> h), right = static_cast<uint64_t>(x) & mask;
    for (uint64_t key : FRoundKeys) {
      const uint64_t next = left ^ (Mix(right ^ key) & mask);
      left = right;
      right = next;
    }
    x = (static_cast<TCount>(left) << h) | right;
  } while (x >= FPermuted);
  return x;
}

// The character of rank AValue of a class of one-unit characters.
char16_t TUniqueValues::BmpUnit(const TCompiledPattern::ClassSet& cls, uint32_t AValue) {
  // Three class layouts: a single range is an offset from its low end, a units table is indexed
  // directly, and otherwise ends holds the running size after each range. With ranges a-c and x-z,
  // ends are 3 and 6; AValue 4 finds k = 1 and gives x + (4 - 3) = y.
  if (cls.ranges.size() == 1) return static_cast<char16_t>(cls.ranges[0].lo + AValue);
  if (!cls.units.empty()) return cls.units[AValue];
  const size_t k = static_cast<size_t>(std::upper_bound(cls.ends.begin(), cls.ends.end(), AValue) -
                                       cls.ends.begin());
  return static_cast<char16_t>(cls.ranges[k].lo + (AValue - (k == 0 ? 0 : cls.ends[k - 1])));
}

// The lookup of BmpUnit, except that a code point from 0x10000 up is written by AppendCodePoint.
void TUniqueValues::AppendClassChar(uint32_t ACls, uint64_t AValue, String& AOut) const {
  const TCompiledPattern::ClassSet& cls = FClasses[ACls];
  const uint32_t value = static_cast<uint32_t>(AValue);
  uint32_t cp;
  if (cls.ranges.size() == 1) {
    cp = cls.ranges[0].lo + value;
  } else if (!cls.units.empty()) {
    AOut.push_back(cls.units[value]);
    return;
  } else {
    const size_t k = static_cast<size_t>(std::upper_bound(cls.ends.begin(), cls.ends.end(), value) -
                                         cls.ends.begin());
    cp = cls.ranges[k].lo + (value - (k == 0 ? 0 : cls.ends[k - 1]));
  }
  if (cp < 0x10000) {
    AOut.push_back(static_cast<char16_t>(cp));
  } else {
    TCompiledPattern::AppendCodePoint(AOut, cp, 1);
  }
}

void TUniqueValues::AppendDigit(const Digit& d, TCount v, String& AOut) const {
  switch (d.kind) {
    case DigitKind::Char: AppendClassChar(d.cls, static_cast<uint64_t>(v), AOut); return;
    case DigitKind::Choice: AOut += FTexts[d.first + static_cast<uint32_t>(v)]; return;
    case DigitKind::Repeat: {
      // With lo 0, value 0 is the empty text and the other values shift down by one.
      if (d.lo == 0) {
        if (v == 0) return;
        --v;
      }
      const uint64_t units = d.cls == kNoClass ? 1 : FClasses[d.cls].total;
      // Values run by length, then character: a 3-character class with lo 1 and v = 4 gives length
      // 1 + 4 / 3 = 2 and character rank 1. A literal repeat has one value per length.
      const uint64_t length = std::max<uint32_t>(d.lo, 1) + static_cast<uint64_t>(v / units);
      if (d.cls == kNoClass) {
        const String& text = FTexts[d.first];
        for (uint64_t k = 0; k < length; ++k) AOut += text;
      } else {
        const size_t at = AOut.size();
        AppendClassChar(d.cls, static_cast<uint64_t>(v % units), AOut);
        const size_t width = AOut.size() - at;
        // The character is written once and its units copied, so a surrogate pair repeats whole.
        for (uint64_t k = 1; k < length; ++k) AOut.append(AOut, at, width);
      }
      return;
    }
    case DigitKind::Run: {
      const TCompiledPattern::ClassSet& cls = FClasses[d.cls];
      const uint64_t total = cls.total;
      TCount power = d.shortest;
      uint32_t length = d.lo;
      // Shorter lengths take the lower values.
      while (v >= power) {
        v -= power;
        power *= total;
        ++length;
      }
      // The rest of v is read in base total, lowest character first.
      if (v >> 64 == 0 && cls.bmpOnly) {
        // The common case: the characters written in place.
        uint64_t small = static_cast<uint64_t>(v);
        const size_t at = AOut.size();
        AOut.resize(at + length);
        char16_t* out = AOut.data() + at;
        for (uint32_t k = 0; k < length; ++k, small /= total)
          out[k] = BmpUnit(cls, static_cast<uint32_t>(small % total));
        return;
      }
      for (uint32_t k = 0; k < length; ++k) {
        AppendClassChar(d.cls, static_cast<uint64_t>(v % total), AOut);
        v /= total;
      }
      return;
    }
  }
}

void TUniqueValues::Append(uint64_t AIndex, String& AOut) const {
  TCount rank;
  // With at most one permuted value every row gets rank 0.
  if (FPermuted <= TCount{1}) {
    rank = 0;
  } else if (FHalfBits <= 31) {
    // Indexes wrap modulo FPermuted before the permutation, so row FPermuted repeats row 0's rank.
    rank = Permute(AIndex % static_cast<uint64_t>(FPermuted));
  } else {
    rank = PermuteWide(FPermuted > TCount{AIndex} ? TCount{AIndex} : TCount{AIndex} % FPermuted);
  }
  uint32_t freeDigit = 0;
  for (const Part& part : FParts) {
    if (part.literal) {
      AOut.append(FText, part.at, part.length);
      continue;
    }
    const Digit& d = FDigits[part.digit];
    TCount v;
    if (d.permuted) {
      // Mixed radix: the first digit is the lowest.
      if (rank >> 64 == 0 && d.count >> 64 == 0) {
        const uint64_t r = static_cast<uint64_t>(rank), c = static_cast<uint64_t>(d.count);
        // Both fit 64 bits, so the digit is split off with 64-bit division.
        v = r % c;
        rank = r / c;
      } else {
        v = rank % d.count;
        rank /= d.count;
      }
    } else {
      // Past the permuted digits: any value, from a hash of the row.
      const uint64_t a = Mix(FFreeKey ^ Mix(AIndex + ++freeDigit));
      const uint64_t b = Mix(a ^ FFreeKey);
      v = ((static_cast<TCount>(a) << 64) | b) % d.count;
    }
    AppendDigit(d, v, AOut);
  }
}

// Builds the digits lowest first, then reverses them; zero gives "0" since the loop runs at least
// once.
String TUniqueValues::CountText(TCount ACount) {
  String digits;
  do {
    digits.push_back(static_cast<char16_t>(u'0' + static_cast<int>(ACount % 10)));
    ACount /= 10;
  } while (ACount != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}
