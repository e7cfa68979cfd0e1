// Shared by the caller-log tests: runs every reading of a log held in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "generator/caller_log_search.h"

namespace log_search_test {

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline CallerLogSource InMemory(std::string_view text) {
  CallerLogSource source;
  source.bytes = AsBytes(text);
  return source;
}

// The plain reading's answer, after checking that both fast searches give the same
// with every scan kind and each of the block sizes.
inline int32_t EveryReading(int32_t speed, std::string_view key, std::string_view log,
                            std::initializer_list<size_t> blockSizes) {
  const int32_t plain = FindConnectSpeedPlain(speed, key, AsBytes(log));
  for (CallerLogScan scan : {CallerLogScan::Best, CallerLogScan::Sse2, CallerLogScan::Scalar}) {
    SelectCallerLogScan(scan);
    for (size_t block : blockSizes) {
      EXPECT_EQ(FindConnectSpeedForward(speed, key, InMemory(log), block), plain)
          << "forward, block " << block << ", scan " << static_cast<int>(scan);
      EXPECT_EQ(FindConnectSpeedBackward(speed, key, InMemory(log), block), plain)
          << "backward, block " << block << ", scan " << static_cast<int>(scan);
    }
  }
  SelectCallerLogScan(CallerLogScan::Best);
  return plain;
}

}  // namespace log_search_test
