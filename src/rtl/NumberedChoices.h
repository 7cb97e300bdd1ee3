// Choices stored or shown by number: a table lists what each number stands for, in order
// (the pages of a page control, the items of a drop-down list, the values of a settings
// key), and these turn a number into its value and back.
//
//   constexpr TLineEnds kEndings[] = {TLineEnds::Windows, TLineEnds::Unix};
//   int n = rtl::NumberOfChoice(kEndings, TLineEnds::Unix);       // 1
//   TLineEnds e;  if (rtl::ChoiceOfNumber(kEndings, 1, e)) ...     // e == Unix
#pragma once

#include <cstddef>

namespace rtl {

// The number of `value` in `choices`, or -1 when the table does not hold it.
template <typename E, size_t N>
constexpr int NumberOfChoice(const E (&choices)[N], E value) {
  for (size_t i = 0; i < N; ++i)
    if (choices[i] == value) return static_cast<int>(i);
  return -1;
}

// Sets `value` to the choice numbered `number`; false (value unchanged) for a number the
// table has no choice for.
template <typename E, size_t N>
constexpr bool ChoiceOfNumber(const E (&choices)[N], int number, E& value) {
  if (number < 0 || static_cast<size_t>(number) >= N) return false;
  value = choices[number];
  return true;
}

}  // namespace rtl
