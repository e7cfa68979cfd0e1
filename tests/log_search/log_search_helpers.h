// Shared by the caller-log tests: runs every reading of a log held in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "generator/caller_log_internal.h"

namespace log_search_test {

using generator::caller_log::Kernel;

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads from a log held in memory.
inline generator::caller_log::ReadAt InMemory(std::string_view text) {
  return [text](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
    if (offset >= text.size()) return 0;
    const size_t got = std::min<uint64_t>(n, text.size() - offset);
    std::memcpy(dst, text.data() + offset, got);
    return got;
  };
}

inline int32_t Plain(int32_t speed, std::string_view key, std::string_view log) {
  return generator::caller_log::FindConnectSpeedPlain(speed, key, AsBytes(log));
}
// The search reading forward (a log of unknown size), and from the end.
inline int32_t Forward(int32_t speed, std::string_view key, std::string_view log, size_t block,
                       Kernel kernel = Kernel::Best) {
  return generator::caller_log::SearchLog(speed, key, InMemory(log), 0, block, kernel);
}
inline int32_t Backward(int32_t speed, std::string_view key, std::string_view log, size_t block,
                        Kernel kernel = Kernel::Best) {
  return generator::caller_log::SearchLog(speed, key, InMemory(log), log.size(), block, kernel);
}

// Every kernel this processor runs.
inline std::vector<Kernel> Kernels() {
  std::vector<Kernel> kernels;
  for (Kernel k :
       {Kernel::Best, Kernel::Avx512, Kernel::Avx2, Kernel::Sse2, Kernel::Neon, Kernel::Scalar})
    if (generator::caller_log::KernelRuns(k)) kernels.push_back(k);
  return kernels;
}

// The plain reading's answer, after checking that both searches give the same with
// every kernel and each of the block sizes.
inline int32_t EveryReading(int32_t speed, std::string_view key, std::string_view log,
                            std::initializer_list<size_t> blockSizes) {
  const int32_t plain = Plain(speed, key, log);
  for (Kernel kernel : Kernels()) {
    for (size_t block : blockSizes) {
      EXPECT_EQ(Forward(speed, key, log, block, kernel), plain)
          << "forward, block " << block << ", kernel " << static_cast<int>(kernel);
      EXPECT_EQ(Backward(speed, key, log, block, kernel), plain)
          << "backward, block " << block << ", kernel " << static_cast<int>(kernel);
    }
  }
  return plain;
}

}  // namespace log_search_test
