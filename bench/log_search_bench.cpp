// Times FindConnectSpeed on a caller log: best wall time of N warm runs, throughput,
// and the peak resident memory of one search run in a child process.
//
//   log_search_bench FILE KEY SPEED [RUNS] [best|avx512|avx2|sse2|neon|scalar|forward|readers]
//                    [BLOCK]
//
// "readers" only reads the file, as the search does, in blocks into one buffer per
// thread, with two threads at once, each reading one half: the yardstick of what the
// page cache delivers.
// Prints one line: size=... kernel=... result=... best_s=... gb_s=... rss_kb=...
// (rss_kb: the child's peak RSS in KiB; compare it with a run on an empty log).
// RUNS 0 runs one search and prints nothing, so that a whole process can be timed
// from outside as other tools are.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "generator/caller_log_internal.h"
#include "platform/dos_file.h"
#include "platform/processor.h"

using namespace common;
using namespace generator;

namespace {

size_t gBlock = caller_log::kBlockSize;
caller_log::Kernel gKernel = caller_log::Kernel::Best;
bool gForward = false;

bool gReaders = false;

struct Half {
  int fd;
  uint64_t from, to;
};

void ReadHalf(const Half& half) {
  std::vector<uint8_t> buffer(gBlock);
  for (uint64_t at = half.from; at < half.to; at += gBlock)
    if (pread(half.fd, buffer.data(), gBlock, static_cast<off_t>(at)) <= 0) break;
}

// The two plain readers: the halves of the file read at once, nothing searched.
void ReadInHalves(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) std::exit(1);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  Half halves[2] = {{fd, 0, size / 2}, {fd, size / 2, size}};
  platform::RunTogether([](void* h) { ReadHalf(static_cast<Half*>(h)[0]); },
                        [](void* h) { ReadHalf(static_cast<Half*>(h)[1]); }, halves);
  close(fd);
}

int32_t SearchOnce(const std::string& path, const std::string& key, int32_t speed) {
  if (gReaders) {
    ReadInHalves(path);
    return 0;
  }
  platform::Result<platform::InputStream> opened = platform::OpenInputStream(path);
  if (!opened.ok()) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), opened.failure().reason.c_str());
    std::exit(1);
  }
  const platform::InputStream stream = std::move(opened).value();
  int32_t result;
  if (gKernel == caller_log::Kernel::Best && gBlock == caller_log::kBlockSize && !gForward) {
    ErrorOr<int32_t> found = FindConnectSpeed(speed, key, stream);
    if (!found.ok()) {
      std::fprintf(stderr, "cannot read %s: error %d\n", path.c_str(), found.fault().code);
      std::exit(1);
    }
    result = found.value();
  } else {
    const caller_log::ReadAt read = [&stream](uint64_t offset, uint8_t* dst, size_t n) {
      size_t filled = 0;
      while (filled < n) {
        platform::Result<size_t> got =
            platform::ReadBlockAt(stream, offset + filled, {dst + filled, n - filled});
        if (!got.ok() || got.value() == 0) break;
        filled += got.value();
      }
      return filled;
    };
    platform::Result<uint64_t> size = platform::StreamSize(stream);
    result = caller_log::SearchLog(speed, key, read, gForward || !size.ok() ? 0 : size.value(),
                                   gBlock, gKernel);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: log_search_bench FILE KEY SPEED [RUNS] "
                 "[best|avx512|avx2|sse2|neon|scalar|forward|readers] [BLOCK]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string key = argv[2];
  const int32_t speed = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::string kernel = argc > 5 ? argv[5] : "best";
  if (kernel == "avx512") gKernel = caller_log::Kernel::Avx512;
  if (kernel == "avx2") gKernel = caller_log::Kernel::Avx2;
  if (kernel == "sse2") gKernel = caller_log::Kernel::Sse2;
  if (kernel == "neon") gKernel = caller_log::Kernel::Neon;
  if (kernel == "scalar") gKernel = caller_log::Kernel::Scalar;
  if (kernel == "forward") gForward = true;  // the forward search, best kernel
  if (kernel == "readers") gReaders = true;
  if (!caller_log::KernelRuns(gKernel)) {
    std::fprintf(stderr, "this processor cannot run the %s kernel\n", kernel.c_str());
    return 2;
  }
  if (argc > 6) gBlock = std::strtoull(argv[6], nullptr, 10);
  if (runs == 0) return SearchOnce(path, key, speed) == -1 ? 1 : 0;

  // Peak memory first, in a fresh child, so the timing runs cannot inflate it.
  long rssKb = -1;
  const pid_t child = fork();
  if (child == 0) {
    SearchOnce(path, key, speed);
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) rssKb = usage.ru_maxrss;

  double best = 1e30;
  int32_t result = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = SearchOnce(path, key, speed);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best) best = seconds;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  long long size = 0;
  if (f != nullptr) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  std::printf("size=%lld kernel=%s result=%d best_s=%.6f gb_s=%.2f rss_kb=%ld\n", size,
              kernel.c_str(), result, best, best > 0 ? size / best / 1e9 : 0.0, rssKb);
  return 0;
}
