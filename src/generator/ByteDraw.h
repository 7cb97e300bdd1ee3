// A line's bytes drawn by one tight program: fixed bytes, and values of flat patterns of
// ASCII units (TCompiledPattern::IsFlat) drawn straight into the output. The characters an
// output escapes (its quote doubled, a backslash escaped) are escaped as they are written;
// which classes can draw one is settled when the program is built, so the others copy their
// characters without a look. The draws, their order and the characters are those of
// TCompiledPattern::AppendTo for each pattern in turn.
//
//   TByteEscapes escapes;  escapes.before['"'] = '"';          // CSV doubles its quote
//   TByteDraw line(escapes);
//   line.AddBytes("\"");  line.AddPattern(*pattern);  line.AddBytes("\"\r\n");
//   rtl::TLocalRandom random;
//   char* end = line.Draw(buffer, random);   // buffer has room for line.Longest() bytes
//   random.Save();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Random.h"

class TCompiledPattern;

// How an output writes ASCII bytes of a value: the byte put before each one (0: none).
struct TByteEscapes {
  std::array<char, 128> before{};
  bool operator==(const TByteEscapes&) const = default;
};

class TByteDraw {
 public:
  explicit TByteDraw(const TByteEscapes& AEscapes = {}) : FEscapes(AEscapes) {}

  // Whether AddPattern takes the pattern: flat, with ASCII units only.
  static bool CanDraw(const TCompiledPattern& APattern);
  // Bytes written as they stand, every time.
  void AddBytes(std::string_view ABytes);
  // One value of APattern (CanDraw), escaped.
  void AddPattern(const TCompiledPattern& APattern);
  // The room one Draw needs: the most bytes it writes, and the few its eight-byte copies may
  // write past them.
  size_t Longest() const { return FLongest + 8; }
  // Writes the program's bytes at d (room for Longest()), drawing from ARandom; returns the end.
  char* Draw(char* d, rtl::TLocalRandom& ARandom) const;

 private:
  enum class Kind : uint8_t {
    Bytes,         // FBytes[at, at + length)
    Choice,        // one of FChoices[at, at + length), equally likely
    Class,         // lo .. lo + spread - 1 characters of the table FBytes[table, table + n)
    EscapedClass,  // the same, some of its characters escaped
  };
  struct Step {
    Kind kind = Kind::Bytes;
    uint32_t at = 0;        // Bytes, Choice: where; Class: the table
    uint32_t length = 0;    // Bytes: bytes; Choice: alternatives; Class: the class's size
    uint32_t lo = 0;        // Class: the fewest characters
    uint32_t spread = 1;    // Class: how many counts are equally likely
    rtl::TDigitDraw first;  // Class: the count with the first characters
    rtl::TDigitDraw fill;   // Class: the characters after those
  };
  struct Span {
    uint32_t at;
    uint32_t length;
  };
  // Appends ABytes escaped to FBytes; returns their span.
  Span AddEscaped(std::u16string_view AUnits);
  template <bool Escaped>
  char* DrawClass(const Step& AStep, char* d, rtl::TLocalRandom& ARandom) const;

  TByteEscapes FEscapes;
  std::vector<Step> FSteps;
  std::vector<Span> FChoices;
  std::string FBytes;
  size_t FLongest = 0;
};
