// The caller-log speed search over arbitrary bytes: the block searches (forward and
// backward, each kernel, many block sizes, from memory and from an open file) must
// give exactly the answer of the plain line-by-line reading.
//
// Input: byte 0 chooses the block size, the kernel and (its top two bits both set) the
// runs from a file, byte 1 the speed parameter and the key's length, then the key's
// characters, then the log.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "generator/caller_log_internal.h"
#include "tests/fuzz/fuzz_support.h"

using namespace common;
using namespace generator;

namespace {

using caller_log::Kernel;

constexpr size_t kBlockSizes[8] = {1, 2, 3, 7, 64, 255, 4096, caller_log::kBlockSize};
constexpr int32_t kSpeeds[4] = {2400, 1, -7, 0};
constexpr Kernel kKernels[8] = {Kernel::Best,   Kernel::Avx512, Kernel::Avx2, Kernel::Sse2,
                                Kernel::Scalar, Kernel::Neon,   Kernel::Best, Kernel::Avx512};

std::string gLogPath;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t blockSize = kBlockSizes[data[0] & 7];
  Kernel kernel = kKernels[(data[0] >> 3) & 7];
  if (!caller_log::KernelRuns(kernel)) kernel = Kernel::Best;
  const int32_t speed = kSpeeds[data[1] & 3];
  // The program's key is "#" and the user number's text; a raw key (bit 5) also
  // covers keys that hold CR, Ctrl-Z or control leads.
  const bool rawKey = (data[1] & 0x20) != 0;
  size_t keyLength = (data[1] >> 2) & 7;
  size_t at = 2;
  if (keyLength > size - at) keyLength = size - at;
  std::string key = rawKey ? "" : "#";
  key.append(reinterpret_cast<const char*>(data + at), keyLength);
  at += keyLength;
  if (key.empty()) key = "#";
  std::span<const uint8_t> log(data + at, size - at);

  const int32_t want = caller_log::FindConnectSpeedPlain(speed, key, log);

  const caller_log::ReadAt memory = [log](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
    if (offset >= log.size()) return 0;
    const size_t got = std::min<uint64_t>(n, log.size() - offset);
    std::memcpy(dst, log.data() + offset, got);
    return got;
  };
  int32_t forward = caller_log::SearchLog(speed, key, memory, 0, blockSize, kernel);
  int32_t backward = caller_log::SearchLog(speed, key, memory, log.size(), blockSize, kernel);
  if (forward != want || backward != want) {
    fuzz_support::Finding("in memory: plain " + std::to_string(want) + ", forward " +
                          std::to_string(forward) + ", backward " + std::to_string(backward) +
                          " (block " + std::to_string(blockSize) + ")");
  }

  // The same bytes as the file the generator reads (for a quarter of the inputs: the
  // file and the program's 192 KiB blocks cost far more than the searches).
  if ((data[0] & 0xC0) != 0xC0) return 0;
  if (gLogPath.empty()) gLogPath = fuzz_support::ScratchDir("log") + "/Callers.Log";
  fuzz_support::WriteBytes(gLogPath,
                           std::string_view(reinterpret_cast<const char*>(log.data()), log.size()));
  platform::Result<platform::InputStream> opened = platform::OpenInputStream(gLogPath);
  if (!opened.ok()) fuzz_support::Finding("cannot open the scratch log");
  const platform::InputStream stream = std::move(opened).value();
  const caller_log::ReadAt file = [&stream](uint64_t offset, uint8_t* dst, size_t n) {
    platform::Result<size_t> got = platform::ReadBlockAt(stream, offset, {dst, n});
    if (!got.ok()) fuzz_support::Finding("read failed");
    return got.value();
  };
  // Tiny blocks cost one read each: from the file they are kept for short logs.
  const size_t fileBlockSize = log.size() <= 512 || blockSize >= 4096 ? blockSize : 4096;
  int32_t fileBackward = caller_log::SearchLog(speed, key, file, log.size(), fileBlockSize, kernel);
  int32_t fileForward = caller_log::SearchLog(speed, key, file, 0, fileBlockSize, kernel);
  ErrorOr<int32_t> program = FindConnectSpeed(speed, key, stream);
  if (!program.ok()) fuzz_support::Finding("FindConnectSpeed failed on a readable log");
  if (fileBackward != want || fileForward != want || program.value() != want) {
    fuzz_support::Finding("from the file: plain " + std::to_string(want) + ", forward " +
                          std::to_string(fileForward) + ", backward " +
                          std::to_string(fileBackward) + ", FindConnectSpeed " +
                          std::to_string(program.value()));
  }
  return 0;
}
