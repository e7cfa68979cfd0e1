// The searches reading a log file through mapped windows: the same answers as the
// plain reading whatever the window size, and the right one when the log shrinks
// under a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "generator/caller_log_search.h"
#include "platform/dos_file.h"
#include "tests/log_search/log_search_helpers.h"
#include "tests/support/test_support.h"

namespace {

using log_search_test::AsBytes;

// A log of many short lines, some holding the key, a marker, control sequences, long
// runs to the line cut, and line ends of every kind.
std::string LongLog(std::mt19937_64& rng, size_t size, bool withCtrlZ) {
  static const char* const pieces[] = {
      "#12",  "#12 2400  -", " 9600  -", "#1\x03" "12 4800  -", "\r\n", "\r", "\n",
      "\r\r\n", "\x14" "ab", "\x15y", "\x15q", "#\x15Y1" "2 14400 -", "xyz", "#13 300  -"};
  std::string log;
  while (log.size() < size) {
    const size_t pick = rng() % 40;
    if (pick < std::size(pieces)) {
      log += pieces[pick];
    } else if (pick < 20) {
      log += std::string(240 + rng() % 20, 'A');
    } else if (pick == 20 && withCtrlZ && rng() % 64 == 0) {
      log += '\x1a';
    } else {
      log += std::string(rng() % 40, 'a' + static_cast<char>(rng() % 3));
    }
  }
  return log;
}


void ExpectEveryWindowedReading(const std::string& path, const std::string& log,
                                const std::string& name) {
  const int32_t plain = FindConnectSpeedPlain(1234, "#12", AsBytes(log));
  host::InputStream stream;
  ASSERT_TRUE(host::OpenInputStream(stream, path).ok());
  for (size_t window : {size_t{0}, size_t{16384}, size_t{16384 + 4096 + 37}, size_t{65536}}) {
    for (size_t block : {size_t{7}, size_t{1000}, size_t{4096}}) {
      CallerLogSource source;
      source.stream = &stream;
      source.windowSize = window;
      int windows = 0;
      source.beforeWindow = [&](uint64_t) { ++windows; };
      EXPECT_EQ(FindConnectSpeedForward(1234, "#12", source, block), plain)
          << name << ": forward, window " << window << ", block " << block;
      if (window != 0 && log.size() > 2 * window) {
        EXPECT_GT(windows, 0);
      }
      windows = 0;
      EXPECT_EQ(FindConnectSpeedBackward(1234, "#12", source, block), plain)
          << name << ": backward, window " << window << ", block " << block;
      if (window != 0 && log.size() > 2 * window) {
        EXPECT_GT(windows, 0);
      }
    }
  }
  EXPECT_EQ(stream.windowMap, nullptr);
  host::CloseInputStream(stream);
}

TEST(CallerLogWindows, SameAnswersAsThePlainReading) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  std::mt19937_64 rng(20261222);
  for (int n = 0; n < 24; ++n) {
    const std::string log = LongLog(rng, 40000 + rng() % 200000, n % 3 == 0);
    testing_support::WriteFile(path, log);
    ExpectEveryWindowedReading(path, log, "log " + std::to_string(n));
  }
}

// The deciding line and a Ctrl-Z moved across the first window boundaries.
TEST(CallerLogWindows, FeaturesAtWindowBoundaries) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  const std::string feature = "#1\x03" "12 2400  -\r\n" + std::string(250, 'B') +
                              "#12 9600  -\r\n" + "#\x15yx12\x14" "ab 14400 -\r";
  for (size_t at = 16384 - 1400; at < 16384 + 700; at += 97) {
    for (const std::string tail : {"", "\x1a#12 300  -\r\n"}) {
      std::string log;
      while (log.size() < at) log += std::string(60, 'x') + "\r\n";
      log.resize(at);
      log += feature + tail + std::string(60000, 'y') + "\r\n#13 1200  -\r\n";
      testing_support::WriteFile(path, log);
      ExpectEveryWindowedReading(path, log, "at " + std::to_string(at));
    }
  }
}

// The log is cut short while a search maps its windows: the search gives the answer
// of the log as it is after the cut, not of bytes it no longer holds.
TEST(CallerLogWindows, LogTruncatedBetweenWindows) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  std::string log = std::string(1000, 'a') + "\r\n#12 2400  -\r\n";
  while (log.size() < 300000) log += std::string(70, 'z') + "\r\n";
  log += "#12 9600  -\r\n";
  constexpr size_t kWindow = 16384;
  for (bool backward : {false, true}) {
    for (CallerLogScan scan : {CallerLogScan::Best, CallerLogScan::Scalar}) {
      SelectCallerLogScan(scan);
      testing_support::WriteFile(path, log);
      ASSERT_EQ(FindConnectSpeedPlain(1234, "#12", AsBytes(log)), 9600);
      host::InputStream stream;
      ASSERT_TRUE(host::OpenInputStream(stream, path).ok());
      CallerLogSource source;
      source.stream = &stream;
      source.windowSize = kWindow;
      uint64_t cut = 0;
      int restarts = 0;  // windows at the start after the cut
      source.beforeWindow = [&](uint64_t offset) {
        if (cut != 0 && offset == 0) ++restarts;
        if (cut == 0 && offset >= 100000) {
          cut = offset + kWindow / 2;
          ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        }
      };
      const int32_t speed = backward ? FindConnectSpeedBackward(1234, "#12", source, 4096)
                                     : FindConnectSpeedForward(1234, "#12", source, 4096);
      ASSERT_NE(cut, 0u);
      EXPECT_EQ(speed, FindConnectSpeedPlain(1234, "#12", AsBytes(log.substr(0, cut))))
          << (backward ? "backward" : "forward") << ", cut at " << cut;
      EXPECT_EQ(speed, 2400);
      // Forward goes on reading from the damaged window; backward starts again forward.
      if (backward) {
        EXPECT_GT(restarts, 0);
      } else {
        EXPECT_TRUE(host::WindowDamaged());
      }
      EXPECT_EQ(stream.windowMap, nullptr);
      host::CloseInputStream(stream);
    }
  }
  SelectCallerLogScan(CallerLogScan::Best);
}

}  // namespace
