#include "settings/NumberedKeys.h"

#include <algorithm>
#include <cstdint>

#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

// The ASCII digit a unit stands for when names are compared by UnicodeUpper, or -1.
int DigitOf(char16_t c) {
  const char16_t u = rtl::UnicodeUpper(c);
  return u >= u'0' && u <= u'9' ? u - u'0' : -1;
}

String Folded(StringView text) {
  String folded(text);
  for (char16_t& c : folded) c = rtl::UnicodeUpper(c);
  return folded;
}

}  // namespace

TNumberedKeys::TNumberedKeys(const rtl::TStringList& lst, StringView ASuffix) {
  const String suffix = Folded(ASuffix);
  for (int i = 0; i < lst.Count(); ++i) {
    const String& line = lst[i];
    const size_t sep = line.find(lst.NameValueSeparator());
    if (sep == String::npos || sep <= suffix.size()) continue;
    const StringView name = StringView(line).substr(0, sep);
    const size_t end = name.size() - suffix.size();
    if (Folded(name.substr(end)) != suffix) continue;
    // Every way the digits before the suffix can split into the end of the prefix and a
    // number without leading zeros that fits an int.
    int64_t value = 0;
    int64_t scale = 1;
    for (size_t start = end; start > 0; --start) {
      const int digit = DigitOf(name[start - 1]);
      if (digit < 0 || end - start >= 10) break;
      value += digit * scale;
      scale *= 10;
      if (digit == 0 || value > INT32_MAX) continue;
      FNumbers[Folded(name.substr(0, start - 1))].push_back(static_cast<int>(value));
    }
  }
  for (auto& [prefix, numbers] : FNumbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  }
}

std::vector<int> TNumberedKeys::Numbers(StringView APrefix, int ALast) const {
  const auto it = FNumbers.find(Folded(APrefix));
  if (it == FNumbers.end() || ALast < 1) return {};
  const auto& numbers = it->second;
  return std::vector<int>(numbers.begin(), std::upper_bound(numbers.begin(), numbers.end(), ALast));
}
