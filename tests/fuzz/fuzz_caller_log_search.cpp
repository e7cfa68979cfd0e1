// The caller-log speed search over arbitrary bytes: the fast searches (forward and
// backward, each vector kind, many block sizes, from memory and from an open file)
// must give exactly the answer of the plain line-by-line reading.
//
// Input: byte 0 chooses the block size, the scan kind and (its top two bits both set)
// the runs from a file, byte 1 the speed parameter and the key's length, then the
// key's characters, then the log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "generator/caller_log_search.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kBlockSizes[8] = {1, 2, 3, 7, 64, 255, 4096, kCallerLogBlockSize};
constexpr int32_t kSpeeds[4] = {2400, 1, -7, 0};
constexpr CallerLogScan kScans[3] = {CallerLogScan::Best, CallerLogScan::Sse2,
                                     CallerLogScan::Scalar};

std::string gLogPath;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t blockSize = kBlockSizes[data[0] & 7];
  const CallerLogScan scan = kScans[(data[0] >> 3) % 3];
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

  const int32_t want = FindConnectSpeedPlain(speed, key, log);

  SelectCallerLogScan(scan);
  CallerLogSource memory;
  memory.bytes = log;
  int32_t forward = FindConnectSpeedForward(speed, key, memory, blockSize);
  int32_t backward = FindConnectSpeedBackward(speed, key, memory, blockSize);
  if (forward != want || backward != want) {
    fuzz_support::Finding("in memory: plain " + std::to_string(want) + ", forward " +
                          std::to_string(forward) + ", backward " + std::to_string(backward) +
                          " (block " + std::to_string(blockSize) + ")");
  }

  // The same bytes as the file the generator reads (for a quarter of the inputs: the
  // file and the program's 256 KiB blocks cost far more than the searches).
  if ((data[0] & 0xC0) != 0xC0) {
    SelectCallerLogScan(CallerLogScan::Best);
    return 0;
  }
  if (gLogPath.empty()) gLogPath = fuzz_support::ScratchDir("log") + "/Callers.Log";
  fuzz_support::WriteBytes(gLogPath, std::string_view(reinterpret_cast<const char*>(log.data()), log.size()));
  host::InputStream stream;
  stream.fd = open(gLogPath.c_str(), O_RDONLY | O_CLOEXEC);
  stream.dosPath = "C:\\TAG\\Callers.Log";
  stream.hostPath = gLogPath;
  if (stream.fd < 0) fuzz_support::Finding("cannot open the scratch log");
  CallerLogSource file;
  file.stream = &stream;
  // Tiny blocks cost one read each: from the file they are kept for short logs.
  const size_t fileBlockSize = log.size() <= 512 || blockSize >= 4096 ? blockSize : 4096;
  int32_t fileBackward = FindConnectSpeedBackward(speed, key, file, fileBlockSize);
  lseek(stream.fd, 0, SEEK_SET);
  int32_t fileForward = FindConnectSpeedForward(speed, key, file, fileBlockSize);
  lseek(stream.fd, 0, SEEK_SET);
  int32_t program = FindConnectSpeed(speed, key, stream);
  host::CloseInputStream(stream);
  if (fileBackward != want || fileForward != want || program != want) {
    fuzz_support::Finding("from the file: plain " + std::to_string(want) + ", forward " +
                          std::to_string(fileForward) + ", backward " +
                          std::to_string(fileBackward) + ", FindConnectSpeed " +
                          std::to_string(program));
  }
  SelectCallerLogScan(CallerLogScan::Best);
  return 0;
}
