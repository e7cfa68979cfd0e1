// Deterministic caller-log lines for the benchmarks: 60-120 bytes, CR LF ends, caller
// numbers 1..9999, a speed marker on call lines, Ctrl-C colour codes in one line of ten.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "generator/caller_log_search.h"

namespace bench_log {

// SplitMix64: small, fast and the same on every machine.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

inline const char* const kNames[] = {"John Smith",  "Mary Jones",  "Bob Miller", "Sysop",
                                     "Dave Wilson", "Ann Lee",     "Kim Park",   "Joe Brown",
                                     "Lisa Ray",    "Tom Hardy Jr"};
inline const char* const kCities[] = {"Springfield, IL", "Portland, OR", "Austin, TX",
                                      "Dover, DE",       "Salem, MA",    "Reno, NV"};
inline const char* const kActions[] = {"Logoff normal", "Carrier lost", "Time limit",
                                       "Read 12 msgs",  "Downloaded",   "Uploaded"};

// One line for `caller`, CR LF included.
inline std::string Line(Rng& rng, uint32_t caller) {
  char text[160];
  const uint32_t kind = rng.Below(10);
  const generator::SpeedMarker& marker =
      generator::SpeedMarkerTable[2 + rng.Below(generator::SpeedMarkerTable.size() - 2)];
  int n;
  if (kind < 7) {
    n = std::snprintf(text, sizeof text, "%02u/%02u/93 %02u:%02u Node %u #%u %s of %s%s %s",
                      1 + rng.Below(12), 1 + rng.Below(28), rng.Below(24), rng.Below(60),
                      1 + rng.Below(4), caller, kNames[rng.Below(10)], kCities[rng.Below(6)],
                      std::string(marker.text).c_str(), kActions[rng.Below(6)]);
  } else {
    n = std::snprintf(text, sizeof text, "%02u:%02u   #%u %s file AREA%u\\FILE%04u.ZIP",
                      rng.Below(24), rng.Below(60), caller,
                      rng.Below(2) ? "downloaded" : "uploaded", rng.Below(40), rng.Below(10000));
  }
  std::string line(text, static_cast<size_t>(n));
  if (rng.Below(10) == 0) {  // colour codes, now and then inside the caller number
    for (uint32_t k = 2 + rng.Below(3); k > 0; --k) {
      const size_t at = rng.Below(static_cast<uint32_t>(line.size()));
      line.insert(at, std::string{'\x03', static_cast<char>('0' + rng.Below(10))});
    }
  }
  while (line.size() < 58) line += ' ';
  if (line.size() > 118) line.resize(118);
  return line + "\r\n";
}

}  // namespace bench_log
