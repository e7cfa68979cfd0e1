// Function-level figures: StripControlCodes on log lines, the forward search of one
// 1 MiB block held in memory with each kernel, the kernel alone, and the plain reading.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/caller_log_lines.h"
#include "generator/caller_log_internal.h"

using namespace common;
using namespace generator;

namespace {

using caller_log::Kernel;

// Appends whole lines, then cuts the log to exactly `size`, so its last line may lack its end. The
// fixed seed gives the same bytes for the same size.
std::string Block(size_t size) {
  bench_log::Rng rng{7};
  std::string log;
  while (log.size() < size) log += bench_log::Line(rng, 1 + rng.Below(9999));
  log.resize(size);
  return log;
}

// The reader keeps a reference to `log`, not a copy, so the string must outlive it. Reads near the
// end come back short: at offset 1048000 of a 1 MiB log, a request for 4096 bytes gets 576.
caller_log::ReadAt InMemory(const std::string& log) {
  return [&log](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
    if (offset >= log.size()) return 0;
    const size_t got = std::min<uint64_t>(n, log.size() - offset);
    std::memcpy(dst, log.data() + offset, got);
    return got;
  };
}

// Paired by index with kNames below; the DenseRange(0, 5) calls hand out these indexes, so a new
// kernel needs a name there and a wider range.
const Kernel kKernels[] = {Kernel::Best, Kernel::Avx512, Kernel::Avx2,
                           Kernel::Sse2, Kernel::Neon,   Kernel::Scalar};
const char* const kNames[] = {"best", "avx512", "avx2", "sse2", "neon", "scalar"};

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
  const Kernel kernel = kKernels[state.range(0)];
  if (!caller_log::KernelRuns(kernel)) return state.SkipWithError("not on this processor");
  const caller_log::ReadAt read = InMemory(log);
  // Callers in the log stop at 9999, so no line is made for #10000 and no hit ends the search
  // early.
  for (auto _ : state)
    benchmark::DoNotOptimize(
        caller_log::SearchLog(2400, "#10000", read, 0, caller_log::kBlockSize, kernel));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_ForwardBlock)->DenseRange(0, 5);

// The vector pass alone over a block in the cache.
void BM_Kernel(benchmark::State& state) {
  // 256 bytes more than the range searched, so a vector load that starts inside the range can run
  // past its end and stay in the string.
  static const std::string log = Block(256 * 1024 + 256);
  const Kernel kernel = kKernels[state.range(0)];
  if (!caller_log::KernelRuns(kernel)) return state.SkipWithError("not on this processor");
  const caller_log::FindFlags find = caller_log::KernelFor(kernel);
  const caller_log::Pattern pattern = caller_log::PatternFor("#10000");
  const auto* b = reinterpret_cast<const uint8_t*>(log.data());
  for (auto _ : state) {
    size_t flagged = 0;
    caller_log::Flagged out[caller_log::kBatch + 1];
    // No step in the loop header: `find` itself has to advance `at`.
    for (size_t at = 0; at < 256 * 1024;) flagged += find(b, at, 256 * 1024, pattern, out);
    benchmark::DoNotOptimize(flagged);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256 * 1024));
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_Kernel)->DenseRange(0, 5);

void BM_PlainBlock(benchmark::State& state) {
  // Same seed and size as in BM_ForwardBlock, hence the same bytes, so the two figures compare
  // directly.
  static const std::string log = Block(1 << 20);
  const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(log.data()), log.size()};
  for (auto _ : state)
    benchmark::DoNotOptimize(caller_log::FindConnectSpeedPlain(2400, "#10000", bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_PlainBlock);

}  // namespace

BENCHMARK_MAIN();
