// A line's bytes drawn by one tight program: fixed bytes, and values of flat patterns of
// ASCII units (TCompiledPattern::IsFlat) drawn straight into the output. The characters an
// output escapes (its quote doubled, a backslash escaped) are escaped as they are written;
// which classes can draw one is settled when the program is built, so the others copy their
// characters without a look. The draws, their order and the characters are those of
// TCompiledPattern::AppendTo for each pattern in turn. A row number (%%ROW%%, or
// %%ROW:First,Increment%%) is written from a counter of the thread's own, which the program
// starts at a block's first row and counts on in decimal text from one line to the next; it
// draws nothing.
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
  // The row numbers of one thread's lines: for each row-number step, the text of its row.
  class TRowNumbers {
   private:
    friend class TByteDraw;
    static constexpr uint8_t kDigits = 20;  // a 64-bit number with its sign
    struct Counter {
      int64_t row = 0;          // the row whose number the text is
      int64_t value = 0;        // its number, when valid
      bool valid = false;       // false: the number is outside the 64-bit range, written as nothing
      uint8_t begin = kDigits;  // the text is text[begin, kDigits), a minus sign first
      char text[kDigits + 8] = {};  // eight zeros past the end for the eight-byte copies
    };
    std::vector<Counter> FCounters;
  };

  explicit TByteDraw(const TByteEscapes& AEscapes = {}) : FEscapes(AEscapes) {}

  // Whether AddPattern takes the pattern: flat, with ASCII units only.
  static bool CanDraw(const TCompiledPattern& APattern);
  // Bytes written as they stand, every time.
  void AddBytes(std::string_view ABytes);
  // One value of APattern (CanDraw), escaped.
  void AddPattern(const TCompiledPattern& APattern);
  // The number of each row: AFirst + (row - 1) * AStep, nothing when that leaves the 64-bit
  // range (as AppendTagResult writes %%ROW:First,Increment%%; %%ROW%% is 1, 1). False, and
  // nothing added, when the output escapes a digit or the minus sign.
  bool AddRowNumber(int64_t AFirst, int64_t AStep);
  bool HasRowNumbers() const { return !FRowSteps.empty(); }
  // Sets ARows to write the numbers of row ARow (1 or more) at the next Draw.
  void StartRows(TRowNumbers& ARows, int64_t ARow) const;
  // The room one Draw needs: the most bytes it writes, and the few its eight-byte copies may
  // write past them.
  size_t Longest() const { return FLongest + 8; }
  // Writes the program's bytes at d (room for Longest()), drawing from ARandom; returns the end.
  // Row numbers are left out (a program without them needs no counters).
  char* Draw(char* d, rtl::TLocalRandom& ARandom) const;
  // The same with the row numbers, which ARows (StartRows) holds and moves on to the next row.
  char* Draw(char* d, rtl::TLocalRandom& ARandom, TRowNumbers& ARows) const;

 private:
  enum class Kind : uint8_t {
    Bytes,         // FBytes[at, at + length)
    Choice,        // one of FChoices[at, at + length), equally likely
    Class,         // lo .. lo + spread - 1 characters of the table FBytes[table, table + n)
    EscapedClass,  // the same, some of its characters escaped
    RowNumber,     // the text of counter `at` of the thread's TRowNumbers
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
  struct RowStep {
    int64_t first;
    int64_t step;
    uint8_t stepDigits[TRowNumbers::kDigits];  // |step|, its last digit first
    uint8_t stepLength;
  };
  // Sets c to the number of row ARow of AStep, converted afresh.
  static void SetRow(TRowNumbers::Counter& c, const RowStep& AStep, int64_t ARow);
  // Moves c on to the next row, counting in its text.
  static void NextRow(TRowNumbers::Counter& c, const RowStep& AStep);
  template <bool Rows>
  char* DrawSteps(char* d, rtl::TLocalRandom& ARandom, TRowNumbers* ARows) const;
  template <bool Escaped>
  char* DrawClass(const Step& AStep, char* d, rtl::TLocalRandom& ARandom) const;

  TByteEscapes FEscapes;
  std::vector<Step> FSteps;
  std::vector<Span> FChoices;
  std::vector<RowStep> FRowSteps;
  std::string FBytes;
  size_t FLongest = 0;
};
