// The compiled form of a pattern: the text is parsed once into sequences of
// alternatives, each a list of quantified atoms, and values are then drawn from that
// program without touching the text again. Used by the pattern generator; Dump() gives a
// compact text of the parse (cat{lit{a}rep{2,5}{class{0-9}}}) for exact tests. The program
// is built from the walk of generator/PatternParser.h (PatternParser.cpp); values are drawn
// in CompiledPattern.cpp.
//
//   auto p = TCompiledPattern::Get(u"[A-Z]{5,10}");   // cached per thread by text
//   p->AppendTo(buffer);                               // appends one value
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/Random.h"
#include "rtl/Strings.h"

// The longest value one pattern yields, in UTF-16 code units (4 MiB of units). Longer
// results are cut here; generation stops as soon as the value is this long.
constexpr size_t kMaxGeneratedValueLength = size_t{4} * 1024 * 1024;
// Repetitions one value may spend in total. Bounds the time of patterns whose repeats
// mostly yield nothing, such as (a||||){2000000000}; ordinary values use a tiny part.
constexpr int64_t kMaxGenerationSteps = int64_t{1} << 26;
// Groups nested deeper than this are treated as unclosed (they and the rest of their
// sequence yield nothing), so a hostile pattern cannot exhaust the stack.
constexpr int kMaxGroupDepth = 1000;

// The characters a part of a pattern may yield: a flag per ASCII unit and one for all
// others. A superset is fine; callers use it to rule characters out.
struct TUnitSet {
  std::array<bool, 128> ascii{};
  bool wide = false;
  bool Has(char16_t c) const { return c < 128 ? ascii[c] : wide; }
  // Either case of an ASCII letter (tag names are found without regard to case).
  bool HasFolded(char16_t c) const;
  void Add(char16_t c) {
    if (c < 128)
      ascii[c] = true;
    else
      wide = true;
  }
  void AddAll(const TUnitSet& o) {
    for (size_t i = 0; i < ascii.size(); ++i) ascii[i] = ascii[i] || o.ascii[i];
    wide = wide || o.wide;
  }
  void AddText(rtl::StringView s) {
    for (char16_t c : s) Add(c);
  }
  void AddEverything() {
    ascii.fill(true);
    wide = true;
  }
};

// What one value may still spend: the length it may reach and the repetitions left. A value
// drawn in pieces (see TCompiledPattern::AppendPiece) shares one budget across them.
struct TGenBudget {
  size_t limit;
  int64_t steps;
};

class TCompiledPattern {
 public:
  // One piece of the top sequence: a plain literal text, or an item drawn afresh each time.
  struct TPiece {
    bool literal;
    rtl::String text;  // literal
    uint32_t item;     // otherwise: the item's index for AppendPiece
    TUnitSet units;    // what the item may yield
    bool mayBeEmpty;   // the item may yield nothing
  };

  explicit TCompiledPattern(rtl::StringView pattern);

  // The compiled form of `pattern`, from a per-thread cache keyed by the pattern text.
  static std::shared_ptr<const TCompiledPattern> Get(rtl::StringView pattern);

  // Appends one random value to `out` (at most kMaxGeneratedValueLength units).
  void AppendTo(rtl::String& out) const;
  // Generates alternative `index` (0-based, in the order written) of the top sequence.
  void AppendAlternative(int index, rtl::String& out) const;
  int TopAlternativeCount() const;
  // The top sequence as pieces, in order, when the pattern has one alternative at the top
  // (false otherwise). Drawing every piece in order gives a value of the whole pattern.
  bool TopPieces(std::vector<TPiece>& APieces) const;
  // Appends one draw of a non-literal piece, within the value's budget.
  void AppendPiece(uint32_t AItem, rtl::String& out, TGenBudget& ABudget) const;
  // A budget for a value that starts at out.size().
  static TGenBudget BudgetFor(const rtl::String& out) {
    return TGenBudget{out.size() + kMaxGeneratedValueLength, kMaxGenerationSteps};
  }
  // What any value of the whole pattern may hold.
  TUnitSet Units() const;
  // False when no value of the pattern can contain C (a cheap test that spares callers a
  // search of every value).
  bool MayEmit(char16_t C) const { return C < FEmittable.size() ? FEmittable[C] : true; }

  // How the pattern was read, for callers that put marks into a pattern and must know
  // whether each mark came through whole: every literal of the program (plain: drawn
  // exactly as written, once each time its sequence is drawn; otherwise repeated, optional
  // or never drawn), and which of the units AFirst .. AFirst + ACount - 1 some class may
  // draw (one pass over the classes, however many units are asked about).
  struct TLiteralUse {
    rtl::StringView text;
    bool plain;
  };
  std::vector<TLiteralUse> Literals() const;
  std::vector<bool> ClassesMayDraw(char16_t AFirst, size_t ACount) const;

  // Appends one character of the class text (what stands between `[` and `]`): its distinct
  // characters and ranges, each equally likely. Appends nothing when it has no candidate.
  static void AppendClassChar(rtl::StringView classText, rtl::String& out);

  // A flat pattern (one sequence of plain literals, choices among plain literals and classes
  // of one-unit characters, with a bounded length): most column patterns are.
  bool IsFlat() const { return FFlat; }
  // The longest value of a flat pattern, in units.
  size_t FlatLongest() const { return FFlatLongest; }
  // (Flat patterns of ASCII units are drawn as bytes by TByteDraw, generator/ByteDraw.h.)

  // Parse dump: cat{...} for a sequence, alt{cat{..}cat{..}} with alternatives, lit{text},
  // dot{}, class{a-z_} (merged code point ranges), grp{...}, rep{n}{..} and rep{lo,hi}{..}.
  rtl::String Dump() const;

 private:
  // Reads the program to count and unrank its values (generator/UniqueValues.h).
  friend class TUniqueValues;
  // Reads a flat pattern's steps to draw it into bytes (generator/ByteDraw.h).
  friend class TByteDraw;
  enum class Op : uint8_t { Lit, Dot, Class, Group };
  struct Item {
    Op op;
    int32_t lo;  // repeat count, or the lower end when lo < hi
    int32_t hi;
    uint32_t a;  // Lit: offset in FLiterals; Class: class index; Group: sequence index
    uint32_t b;  // Lit: length
  };
  struct Alt {
    uint32_t first;
    uint32_t count;
  };
  struct Seq {
    uint32_t firstAlt;
    uint32_t altCount;
    bool canEmit;  // false when no choice can produce a character
    // Every alternative is one plain literal (or nothing), as in (com|org|net): a
    // repetition is one draw and one append.
    bool literalChoice;
  };
  struct Range {
    uint32_t lo;
    uint32_t hi;
  };
  struct ClassSet {
    std::vector<Range> ranges;   // sorted, disjoint, not adjacent
    std::vector<uint32_t> ends;  // running totals of range sizes
    uint32_t total = 0;
    bool bmpOnly = true;  // every candidate is one UTF-16 unit
    // For small classes of one-unit characters: every candidate in order, so a draw is
    // one random number and one load.
    std::vector<char16_t> units;
    rtl::TDigitDraw draw;  // several characters per random draw
  };
  // One item of a flat pattern, as drawn.
  struct FlatStep {
    enum class Kind : uint8_t { Lit, Choice, Class };
    Kind kind;
    uint32_t a;       // Lit: offset in FLiterals; Choice: the sequence; Class: the class
    uint32_t b;       // Lit: length
    uint32_t lo;      // Class: the fewest characters
    uint32_t spread;  // Class: the counts lo .. lo + spread - 1 are equally likely
    // Class: the first draw, of the count and the first characters together.
    rtl::TDigitDraw first;
  };
  // A run of characters of one class being drawn: its count, and the characters of the last
  // draw not yet used.
  struct ClassRun {
    uint32_t count;
    uint32_t left;
    uint64_t fraction;
  };
  // Draws the count of a class item (lo .. lo + spread - 1) together with its first
  // characters (ACountDraw: TDigitDraw::For(spread, class size)).
  static ClassRun StartClassRun(const rtl::TDigitDraw& ACountDraw, uint32_t lo, uint32_t spread,
                                rtl::TLocalRandom& random);
  // Writes count characters of the class (size >= 2) at d.
  template <class Char>
  static Char* FillClassRun(const ClassSet& cls, ClassRun& run, Char* d, uint32_t count,
                            rtl::TLocalRandom& random);
  struct Gen;
  struct Parser;

  static ClassSet BuildClass(rtl::StringView text);
  static void AppendCodePoint(rtl::String& out, uint32_t cp, size_t copies);
  static uint32_t DrawFromClass(const ClassSet& cls);
  // The r-th candidate of a class of one-unit characters.
  static char16_t ClassUnit(const ClassSet& cls, uint32_t r);
  // Fills dest[0..count) with independent draws from a class of one-unit characters.
  static void FillFromClass(const ClassSet& cls, char16_t* dest, size_t count);

  void GenSeq(Gen& g, uint32_t seq) const;
  void GenAlt(Gen& g, const Alt& alt) const;
  void GenItem(Gen& g, const Item& it) const;
  void DumpSeq(rtl::String& out, uint32_t seq) const;
  bool ItemCanEmit(const Item& it) const;
  void ItemUnits(const Item& it, TUnitSet& units, int depth) const;
  bool ItemMayBeEmpty(const Item& it, int depth) const;
  bool IsPlainLiteral(const Item& it) const { return it.op == Op::Lit && it.lo == 1 && it.hi == 1; }
  void MarkEmittable();

  std::vector<Item> FItems;
  std::vector<Alt> FAlts;
  std::vector<Seq> FSeqs;  // FSeqs[FTop] is the whole pattern
  std::vector<ClassSet> FClasses;
  // By item: for a class item of one-unit characters (lo >= 0), the draw of its count and
  // first characters (every way of drawing it uses it, so all give the same values).
  std::vector<rtl::TDigitDraw> FCountDraws;
  void GenClassRun(Gen& g, const Item& it) const;
  rtl::String FLiterals;
  // For the ASCII units: whether some value may contain it.
  std::array<bool, 128> FEmittable{};
  uint32_t FTop = 0;
  // The pattern is one sequence of plain literals and classes of one-unit characters whose
  // values can never reach the value cap, as most column patterns are: drawn by a flat loop.
  bool FFlat = false;
  size_t FFlatLongest = 0;
  std::vector<FlatStep> FFlatSteps;
  void MarkFlat();
  void AppendFlat(rtl::String& out) const;
  template <class Char>
  Char* DrawFlat(Char* d) const;
};
