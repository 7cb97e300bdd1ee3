#include "generator/ByteDraw.h"

#include <algorithm>
#include <cstring>

#include "generator/CompiledPattern.h"

namespace {
// Bytes are copied eight at a time: a copy may write up to seven bytes past its end (the
// room Longest() adds) and read as far past its source (FBytes keeps that many zeros).
constexpr size_t kSlack = 8;

inline char* CopyBytes(char* d, const char* s, uint32_t n) {
  for (uint32_t i = 0; i < n; i += kSlack) std::memcpy(d + i, s + i, kSlack);
  return d + n;
}
}  // namespace

bool TByteDraw::CanDraw(const TCompiledPattern& APattern) {
  return APattern.IsFlat() && !APattern.Units().wide;
}

TByteDraw::Span TByteDraw::AddEscaped(std::u16string_view AUnits) {
  FBytes.resize(FBytes.size() - std::min(FBytes.size(), kSlack));
  const auto at = static_cast<uint32_t>(FBytes.size());
  for (const char16_t u : AUnits) {
    const char c = static_cast<char>(u);
    if (u < 128 && FEscapes.before[u] != 0) FBytes.push_back(FEscapes.before[u]);
    FBytes.push_back(c);
  }
  const Span span{at, static_cast<uint32_t>(FBytes.size() - at)};
  FBytes.append(kSlack, '\0');
  return span;
}

void TByteDraw::AddBytes(std::string_view ABytes) {
  if (ABytes.empty()) return;
  FBytes.resize(FBytes.size() - std::min(FBytes.size(), kSlack));
  const auto at = static_cast<uint32_t>(FBytes.size());
  FBytes.append(ABytes);
  FBytes.append(kSlack, '\0');
  FLongest += ABytes.size();
  // Joined to the bytes just before, when they end where these start.
  if (!FSteps.empty() && FSteps.back().kind == Kind::Bytes &&
      FSteps.back().at + FSteps.back().length == at) {
    FSteps.back().length += static_cast<uint32_t>(ABytes.size());
    return;
  }
  Step step;
  step.kind = Kind::Bytes;
  step.at = at;
  step.length = static_cast<uint32_t>(ABytes.size());
  FSteps.push_back(step);
}

void TByteDraw::AddPattern(const TCompiledPattern& APattern) {
  using Flat = TCompiledPattern::FlatStep;
  const auto literal = [&](uint32_t at, uint32_t length) {
    return std::u16string_view(APattern.FLiterals.data() + at, length);
  };
  // Escaped bytes go through a string of their own so that AddBytes can join them.
  const auto addLiteral = [&](std::u16string_view units) {
    std::string bytes;
    for (const char16_t u : units) {
      if (u < 128 && FEscapes.before[u] != 0) bytes.push_back(FEscapes.before[u]);
      bytes.push_back(static_cast<char>(u));
    }
    AddBytes(bytes);
  };
  for (const Flat& flat : APattern.FFlatSteps) {
    switch (flat.kind) {
      case Flat::Kind::Lit: addLiteral(literal(flat.a, flat.b)); break;
      case Flat::Kind::Choice: {
        const auto& seq = APattern.FSeqs[flat.a];
        if (!seq.canEmit) break;  // nothing drawn, nothing written
        const auto choiceText = [&](uint32_t k) {
          const auto& alt = APattern.FAlts[seq.firstAlt + k];
          if (alt.count == 0) return std::u16string_view();
          const auto& lit = APattern.FItems[alt.first];
          return literal(lit.a, lit.b);
        };
        if (seq.altCount == 1) {
          addLiteral(choiceText(0));
          break;
        }
        Step step;
        step.kind = Kind::Choice;
        step.at = static_cast<uint32_t>(FChoices.size());
        step.length = seq.altCount;
        uint32_t widest = 0;
        for (uint32_t k = 0; k < seq.altCount; ++k) {
          FChoices.push_back(AddEscaped(choiceText(k)));
          widest = std::max(widest, FChoices.back().length);
        }
        FLongest += widest;
        FSteps.push_back(step);
        break;
      }
      case Flat::Kind::Class: {
        const auto& cls = APattern.FClasses[flat.a];
        Step step;
        step.kind = Kind::Class;
        step.length = cls.total;
        step.lo = flat.lo;
        step.spread = flat.spread;
        step.first = flat.first;
        step.fill = cls.draw;
        std::u16string table;
        for (uint32_t r = 0; r < cls.total; ++r)
          table.push_back(TCompiledPattern::ClassUnit(cls, r));
        bool escaped = false;
        for (const char16_t u : table) escaped = escaped || (u < 128 && FEscapes.before[u] != 0);
        // The table as it is: escapes are added as its characters are written.
        FBytes.resize(FBytes.size() - std::min(FBytes.size(), kSlack));
        step.at = static_cast<uint32_t>(FBytes.size());
        for (const char16_t u : table) FBytes.push_back(static_cast<char>(u));
        FBytes.append(kSlack, '\0');
        if (escaped) step.kind = Kind::EscapedClass;
        FLongest += size_t{flat.lo + flat.spread - 1} * (escaped ? 2 : 1);
        FSteps.push_back(step);
        break;
      }
    }
  }
}

bool TByteDraw::AddRowNumber(int64_t AFirst, int64_t AStep) {
  for (const char c : std::string_view("-0123456789"))
    if (FEscapes.before[static_cast<unsigned char>(c)] != 0) return false;
  RowStep row{};
  row.first = AFirst;
  row.step = AStep;
  // The magnitude as unsigned, so that the smallest 64-bit step has one too.
  uint64_t magnitude = AStep < 0 ? 0 - static_cast<uint64_t>(AStep) : static_cast<uint64_t>(AStep);
  for (; magnitude != 0; magnitude /= 10) row.stepDigits[row.stepLength++] = magnitude % 10;
  Step step;
  step.kind = Kind::RowNumber;
  step.at = static_cast<uint32_t>(FRowSteps.size());
  FRowSteps.push_back(row);
  FSteps.push_back(step);
  FLongest += TRowNumbers::kDigits;
  return true;
}

namespace {
// The decimal text of AValue, ending at AText + AEnd; returns where it begins.
uint8_t WriteNumber(char* AText, uint8_t AEnd, int64_t AValue) {
  uint64_t m = AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
  uint8_t i = AEnd;
  do {
    AText[--i] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (AValue < 0) AText[--i] = '-';
  return i;
}

// AFirst + (ARow - 1) * AStep into AValue; false when it leaves the 64-bit range on the way
// (the tag then writes nothing).
inline bool RowValue(int64_t AFirst, int64_t AStep, int64_t ARow, int64_t& AValue) {
  int64_t offset = 0;
  return !__builtin_mul_overflow(ARow - 1, AStep, &offset) &&
         !__builtin_add_overflow(AFirst, offset, &AValue);
}
}  // namespace

void TByteDraw::SetRow(TRowNumbers::Counter& c, const RowStep& AStep, int64_t ARow) {
  c.row = ARow;
  c.valid = RowValue(AStep.first, AStep.step, ARow, c.value);
  if (c.valid) c.begin = WriteNumber(c.text, TRowNumbers::kDigits, c.value);
}

void TByteDraw::NextRow(TRowNumbers::Counter& c, const RowStep& AStep) {
  int64_t value = 0;
  // Past the largest row there is no next line to write.
  if (__builtin_add_overflow(c.row, 1, &c.row) ||
      !RowValue(AStep.first, AStep.step, c.row, value)) {
    c.valid = false;
    return;
  }
  // After a number not written, or across zero: converted afresh.
  if (!c.valid || (c.value < 0) != (value < 0)) {
    c.valid = true;
    c.value = value;
    c.begin = WriteNumber(c.text, TRowNumbers::kDigits, value);
    return;
  }
  c.value = value;
  if (AStep.step == 0) return;
  // On one side of zero the digits are the magnitude, which the step makes larger or smaller.
  constexpr int kLast = TRowNumbers::kDigits - 1;
  const bool negative = value < 0;
  char* const t = c.text;
  int start = c.begin + (negative ? 1 : 0);  // the magnitude's first digit
  if (negative == (AStep.step < 0)) {
    int carry = 0;
    for (int k = 0; k < AStep.stepLength || carry != 0; ++k) {
      const int at = kLast - k;
      int digit = (at >= start ? t[at] - '0' : 0) + carry;
      if (k < AStep.stepLength) digit += AStep.stepDigits[k];
      carry = digit >= 10 ? 1 : 0;
      t[at] = static_cast<char>('0' + digit - 10 * carry);
      if (at < start) start = at;
    }
  } else {
    // The magnitude is at least the step's: the number stays on its side of zero.
    int borrow = 0;
    for (int k = 0; k < AStep.stepLength || borrow != 0; ++k) {
      const int at = kLast - k;
      int digit = t[at] - '0' - borrow;
      if (k < AStep.stepLength) digit -= AStep.stepDigits[k];
      borrow = digit < 0 ? 1 : 0;
      t[at] = static_cast<char>('0' + digit + 10 * borrow);
    }
    while (start < kLast && t[start] == '0') ++start;
  }
  if (negative) t[--start] = '-';
  c.begin = static_cast<uint8_t>(start);
}

void TByteDraw::StartRows(TRowNumbers& ARows, int64_t ARow) const {
  ARows.FCounters.resize(FRowSteps.size());
  for (size_t i = 0; i < FRowSteps.size(); ++i) SetRow(ARows.FCounters[i], FRowSteps[i], ARow);
}

template <bool Escaped>
inline __attribute__((always_inline)) char* TByteDraw::DrawClass(const Step& AStep, char* d,
                                                                 rtl::TLocalRandom& ARandom) const {
  // Everything the loop reads in locals: the stores through d may alias anything.
  const uint32_t n = AStep.length;
  const rtl::TDigitDraw fill = AStep.fill;
  uint32_t count = AStep.lo;
  uint64_t fraction = 0;
  uint32_t left = 0;
  if (AStep.first.range > 1) {
    fraction = ARandom.Digits(AStep.first);
    if (AStep.spread > 1) count += rtl::TakeDigit(fraction, AStep.spread);
    left = AStep.first.perDraw;
  }
  if (count == 0 || n == 0) return d;
  const char* const table = FBytes.data() + AStep.at;
  const char* const before = FEscapes.before.data();
  const auto put = [&d, before](char c) {
    if constexpr (Escaped) {
      const char e = before[static_cast<unsigned char>(c)];
      if (e != 0) *d++ = e;
    } else {
      (void)before;  // read only when escaping
    }
    *d++ = c;
  };
  if (n == 1) {
    for (; count > 0; --count) put(table[0]);
    return d;
  }
  uint32_t take = std::min(left, count);
  count -= take;
  for (; take > 0; --take) put(table[rtl::TakeDigit(fraction, n)]);
  while (count > 0) {
    fraction = ARandom.Digits(fill);
    take = std::min(fill.perDraw, count);
    count -= take;
    for (; take > 0; --take) put(table[rtl::TakeDigit(fraction, n)]);
  }
  return d;
}

template <bool Rows>
inline __attribute__((always_inline)) char* TByteDraw::DrawSteps(char* d,
                                                                 rtl::TLocalRandom& ARandom,
                                                                 TRowNumbers* ARows) const {
  // The generator in a local whose address never escapes, so it stays in registers.
  rtl::TLocalRandom random = ARandom;
  const char* const bytes = FBytes.data();
  const Span* const choices = FChoices.data();
  for (const Step& step : FSteps) {
    switch (step.kind) {
      case Kind::Bytes: d = CopyBytes(d, bytes + step.at, step.length); break;
      case Kind::Choice: {
        const Span choice = choices[step.at + random.Below(step.length)];
        d = CopyBytes(d, bytes + choice.at, choice.length);
        break;
      }
      case Kind::Class: d = DrawClass<false>(step, d, random); break;
      case Kind::EscapedClass: d = DrawClass<true>(step, d, random); break;
      case Kind::RowNumber: {
        if constexpr (Rows) {
          TRowNumbers::Counter& c = ARows->FCounters[step.at];
          if (c.valid) d = CopyBytes(d, c.text + c.begin, TRowNumbers::kDigits - c.begin);
          NextRow(c, FRowSteps[step.at]);
        }
        break;
      }
    }
  }
  ARandom = random;
  return d;
}

char* TByteDraw::Draw(char* d, rtl::TLocalRandom& ARandom) const {
  return DrawSteps<false>(d, ARandom, nullptr);
}

char* TByteDraw::Draw(char* d, rtl::TLocalRandom& ARandom, TRowNumbers& ARows) const {
  return DrawSteps<true>(d, ARandom, &ARows);
}
