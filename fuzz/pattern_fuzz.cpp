// Fuzz target: the pattern compiler and generator. The input is a pattern (UTF-8, or
// UTF-16 behind a byte-order mark). It is compiled and dumped, and a few values are drawn
// under a fixed seed; every value must respect the length cap and the compiled
// pattern's own claim of which ASCII characters it may emit, and a seed must repeat its value.
// Read for unique values, a pattern either is refused or gives different values to the first
// rows (and to the last rows a run may have), each within the cap and the emittable set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "FuzzSupport.h"
#include "generator/CompiledPattern.h"
#include "generator/PatternGenerator.h"
#include "generator/UniqueValues.h"
#include "rtl/Random.h"
#include "rtl/StringList.h"

namespace {

void CheckValue(const TCompiledPattern& compiled, const rtl::String& value) {
  QUORVANE_FUZZ_CHECK(value.size() <= kMaxGeneratedValueLength, "value longer than the cap");
  for (char16_t c : value)
    QUORVANE_FUZZ_CHECK(compiled.MayEmit(c), "value holds a character MayEmit rules out");
}

void CheckUnique(const TCompiledPattern& compiled, uint64_t key) {
  rtl::String problem;
  const auto unique = TUniqueValues::Build(compiled, key, problem);
  if (!unique) {
    QUORVANE_FUZZ_CHECK(!problem.empty(), "a refusal without its reason");
    return;
  }
  const TUniqueValues::TCount capacity = unique->Capacity();
  QUORVANE_FUZZ_CHECK(capacity >= 1 && capacity <= unique->Count(), "capacity past the count");
  std::set<rtl::String> seen;
  const uint64_t last = uint64_t{1} << 62;
  for (uint64_t i = 0; i < 24; ++i) {
    // The first rows, then rows near the end of the largest run the capacity allows.
    const uint64_t index =
        i < 12 ? i : (capacity > last ? last - i : static_cast<uint64_t>(capacity) - 1 - (i - 12));
    if (static_cast<TUniqueValues::TCount>(index) >= capacity || (i >= 12 && index < 12)) continue;
    rtl::String value;
    unique->Append(index, value);
    CheckValue(compiled, value);
    QUORVANE_FUZZ_CHECK(seen.insert(value).second, "two rows of a unique pattern share a value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rtl::String pattern = rtl::TStringList::DecodeText(bytes);

  const TCompiledPattern compiled(pattern);
  const rtl::String dump = compiled.Dump();
  QUORVANE_FUZZ_CHECK(DumpPattern(pattern) == dump, "two compiles dump differently");

  // The compiled pattern and the generator's cached path draw the same value from a seed.
  rtl::RandSeed(size);
  rtl::String value;
  compiled.AppendTo(value);
  CheckValue(compiled, value);
  rtl::RandSeed(size);
  QUORVANE_FUZZ_CHECK(GeneratePatternValue(pattern) == value, "a seed does not repeat its value");

  const int alternatives = compiled.TopAlternativeCount();
  QUORVANE_FUZZ_CHECK(alternatives >= 0, "negative alternative count");
  for (int i = 0; i < std::min(alternatives, 2); ++i) {
    value.clear();
    compiled.AppendAlternative(i, value);
    CheckValue(compiled, value);
  }
  if (!pattern.empty() && alternatives <= 8) {
    rtl::TStringList parts;
    GeneratePatternPart(pattern, parts);
    QUORVANE_FUZZ_CHECK(parts.Count() == std::max(alternatives - 1, 0),
                        "GeneratePatternPart returned another number of alternatives");
  }

  CheckUnique(compiled, size);

  // The pattern's text read as the inside of a character class.
  const rtl::String c = RandomCharFromClass(pattern);
  QUORVANE_FUZZ_CHECK(c.size() <= 2, "a class draw gave more than one character");
  return 0;
}
