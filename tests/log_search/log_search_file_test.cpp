// The searches reading a log file: the same answers as the plain reading whatever the
// block size, and a clean end when the log shrinks or grows while it is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <string>

#include "platform/dos_file.h"
#include "tests/log_search/log_search_helpers.h"
#include "tests/support/test_support.h"

using namespace common;
using namespace generator;

namespace {

using log_search_test::Kernel;
using log_search_test::Plain;

// A log of many short lines, some holding the key, a marker, control sequences, long
// runs to the line cut, and line ends of every kind.
std::string LongLog(std::mt19937_64& rng, size_t size, bool withCtrlZ) {
  static const char* const pieces[] = {"#12",    "#12 2400  -", " 9600  -",    "#1\00312 4800  -",
                                       "\r\n",   "\r",          "\n",          "\r\r\n",
                                       "\024ab", "\x15y",       "\x15q",       "#\x15Y12 14400 -",
                                       "xyz",    "#13 300  -",  "#123 1200  -"};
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

// The log file read as FindConnectSpeed reads it (by two threads at once in a long
// log), with `beforeRead` called before each read with the number of reads so far.
struct FileReader {
  platform::InputStream stream;
  std::function<void(int)> beforeRead;
  std::atomic<int> reads = 0;
  caller_log::ReadAt Read() {
    return [this](uint64_t offset, uint8_t* dst, size_t n) {
      const int before = reads++;
      if (beforeRead) beforeRead(before);
      platform::Result<size_t> got = platform::ReadBlockAt(stream, offset, {dst, n});
      EXPECT_TRUE(got.ok());
      return got.ok() ? got.value() : 0;
    };
  }
  uint64_t Size() {
    platform::Result<uint64_t> size = platform::StreamSize(stream);
    EXPECT_TRUE(size.ok());
    return size.ok() ? size.value() : 0;
  }
  // Opens the log at `path` for the reads.
  bool Open(const std::string& path) {
    platform::Result<platform::InputStream> opened = platform::OpenInputStream(path);
    if (!opened.ok()) return false;
    stream = std::move(opened).value();
    return true;
  }
};

TEST(CallerLogFile, SameAnswersAsThePlainReading) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  std::mt19937_64 rng(20261222);
  for (int n = 0; n < 24; ++n) {
    const std::string log = LongLog(rng, 40000 + rng() % 200000, n % 3 == 0);
    testing_support::WriteFile(path, log);
    const int32_t plain = Plain(1234, "#12", log);
    FileReader file;
    ASSERT_TRUE(file.Open(path));
    for (size_t block : {size_t{7}, size_t{1000}, size_t{4096}, size_t{65536}}) {
      EXPECT_EQ(caller_log::SearchLog(1234, "#12", file.Read(), 0, block), plain)
          << "log " << n << ": forward, block " << block;
      EXPECT_EQ(caller_log::SearchLog(1234, "#12", file.Read(), file.Size(), block), plain)
          << "log " << n << ": backward, block " << block;
    }
    EXPECT_EQ(FindConnectSpeed(1234, "#12", file.stream).value(), plain) << "log " << n;
  }
}

// The log is cut short, or grows, while a search reads it: the search ends with the
// answer of the log as one of its reads saw it. A cut log is read again forward from
// its start when the backward search meets the cut; a grown one is read to its new end
// forward, and as it was when the search began backward.
TEST(CallerLogFile, LogChangingWhileReadEndsCleanly) {
  testing_support::TempDir dir;
  const std::string path = dir / "Callers.Log";
  std::string log = std::string(1000, 'a') + "\r\n#12 2400  -\r\n";
  while (log.size() < 300000) log += std::string(70, 'z') + "\r\n";
  const std::string tail = "#12 9600  -\r\n" + std::string(5000, 'y') + "\r\n";
  const std::string grown = log + tail + "#12 4800  -\r\n";
  log += tail;
  ASSERT_EQ(Plain(1234, "#12", log), 9600);
  constexpr size_t kBlock = 4096;
  const uint64_t cut = 100000;
  ASSERT_EQ(Plain(1234, "#12", log.substr(0, cut)), 2400);
  ASSERT_EQ(Plain(1234, "#12", grown), 4800);
  for (bool backward : {false, true}) {
    for (Kernel kernel : log_search_test::Kernels()) {
      for (bool shrink : {true, false}) {
        testing_support::WriteFile(path, log);
        FileReader file;
        ASSERT_TRUE(file.Open(path));
        // Changed after the first read: forward that read lies below the cut, backward
        // it holds the last block.
        file.beforeRead = [&](int reads) {
          if (reads != 1) return;
          if (shrink) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
          } else {  // appended, as a board appends to its log
            std::ofstream(path, std::ios::binary | std::ios::app) << grown.substr(log.size());
          }
        };
        const uint64_t size = backward ? file.Size() : 0;
        const int32_t speed = caller_log::SearchLog(1234, "#12", file.Read(), size, kBlock, kernel);
        const int32_t expected = shrink ? 2400 : backward ? 9600 : 4800;
        EXPECT_EQ(speed, expected)
            << (backward ? "backward" : "forward") << (shrink ? ", shrunk" : ", grown")
            << ", kernel " << static_cast<int>(kernel);
        EXPECT_GT(file.reads, 2);
      }
    }
  }
}

}  // namespace
