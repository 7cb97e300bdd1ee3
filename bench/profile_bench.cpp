// Speed of profiling one column (values/s): a column of few distinct short words, one of
// decimal amounts (number reading and the value histogram on every value), one of distinct
// row numbers (past the exact distinct bound: every value replaces a most-frequent counter),
// and one of dates. And the window's list run of 1,000,000 rows of the default columns
// without and with its profile (wall time, every core), and the profile alone, as
// `qvrn --profile` makes it.
//
//   build/bench/profile_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "generator/RowValueGenerator.h"
#include "profile/DataProfile.h"
#include "progress/MsgEvent.h"
#include "progress/Progress.h"
#include "run/GenerateRun.h"

namespace {

constexpr size_t kValues = 1000000;

std::vector<std::string> Values(int AKind) {
  std::mt19937_64 rng(42);
  std::vector<std::string> v;
  v.reserve(kValues);
  const char* words[] = {"red", "green", "blue", "amber", "violet", "teal", "ochre", "slate"};
  char text[32];
  for (size_t i = 0; i < kValues; ++i) {
    switch (AKind) {
      case 0: v.push_back(words[rng() % 8]); break;
      case 1:
        std::snprintf(text, sizeof text, "%llu.%02llu",
                      static_cast<unsigned long long>(1 + rng() % 99999),
                      static_cast<unsigned long long>(rng() % 100));
        v.push_back(text);
        break;
      case 2: v.push_back(std::to_string(i + 1)); break;
      default:
        std::snprintf(text, sizeof text, "20%02d-%02d-%02d", static_cast<int>(rng() % 30),
                      static_cast<int>(1 + rng() % 12), static_cast<int>(1 + rng() % 28));
        v.push_back(text);
    }
  }
  return v;
}

void BM_ProfileColumn(benchmark::State& state) {
  const std::vector<std::string> values = Values(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TColumnProfile column("c");
    for (const std::string& v : values) column.Add(v);
    benchmark::DoNotOptimize(column.Report(10).Distinct);
  }
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(kValues) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProfileColumn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// 0: list run, lines only; 1: list run with its profile (the window); 2: profile only.
void BM_ListRun(benchmark::State& state) {
  TGenerateInputs in;
  in.Rows = u"1000000";
  for (auto _ : state) {
    TRowValueGenerator quorvane;
    TProgress progress;
    TMsgEvent done;
    TDataProfile profile;
    TGenerateRun run(quorvane, progress, done);
    run.SetSeed(1);
    if (state.range(0) > 0) run.SetProfile(&profile, state.range(0) == 1);
    const TRunOutcome& outcome = run.Execute(in, gmList);
    if (outcome.Status != TRunStatus::rsCompleted) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(profile.Report().Rows);
  }
}
BENCHMARK(BM_ListRun)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
