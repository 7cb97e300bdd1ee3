// The picture of a column's value that the row program's compiler plans with, and the
// search for names and tags in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "generator/CompiledPattern.h"
#include "rtl/Strings.h"

namespace value_picture {

using rtl::String;
using rtl::StringView;

// The compile-time picture of a value: its literal units as they are, and a hole for each
// part that changes from row to row (a drawn piece, a rotate line, a tag's result).
enum class HoleKind : uint8_t { Gen, Rot, Tag, Value, CopyFinal, CopyRaw };
struct Hole {
  HoleKind kind;
  uint32_t index;  // Gen: the pattern's item (or kWholePattern); Rot: list; Tag: plan; Copy: column
  TUnitSet units;  // what it may yield
  bool mayBeEmpty;
  // A rotate line: whether later names can form in or around it is decided from the lines
  // themselves (see LinesMayFormName), not from the characters they hold.
  bool opaqueToNames = false;
  uint32_t slot = 0;  // Gen and Rot: the piece's number in the column's stage A
  // Tag and Value: when the general pass draws for it (0: it draws nothing). That pass
  // takes the kinds in turn, so the planned steps must meet the draws in this order too.
  uint8_t drawRank = 0;
  // Copy: the transforms applied to the copied value (TTextTransforms::Steps).
  uint32_t transforms = 0;
};

struct Sym {
  char16_t ch;
  int32_t hole;  // -1: the literal unit ch
};
struct Picture {
  std::vector<Sym> syms;
  std::vector<Hole> holes;

  void AddLiteral(StringView text) {
    for (char16_t c : text) syms.push_back(Sym{c, -1});
  }
  void AddHole(Hole h) {
    syms.push_back(Sym{0, static_cast<int32_t>(holes.size())});
    holes.push_back(std::move(h));
  }
  // Replaces syms [from, to) by a hole (or by nothing when h is null).
  void Replace(size_t from, size_t to, const Hole* h) {
    syms.erase(syms.begin() + static_cast<std::ptrdiff_t>(from),
               syms.begin() + static_cast<std::ptrdiff_t>(to));
    if (h == nullptr) return;
    syms.insert(syms.begin() + static_cast<std::ptrdiff_t>(from),
                Sym{0, static_cast<int32_t>(holes.size())});
    holes.push_back(*h);
  }
  bool HasHoleIn(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (syms[i].hole >= 0) return true;
    return false;
  }
  TUnitSet Units() const {
    TUnitSet u;
    for (const Sym& s : syms) {
      if (s.hole < 0) {
        u.Add(s.ch);
      } else {
        u.AddAll(holes[static_cast<size_t>(s.hole)].units);
      }
    }
    return u;
  }
};

enum class Found { None, At, Ambiguous };
struct FindResult {
  Found kind;
  size_t at;
};

// Looks for Needle (ASCII case ignored) in the picture from From on. At: every value has
// it there, made of literal units; None: no value has it; Ambiguous: whether and where a
// value has it depends on what the holes yield.
FindResult FindInPicture(const Picture& P, StringView Needle, size_t From, bool ForNames);

// A tag found in the picture: the syms [at, end) and the parameters they hold.
struct TagAt {
  size_t at = 0, end = 0;
  String params;
};

// Looks for the next tag of a kind (its prefix, and its parameters up to "%%" when it has
// them) from From on. At: every value has it there, made of literal units; None: no more
// tags of this kind (the next one is left unclosed); Ambiguous: what is drawn decides
// whether and where one stands, or what its parameters are.
Found FindTagInPicture(const Picture& P, StringView Prefix, bool HasParams, size_t From,
                       TagAt& ATag);

}  // namespace value_picture
