// What a column's values look like beyond their profile, for patterns that make values of
// the same look: the shapes of the values as runs of character classes (capitals, small
// letters, digits) and the punctuation between them ("AB-1234" is [A-Z]{2}-[0-9]{4}), the
// character classes met at all, and for numbers their scale, a leading zero, and their
// mean and deviation (also of their logarithms). No value is kept: only classes, lengths
// and sums.
//
//   TColumnShape shape;
//   shape.Add("AB-1234");  shape.Add("CD-77");
//   shape.Skeletons()[0]   // key "A-9", runs [A]{2,2} [-]{1,1} [9]{2,4}, count 2
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TColumnShape {
 public:
  // Character classes of a skeleton's runs; any other character stands for itself.
  static constexpr char kUpper = 'A', kLower = 'a', kDigit = '9';
  // More shapes than this, or values of more runs, count as having no shape.
  static constexpr size_t kMaxSkeletons = 64;
  static constexpr size_t kMaxRuns = 24;

  struct TRun {
    char cls = 0;
    uint32_t minLength = 0, maxLength = 0;
  };
  struct TSkeleton {
    std::string key;  // the class of each run
    std::vector<TRun> runs;
    uint64_t count = 0;
  };

  // A value that is not NULL (UTF-8).
  void Add(std::string_view AValue);

  uint64_t Values() const { return FValues; }
  const std::vector<TSkeleton>& Skeletons() const { return FSkeletons; }
  // Values of no kept skeleton (too many runs, or too many shapes met before).
  uint64_t Unshaped() const { return FUnshaped; }

  bool SawUpper() const { return FSawUpper; }
  bool SawLower() const { return FSawLower; }
  bool SawDigit() const { return FSawDigit; }
  // Letters beyond ASCII (counted as small letters in the skeletons).
  bool SawNonAscii() const { return FSawNonAscii; }
  // The ASCII characters met that are no letter or digit.
  const std::bitset<128>& Others() const { return FOthers; }

  // Words: every value non-empty words of letters and digits parted by single spaces.
  bool AllWords() const { return FValues > 0 && !FNotWords; }
  uint32_t MinWordLength() const { return FMinWordLength; }
  uint32_t MaxWordLength() const { return FMaxWordLength; }
  uint32_t MinWords() const { return FMinWords; }
  uint32_t MaxWords() const { return FMaxWords; }
  // How often each word was met: the first kMaxWords different words are counted, later new
  // ones only in OtherWords.
  static constexpr size_t kMaxWords = 4096;
  struct TWordHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using TWordCounts = std::unordered_map<std::string, uint64_t, TWordHash, std::equal_to<>>;
  const TWordCounts& WordCounts() const { return FWordCounts; }
  uint64_t OtherWords() const { return FOtherWords; }

  // Every value an 8-4-4-4-12 hexadecimal UUID.
  bool AllUuids() const { return FValues > 0 && FUuids == FValues; }
  // Numbers (as the profile reads them): the most digits after the point, whether one has a
  // leading zero (a code such as 007, which a number would lose), their mean and deviation,
  // and those of the logarithms of the numbers above 0.
  int MaxScale() const { return FMaxScale; }
  bool LeadingZero() const { return FLeadingZero; }
  uint64_t Numbers() const { return FNumbers; }
  uint64_t Positives() const { return FPositives; }
  double Mean() const;
  double Deviation() const;
  double LogMean() const;
  double LogDeviation() const;

 private:
  void AddNumber(std::string_view AValue);

  uint64_t FValues = 0, FUnshaped = 0, FUuids = 0;
  std::vector<TSkeleton> FSkeletons;
  std::string FKey;                // reused for each value
  std::vector<uint32_t> FLengths;  // reused for each value
  bool FSawUpper = false, FSawLower = false, FSawDigit = false, FSawNonAscii = false;
  std::bitset<128> FOthers;
  bool FNotWords = false;
  TWordCounts FWordCounts;
  uint64_t FOtherWords = 0;
  uint32_t FMinWordLength = UINT32_MAX, FMaxWordLength = 0, FMinWords = UINT32_MAX, FMaxWords = 0;
  int FMaxScale = 0;
  bool FLeadingZero = false;
  uint64_t FNumbers = 0, FPositives = 0;
  // Welford's running mean and sum of squared differences, of the values and of the logs.
  double FMean = 0, FM2 = 0, FLogMean = 0, FLogM2 = 0;
};
