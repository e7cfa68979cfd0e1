// Writes a deterministic caller log for the benchmarks.
//
//   make_caller_log FILE SIZE CALLER WHERE [SEED]
//
// SIZE in bytes (suffix K, M or G for powers of 1024). Random callers are 1..9999 but
// never CALLER; WHERE places CALLER's own lines: "end" (one in the middle, the last
// about 4 KiB before the end), "middle" (only in the middle), "start" (only about
// 4 KiB after the start) or "absent". Two more logs leave CALLER out: "dense", where
// a fifth of the lines name a caller whose number starts with CALLER's and goes on
// (caller 3's key "#3" followed by a digit), the other callers' numbers never
// starting so; and "long", lines of 1 to 7 KiB whose part past the 255th byte is full
// of keys and speed markers, CALLER's own among them (never read: a line keeps 255).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/caller_log_lines.h"

using namespace common;
using namespace generator;

namespace {

uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  uint64_t n = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'K':
    case 'k': n <<= 10; break;
    case 'M':
    case 'm': n <<= 20; break;
    case 'G':
    case 'g': n <<= 30; break;
    default: break;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(
        stderr,
        "usage: make_caller_log FILE SIZE CALLER end|middle|start|absent|dense|long [SEED]\n");
    return 2;
  }
  const uint64_t size = ParseSize(argv[2]);
  const uint32_t caller = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const std::string where = argv[4];
  bench_log::Rng rng{argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1993};
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const uint64_t middle = size / 2;
  const uint64_t nearEnd = size > 8192 ? size - 4096 : size / 2;
  const std::string key = std::to_string(caller);
  const bool shared = where == "dense" || where == "long";  // logs without the caller
  bool middleDone = false;
  bool endDone = false;
  uint64_t written = 0;
  while (written < size) {
    uint32_t who = 1 + rng.Below(9999);
    while (who == caller || (where == "dense" && std::to_string(who).starts_with(key)))
      who = 1 + rng.Below(9999);
    if (where == "dense" && rng.Below(5) == 0) {  // the caller's number and more digits
      who = caller;
      while (who < 1000) who = who * 10 + rng.Below(10);
    }
    if (where == "start" && written >= 4096 && !middleDone) {
      who = caller;
      middleDone = true;
    } else if (!shared && where != "absent" && where != "start" && !middleDone &&
               written >= middle) {
      who = caller;
      middleDone = true;
    } else if (where == "end" && !endDone && written >= nearEnd) {
      who = caller;
      endDone = true;
    }
    std::string line = bench_log::Line(rng, who);
    if (where == "long") {  // keys and markers past the 255th byte, then the line end
      line.resize(line.size() - 2);
      const size_t length = 1024 + rng.Below(6 * 1024);
      while (line.size() < length) {
        const uint32_t other = rng.Below(8) == 0 ? caller : 1 + rng.Below(9999);
        line += " #" + std::to_string(other) + std::string(SpeedMarkerTable[rng.Below(14)].text);
      }
      line += "\r\n";
    }
    if (who == caller) {  // the caller's own lines always carry a marker
      line =
          "01/02/93 10:15 Node 1 #" + std::to_string(caller) + " Chosen Caller 14400 - Logoff\r\n";
    }
    if (written + line.size() > size) line.resize(static_cast<size_t>(size - written));
    std::fwrite(line.data(), 1, line.size(), out);
    written += line.size();
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
