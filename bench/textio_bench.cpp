// Speed of the text file layer: the line writer into a file (bytes/s for 1,000,000 lines of
// about 25 characters), once as the run uses it and once over a stream that makes one system
// write per 1024-byte buffer; the same bytes written straight to a file stream in 1 KB and
// 64 KB pieces; the line reader; and the line parser (lines/s). File figures are wall time.
//
//   build/bench/textio_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rtl/Random.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "textio/CSVParser.h"
#include "textio/LineReader.h"
#include "textio/LineWriter.h"

namespace {

constexpr int kLines = 1000000;

// 1000 distinct delimited lines of about 25 characters, like a generated run's rows.
const std::vector<rtl::String>& SampleLines() {
  static const std::vector<rtl::String> lines = [] {
    rtl::RandSeed(42);
    std::vector<rtl::String> out;
    for (int i = 0; i < 1000; ++i) {
      rtl::String line;
      rtl::AppendInt(line, 100000 + rtl::Random(900000));
      line += u',';
      const int letters = 5 + rtl::Random(6);
      for (int k = 0; k < letters; ++k) line += static_cast<char16_t>(u'A' + rtl::Random(26));
      line += u",\"x ";
      rtl::AppendInt(line, rtl::Random(1000));
      line += u"\",";
      rtl::AppendInt(line, rtl::Random(100));
      out.push_back(line);
    }
    return out;
  }();
  return lines;
}

rtl::String BenchFile(const char* name) {
  return rtl::Utf8ToString((std::filesystem::temp_directory_path() / name).string());
}

int64_t LineBytes() {
  int64_t bytes = 0;
  const auto& lines = SampleLines();
  for (int i = 0; i < kLines; ++i) bytes += rtl::StringToUtf8(lines[i % 1000]).size() + 2;
  return bytes;
}

void BM_WriteLineToFile(benchmark::State& state) {
  const auto& lines = SampleLines();
  const rtl::String file = BenchFile("quorvane_textio_bench.csv");
  for (auto _ : state) {
    TLineWriter writer(file, false);
    for (int i = 0; i < kLines; ++i) writer.WriteLine(lines[i % 1000]);
    writer.Close();
  }
  state.SetBytesProcessed(state.iterations() * LineBytes());
  state.SetItemsProcessed(state.iterations() * kLines);
  rtl::DeleteFile(file);
}
BENCHMARK(BM_WriteLineToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lines through a writer over a file stream that collects nothing, so every full
// 1024-byte buffer is one system write.
void BM_WriteLineToUnbufferedStream(benchmark::State& state) {
  const auto& lines = SampleLines();
  const rtl::String file = BenchFile("quorvane_textio_bench_plain.csv");
  for (auto _ : state) {
    rtl::TFileStream out(file, rtl::fmCreate);
    TLineWriter writer(out, false);
    for (int i = 0; i < kLines; ++i) writer.WriteLine(lines[i % 1000]);
    writer.Close();
    out.Close();
  }
  state.SetBytesProcessed(state.iterations() * LineBytes());
  state.SetItemsProcessed(state.iterations() * kLines);
  rtl::DeleteFile(file);
}
BENCHMARK(BM_WriteLineToUnbufferedStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer's output written directly in pieces of the given size: the cost of the
// system calls alone, to judge the 1024-byte buffer against a larger one.
void BM_FileStreamWritePieces(benchmark::State& state) {
  const size_t piece = static_cast<size_t>(state.range(0));
  const int64_t total = LineBytes();
  const std::string block(piece, 'x');
  const rtl::String file = BenchFile("quorvane_textio_bench.bin");
  for (auto _ : state) {
    rtl::TFileStream out(file, rtl::fmCreate);
    for (int64_t done = 0; done < total; done += static_cast<int64_t>(piece))
      out.WriteBuffer(block.data(), std::min<int64_t>(static_cast<int64_t>(piece), total - done));
    out.Close();
  }
  state.SetBytesProcessed(state.iterations() * total);
  rtl::DeleteFile(file);
}
BENCHMARK(BM_FileStreamWritePieces)
    ->Arg(1024)
    ->Arg(64 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadLineFromFile(benchmark::State& state) {
  const auto& lines = SampleLines();
  const rtl::String file = BenchFile("quorvane_textio_bench_read.csv");
  {
    TLineWriter writer(file, false);
    for (int i = 0; i < kLines; ++i) writer.WriteLine(lines[i % 1000]);
    writer.Close();
  }
  for (auto _ : state) {
    TLineReader reader(file, 1024);
    int64_t chars = 0;
    while (!reader.EndOfLines()) chars += static_cast<int64_t>(reader.ReadLine().size());
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  rtl::DeleteFile(file);
}
BENCHMARK(BM_ReadLineFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseLine(benchmark::State& state) {
  const auto& lines = SampleLines();
  TCSVParser parser(500);
  size_t i = 0;
  int64_t columns = 0;
  for (auto _ : state) {
    columns += parser.ParseLine(lines[i], true);
    benchmark::DoNotOptimize(parser.Column(0));
    if (++i == lines.size()) i = 0;
  }
  benchmark::DoNotOptimize(columns);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseLine);

}  // namespace
