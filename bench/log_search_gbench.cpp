// Function-level figures: StripControlCodes on log lines, the forward scan of one
// 1 MiB block held in memory with each candidate scan, and the plain reading.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/caller_log_lines.h"
#include "generator/caller_log_search.h"

namespace {

std::string Block(size_t size) {
  bench_log::Rng rng{7};
  std::string log;
  while (log.size() < size) log += bench_log::Line(rng, 1 + rng.Below(9999));
  log.resize(size);
  return log;
}

void BM_StripControlCodes(benchmark::State& state) {
  bench_log::Rng rng{3};
  std::string line;
  while (line.find('\x03') == std::string::npos) line = bench_log::Line(rng, 1234);
  for (auto _ : state) benchmark::DoNotOptimize(StripControlCodes(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_StripControlCodes);

void BM_ForwardBlock(benchmark::State& state) {
  static const std::string log = Block(1 << 20);
  SelectCallerLogScan(static_cast<CallerLogScan>(state.range(0)));
  CallerLogSource source;
  source.bytes = {reinterpret_cast<const uint8_t*>(log.data()), log.size()};
  for (auto _ : state)
    benchmark::DoNotOptimize(FindConnectSpeedForward(2400, "#10000", source, kCallerLogBlockSize));
  SelectCallerLogScan(CallerLogScan::Best);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  state.SetLabel(state.range(0) == 0 ? "best" : state.range(0) == 1 ? "sse2" : "scalar");
}
BENCHMARK(BM_ForwardBlock)->Arg(0)->Arg(1)->Arg(2);

void BM_PlainBlock(benchmark::State& state) {
  static const std::string log = Block(1 << 20);
  const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(log.data()), log.size()};
  for (auto _ : state) benchmark::DoNotOptimize(FindConnectSpeedPlain(2400, "#10000", bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_PlainBlock);

}  // namespace



namespace {

// The vector pass alone: a block with no candidate byte at all.
void BM_ForwardBlockNoCandidates(benchmark::State& state) {
  static const std::string log(1 << 20, 'x');
  SelectCallerLogScan(static_cast<CallerLogScan>(state.range(0)));
  CallerLogSource source;
  source.bytes = {reinterpret_cast<const uint8_t*>(log.data()), log.size()};
  for (auto _ : state)
    benchmark::DoNotOptimize(FindConnectSpeedForward(2400, "#10000", source, kCallerLogBlockSize));
  SelectCallerLogScan(CallerLogScan::Best);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ForwardBlockNoCandidates)->Arg(0)->Arg(1);

}  // namespace
BENCHMARK_MAIN();
