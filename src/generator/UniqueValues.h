// Values of a column that are all different across a run, without keeping the values made.
// The pattern's values are counted once; row i (0-based, the same on any thread and in any
// part) gets the value of rank perm(i), where perm is a keyed pseudo-random permutation of
// the count (a Feistel network over the next power of four, walked until it lands inside
// the count), and a rank is turned into text by mixed radix over the pattern's pieces. Two
// rows never share a rank, and the pattern is only accepted where two ranks can be proven
// to give two different texts.
//
//   rtl::String problem;
//   auto values = TUniqueValues::Build(*TCompiledPattern::Get(u"[a-z]{3}[0-9]"), key, problem);
//   if (values && values->Capacity() >= rows) values->Append(row - 1, out);
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/CompiledPattern.h"
#include "rtl/Strings.h"

// The tag that makes a column's values unique; it yields no text itself.
inline constexpr rtl::StringView kUniqueTagTemplate = u"%%UNIQUE%%";

// Removes every %%UNIQUE%% (ASCII case ignored) from APattern; true when it held one.
bool TakeUniqueTags(rtl::String& APattern);

class TUniqueValues {
 public:
  using TCount = unsigned __int128;
  // The most ranks the permutation spreads rows over (2^126); pieces beyond it are drawn
  // from a hash of the row, the permuted pieces alone keep the rows apart.
  static constexpr TCount kMaxPermuted = TCount{1} << 126;

  // The unique values of APattern drawn with AKey, or null with AProblem saying which piece
  // keeps its values from being proven different or counted (no trailing full stop).
  static std::shared_ptr<const TUniqueValues> Build(const TCompiledPattern& APattern, uint64_t AKey,
                                                    rtl::String& AProblem);

  // The number of different values of the pattern (the largest TCount when it is larger).
  TCount Count() const { return FCount; }
  // How many rows get different values: Count(), unless a piece too large to permute keeps
  // it lower (then CapacityProblem() names the piece).
  TCount Capacity() const { return FPermuted; }
  const rtl::String& CapacityProblem() const { return FCapacityProblem; }

  // Appends the value of row AIndex (0-based). Indexes from Capacity() on wrap around.
  void Append(uint64_t AIndex, rtl::String& AOut) const;

  // The decimal text of a count.
  static rtl::String CountText(TCount ACount);

 private:
  enum class DigitKind : uint8_t {
    Char,    // one character of a class
    Run,     // lo..hi characters of a class, each drawn on its own
    Repeat,  // one text (a literal, or one character of a class) repeated lo..hi times
    Choice,  // one of several literal texts
  };
  struct Digit {
    DigitKind kind;
    bool permuted;
    uint32_t cls;         // Char, Run, Repeat of a class: the class; Repeat of a literal: npos
    uint32_t lo, hi;      // Run, Repeat: the lengths
    uint32_t first, n;    // Choice: texts [first, first + n); Repeat of a literal: text first
    TCount count;         // the digit's values
    TCount shortest = 0;  // Run: the values of its shortest length (total^lo)
  };
  struct Part {
    bool literal;
    uint32_t at, length;  // literal: its text in FText
    uint32_t digit;
  };
  class Reader;

  TUniqueValues() = default;
  uint64_t Permute(uint64_t AIndex) const;
  TCount PermuteWide(TCount AIndex) const;
  void AppendDigit(const Digit& ADigit, TCount AValue, rtl::String& AOut) const;
  void AppendClassChar(uint32_t ACls, uint64_t AValue, rtl::String& AOut) const;
  // The character of rank AValue of a class of one-unit characters.
  static char16_t BmpUnit(const TCompiledPattern::ClassSet& cls, uint32_t AValue);

  std::vector<Part> FParts;
  std::vector<Digit> FDigits;
  std::vector<rtl::String> FTexts;  // Choice and literal Repeat texts
  std::vector<TCompiledPattern::ClassSet> FClasses;
  rtl::String FText;
  TCount FCount = 1;
  TCount FPermuted = 1;  // the product of the permuted digits' counts
  rtl::String FCapacityProblem;
  // The permutation: halves of FHalfBits bits, its round keys, and the key of the free
  // digits' hash.
  unsigned FHalfBits = 0;
  uint64_t FRoundKeys[6] = {};
  uint64_t FFreeKey = 0;
};
