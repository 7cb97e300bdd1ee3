// Speed of value generation: values per second for single patterns, and rows per second
// for the row value generator on the window's two default columns plus a row number.
#include <benchmark/benchmark.h>

#include "generator/PatternGenerator.h"
#include "generator/RowValueGenerator.h"
#include "rtl/Random.h"

namespace {

void PatternValues(benchmark::State& state, const char16_t* pattern) {
  rtl::RandSeed(1);
  const rtl::String p = pattern;
  size_t units = 0;
  for (auto _ : state) {
    rtl::String v = GeneratePatternValue(p);
    units += v.size();
    benchmark::DoNotOptimize(v);
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["units/value"] =
      static_cast<double>(units) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// The same patterns appended into one reused buffer, as a row loop would.
void PatternValuesIntoBuffer(benchmark::State& state, const char16_t* pattern) {
  rtl::RandSeed(1);
  const rtl::String p = pattern;
  rtl::String buffer;
  for (auto _ : state) {
    buffer.clear();
    AppendPatternValue(p, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(PatternValues, digits6, u"[0-9]{6}");
BENCHMARK_CAPTURE(PatternValues, upper5to10, u"[A-Z]{5,10}");
BENCHMARK_CAPTURE(PatternValues, mixed, u"(a|b|c){3}x?[a-z0-9_]{1,20}");
BENCHMARK_CAPTURE(PatternValuesIntoBuffer, digits6, u"[0-9]{6}");
BENCHMARK_CAPTURE(PatternValuesIntoBuffer, upper5to10, u"[A-Z]{5,10}");
BENCHMARK_CAPTURE(PatternValuesIntoBuffer, mixed, u"(a|b|c){3}x?[a-z0-9_]{1,20}");

void RowValues(benchmark::State& state) {
  rtl::RandSeed(1);
  TRowValueGenerator q;
  rtl::TStringList columns;
  columns.Add(u"Column1=[0-9]{6}");
  columns.Add(u"Column2=[A-Z]{5,10}");
  columns.Add(u"Column3=%%ROW%%");
  rtl::TStringList values;
  int64_t row = 0;
  for (auto _ : state) {
    q.GenerateValues(++row, columns, values, false);
    benchmark::DoNotOptimize(values.Get(2).data());
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RowValues);

}  // namespace
