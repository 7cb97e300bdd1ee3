// The one reading of the pattern language. ParsePattern walks a pattern's text the way the
// generator reads it and tells a listener each atom with its quantifier, each '|', each group
// and each part left unclosed, with where it stands in the text. TCompiledPattern builds its
// program from this walk and the pattern check finds its warnings in it, so the two always
// read a pattern alike. Groups are read on an explicit stack: any nesting costs no call depth.
//
//   struct Counter : TPatternParseListener {
//     int atoms = 0;
//     void AtomRead(const TPatternAtom&) override { ++atoms; }
//   } counter;
//   ParsePattern(u"[a-z]{3}(x|y)", counter);   // counter.atoms == 4: a class, x, y, the group
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/Strings.h"

enum class TPatternAtomKind : uint8_t {
  Literal,     // one character (a surrogate pair is one)
  Escape,      // a backslash and the character after it
  Dot,         // .
  Class,       // [...]
  EmptyClass,  // []: a literal [
  Group,       // (...), told after everything inside it
  EmptyGroup,  // (): a literal (
  Opaque,      // a unit the caller marked as one atom
};

enum class TPatternQuantifierKind : uint8_t {
  None,
  Optional,  // ?
  Count,     // {n} or {lo,hi}
  Unclosed,  // a { without its }: the atom and the rest of its sequence yield nothing
};

struct TPatternQuantifier {
  static constexpr size_t npos = rtl::StringView::npos;
  TPatternQuantifierKind kind = TPatternQuantifierKind::None;
  size_t begin = 0;     // where the ? or { stands
  size_t end = 0;       // just after the ? or } (Unclosed: begin)
  size_t comma = npos;  // Count: the last ',' between the braces, or npos
};

struct TPatternAtom {
  TPatternAtomKind kind;
  size_t begin;  // the atom's text is [begin, end), without its quantifier
  size_t end;
  TPatternQuantifier quantifier;
  // Where the sequence holding the atom ends: its group's ')' or the text's end.
  size_t sequenceEnd;
};

// A part read as nothing, with the rest of the sequence it stands in.
enum class TPatternUnclosed : uint8_t {
  Group,    // a ( without its )
  Class,    // a [ without its ]
  TooDeep,  // a group nested deeper than kMaxGroupDepth
};

class TPatternParseListener {
 public:
  virtual ~TPatternParseListener() = default;
  // A group opens at `open` and is closed at `close`; what is inside it follows, then
  // SequenceEnded for its inside, then the group itself as an atom.
  virtual void GroupOpened(size_t /*open*/, size_t /*close*/) {}
  virtual void AtomRead(const TPatternAtom& atom) = 0;
  // The '|' at `at` ends an alternative.
  virtual void BarRead(size_t /*at*/) {}
  // The reading of a sequence ends: a group's inside, and last the whole text.
  virtual void SequenceEnded() {}
  virtual void UnclosedFound(TPatternUnclosed /*what*/, size_t /*at*/) {}
};

// Walks `text` and tells `listener` what it reads, in the order of the text. `opaqueEnd`, when
// given (text.size() + 1 entries), marks units read as one atom each: opaqueEnd[i] > i is the
// end of the unit starting at i (units do not overlap). No pattern syntax is seen inside them.
void ParsePattern(rtl::StringView text, TPatternParseListener& listener,
                  const std::vector<size_t>* opaqueEnd = nullptr);
