/*
 * Collects the statistics of TColumnShape one value at a time. Add walks the UTF-8 bytes once,
 * sorting each character into a class, building the run key and lengths in the reused FKey and
 * FLengths, and tracking words. It then merges the runs into the skeleton with the same key or
 * starts a new one. While every value so far has read as a number, AddNumber also updates the
 * scale, the leading-zero flag and running sums, from which the getters derive the mean and sample
 * deviations.
 */
#include "infer/ColumnShape.h"

#include <algorithm>
#include <cmath>

#include "profile/ValueReading.h"

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Checks only the 8-4-4-4-12 layout of hex digits and dashes, with letters in either case, and not
// the version or variant bits.
bool IsUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

}  // namespace

void TColumnShape::Add(std::string_view AValue) {
  ++FValues;
  if (IsUuid(AValue)) ++FUuids;
  FKey.clear();
  FLengths.clear();
  bool tooLong = false;
  uint32_t word = 0, words = 0;
  size_t wordStart = 0;
  // Ends the word before AEnd; word holds its count of characters, not bytes. Once any value has
  // set FNotWords, word texts are no longer counted, though word lengths still are.
  const auto endWord = [&](size_t AEnd) {
    if (word == 0) {
      FNotWords = true;  // an empty value, or a space at the start, the end or twice
      return;
    }
    ++words;
    if (!FNotWords) {
      const std::string_view text = AValue.substr(wordStart, AEnd - wordStart);
      if (auto it = FWordCounts.find(text); it != FWordCounts.end())
        ++it->second;
      else if (FWordCounts.size() < kMaxWords)
        FWordCounts.emplace(std::string(text), 1);
      else
        ++FOtherWords;
    }
    FMinWordLength = std::min(FMinWordLength, word);
    FMaxWordLength = std::max(FMaxWordLength, word);
    word = 0;
  };
  for (size_t i = 0; i < AValue.size(); ++i) {
    const auto u = static_cast<unsigned char>(AValue[i]);
    // Continuation bytes (10xxxxxx) are skipped, so each multi-byte character counts once, by its
    // lead byte.
    if ((u & 0xC0) == 0x80) continue;  // continues a character
    char cls;
    bool literal = false;
    if (u >= 'A' && u <= 'Z') {
      cls = kUpper;
      FSawUpper = true;
    } else if (u >= 'a' && u <= 'z') {
      cls = kLower;
      FSawLower = true;
    } else if (u >= '0' && u <= '9') {
      cls = kDigit;
      FSawDigit = true;
    } else if (u >= 0x80) {
      cls = kLower;
      FSawNonAscii = true;
    } else {
      // Other ASCII stands for itself as its class; it cannot clash with 'A', 'a' or '9', since
      // letters and digits take the branches above.
      cls = static_cast<char>(u);
      literal = true;
      FOthers.set(u);
    }
    if (u == ' ') {
      endWord(i);
      wordStart = i + 1;
    } else if (literal) {
      FNotWords = true;  // punctuation
    } else {
      ++word;
    }
    // A character of the same class extends the run: "AB-1234" gives key "A-9" with lengths 2, 1,
    // 4. Past kMaxRuns the loop still runs for the word and class tracking, but the value is
    // marked unshaped.
    if (!FKey.empty() && FKey.back() == cls) {
      ++FLengths.back();
    } else if (FKey.size() < kMaxRuns) {
      FKey += cls;
      FLengths.push_back(1);
    } else {
      tooLong = true;
    }
  }
  endWord(AValue.size());
  FMinWords = std::min(FMinWords, words);
  FMaxWords = std::max(FMaxWords, words);
  // FValues has already been raised, so equality means every earlier value was counted as a
  // number; after the first value that is not, FNumbers lags and no later value is read. The digit
  // test only skips reading until a digit has been met in this or an earlier value.
  if (FValues == FNumbers + 1 && FSawDigit) AddNumber(AValue);
  if (tooLong) {
    ++FUnshaped;
    return;
  }
  for (TSkeleton& s : FSkeletons) {
    // An equal key means an equal count of runs, so FLengths[r] exists for each run. Adding
    // "CD-77" to the "AB-1234" skeleton widens the digit run to 2..4.
    if (s.key != FKey) continue;
    for (size_t r = 0; r < s.runs.size(); ++r) {
      s.runs[r].minLength = std::min(s.runs[r].minLength, FLengths[r]);
      s.runs[r].maxLength = std::max(s.runs[r].maxLength, FLengths[r]);
    }
    ++s.count;
    return;
  }
  if (FSkeletons.size() >= kMaxSkeletons) {
    ++FUnshaped;
    return;
  }
  TSkeleton s;
  s.key = FKey;
  for (size_t r = 0; r < FKey.size(); ++r) s.runs.push_back({FKey[r], FLengths[r], FLengths[r]});
  s.count = 1;
  FSkeletons.push_back(std::move(s));
}

// Counts a number while every value so far has been one.
void TColumnShape::AddNumber(std::string_view AValue) {
  TReadValue v;
  if (!ReadValue(AValue, v) || v.Kind != TValueKind::Number) return;
  ++FNumbers;
  FMaxScale = std::max(FMaxScale, v.Scale);
  const std::string_view digits = AValue.substr(AValue[0] == '-' || AValue[0] == '+' ? 1 : 0);
  // A 0 after the sign that is not followed by the point counts as a leading zero: "007" and "-05"
  // set it, "0.5" and "0" do not.
  if (digits.size() > 1 && digits[0] == '0' && digits[1] != '.') FLeadingZero = true;
  // Units scaled down by 10^Scale: Units 705 with Scale 2 gives 7.05.
  const double x = static_cast<double>(v.Units) / std::pow(10.0, v.Scale);
  const double n = static_cast<double>(FNumbers);
  const double d = x - FMean;
  // Values 2 then 4 give mean 2 with M2 0, then mean 3 with M2 2, so Deviation is sqrt(2 / 1),
  // about 1.41.
  FMean += d / n;
  FM2 += d * (x - FMean);
  // Logarithms are taken only of values above 0, and these values are counted separately in
  // FPositives.
  if (x > 0) {
    ++FPositives;
    const double l = std::log(x);
    const double p = static_cast<double>(FPositives);
    const double dl = l - FLogMean;
    FLogMean += dl / p;
    FLogM2 += dl * (l - FLogMean);
  }
}

double TColumnShape::Mean() const { return FMean; }
double TColumnShape::Deviation() const {
  // Sample deviation, dividing by the count minus one; 0 with fewer than two numbers.
  return FNumbers > 1 ? std::sqrt(FM2 / static_cast<double>(FNumbers - 1)) : 0;
}
double TColumnShape::LogMean() const { return FLogMean; }
double TColumnShape::LogDeviation() const {
  return FPositives > 1 ? std::sqrt(FLogM2 / static_cast<double>(FPositives - 1)) : 0;
}
