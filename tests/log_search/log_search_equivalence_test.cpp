// The fast searches against the plain reading on generated and adversarial logs, with
// small and odd block sizes so that every feature of a log meets a block boundary.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include <random>
#include <string>
#include <vector>

#include "tests/log_search/log_search_helpers.h"

using namespace common;
using namespace generator;

namespace {

using log_search_test::Backward;
using log_search_test::EveryReading;
using log_search_test::Forward;
using log_search_test::Kernel;
using log_search_test::Kernels;
using log_search_test::Plain;

const char* const kKeys[] = {"#", "#1", "#12", "#007", "#123456789", "##", "#1\n2", "#12 "};

// A log made of pieces that matter to the rules: keys whole and interrupted by
// control sequences, markers, every kind of line end, Ctrl-Z (rarely), filler runs
// that bring lines to 254..257 characters, and random bytes.
std::string GeneratedLog(std::mt19937_64& rng, const std::string& key) {
  std::string log;
  size_t lineLength = 0;
  const size_t pieces = rng() % 60;
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const bool withCtrlZ = pick(4) == 0;
  for (size_t i = 0; i < pieces; ++i) {
    std::string piece;
    switch (pick(16)) {
      case 0:
      case 1: piece = key; break;
      case 2: {  // the key with a control sequence inside
        const size_t at = pick(key.size() + 1);
        static const char* const codes[] = {"\0031",  "\0232", "\024ab",     "\x15yZ",
                                            "\x15Y1", "\x15q", "\0031\0032", "\x03"};
        piece = key.substr(0, at) + codes[pick(8)] + key.substr(at);
        break;
      }
      case 3:
      case 4: piece = std::string(SpeedMarkerTable[pick(SpeedMarkerTable.size())].text); break;
      case 5: piece = "\r\n"; break;
      case 6: piece = pick(2) ? "\r" : "\n"; break;
      case 7: piece = pick(2) ? "\r\n\n" : "\r\r\n"; break;
      case 8:
        if (withCtrlZ && pick(4) == 0) piece = "\x1a";
        break;
      case 9: {  // filler to a line length near the cut
        const size_t target = 250 + pick(9);
        if (lineLength < target) piece = std::string(target - lineLength, 'A' + pick(3));
        break;
      }
      case 10: piece = std::string(pick(300), ' '); break;
      case 11: {
        static const char leads[] = {3, 19, 20, 21};
        piece = std::string(1, leads[pick(4)]);
        if (pick(2)) piece += static_cast<char>("yYq1#"[pick(5)]);
        break;
      }
      default:
        for (size_t n = pick(12); n > 0; --n) {
          static const char alphabet[] = "#0123456789 -KBAYy\r\n\x03\x13\x14\x15";
          piece += alphabet[pick(sizeof alphabet - 1)];
        }
        if (pick(8) == 0) piece += static_cast<char>(rng());
    }
    log += piece;
    const size_t cr = log.rfind('\r');
    lineLength = cr == std::string::npos ? log.size() : log.size() - cr - 1;
  }
  return log;
}

TEST(CallerLogEquivalence, GeneratedLogs) {
  std::mt19937_64 rng(20240601);
  const size_t blocks[] = {1, 2, 3, 5, 7, 16, 63, 64, 65, 127, 255, 256, 257, 511, 1000, 4096};
  const std::vector<Kernel> kernels = Kernels();
  int matched = 0;
  for (int n = 0; n < 6000; ++n) {
    const std::string key = kKeys[rng() % std::size(kKeys)];
    const std::string log = GeneratedLog(rng, key);
    const int32_t speed = (rng() % 16 == 0) ? 0 : 1234;
    const int32_t plain = Plain(speed, key, log);
    if (plain != speed) ++matched;
    const Kernel kernel = kernels[n % kernels.size()];
    for (int k = 0; k < 2; ++k) {
      const size_t block = blocks[rng() % std::size(blocks)];
      ASSERT_EQ(Forward(speed, key, log, block, kernel), plain)
          << "forward, case " << n << ", block " << block;
      ASSERT_EQ(Backward(speed, key, log, block, kernel), plain)
          << "backward, case " << n << ", block " << block;
    }
  }
  // The generator must produce deciding lines often, or the comparison proves little.
  EXPECT_GT(matched, 1000);
}

// One small log slid across block boundaries: every byte of it, the control bytes,
// the split keys, the CR at its last byte and its Ctrl-Z each land on a boundary.
TEST(CallerLogEquivalence, FeaturesAtEveryBlockBoundary) {
  const std::string feature = "#1\00312 2400  -\r\n" + std::string(255, 'A') + "\r\n" +
                              std::string(244, 'B') + "#12 9600  -\r\n" + std::string(245, 'C') +
                              "#12 4800  -\r\n" + "#\x15yx12\024ab 14400 -\r";
  const std::string tails[] = {"", "\n", "\x1a#12 300  -\r\n", "#12 1200  -\x1a", "#12 KB    -"};
  for (const std::string& tail : tails) {
    for (size_t shift = 0; shift < 300; shift += 1) {
      const std::string log = std::string(shift, 'x') + "\r\n" + feature + tail;
      const int32_t plain = Plain(777, "#12", log);
      const Kernel kernel = Kernels()[shift % Kernels().size()];
      for (size_t block : {size_t{61}, size_t{256}, size_t{997}}) {
        ASSERT_EQ(Forward(777, "#12", log, block, kernel), plain)
            << "shift " << shift << ", block " << block;
        ASSERT_EQ(Backward(777, "#12", log, block, kernel), plain)
            << "shift " << shift << ", block " << block;
      }
    }
  }
}

// Logs built to defeat shortcuts: the deciding line followed by a Ctrl-Z-free but
// key-free tail, a Ctrl-Z before the last matching line, long lines of candidates.
TEST(CallerLogEquivalence, AdversarialLogs) {
  const std::string longLeads(5000, '\x03');
  // clang-format off
  const std::string cases[] = {
      "#12 2400  -\r\n" + std::string(100000, 'z'),
      "#12 2400  -\r\n\x1a" + std::string(3000, 'z') + "\r\n#12 9600  -\r\n",
      "#12 2400  -\r\n#12 4800  -" + std::string(3000, 'z') + "\x1a\r\n#12 9600  -\r\n",
      longLeads + "#12 2400  -\r\n" + longLeads,
      std::string(2000, '#') + "12 2400  -\r\n" + std::string(2000, '#') + "\r\n##12 9600  -",
      "\x03" + std::string("#12 2400  -\r\n") + std::string(3000, '\x14') + "\r\n\x15#12 9600  -",
      std::string(10000, '\r') + "#12 2400  -" + std::string(10000, '\n'),
      std::string(10000, '\n') + "#12 2400  -" + std::string(10000, '\r'),
      "#12 2400  -\r\n" + std::string(254, 'q') + "\x1a",
      "#12 2400  -\r\n#12 9600  -" + std::string(244, 'q') + "\x1a",
  };
  // clang-format on
  for (size_t i = 0; i < std::size(cases); ++i)
    EveryReading(1234, "#12", cases[i], {1, 7, 256, 4096, caller_log::kBlockSize});
}

// Long logs read in parts by two threads at once: the deciding line near the end, a Ctrl-Z in
// a part below it, a matching line in either thread's parts.
std::vector<std::string> LongLogs() {
  const std::string z(150000, 'z');
  return {
      z + "\r\n#12 2400  -\r\n" + z + "\r\n#12 9600  -\r\n",
      z + "\x1a" + z + "\r\n#12 9600  -\r\n",
      "#12 2400  -\r\n" + z + z + "\x1a\r\n#12 9600  -\r\n",
      "#12 2400  -\r\n" + z + "\x1a" + z + "#12 14400 -\r\n" + z,
      z + "\r\n#12 2400  -\r\n" + z + z,
      z + z + "#12 4800  -" + std::string(2000, 'y') + "\x1a\r\n#12 9600  -\r\n",
  };
}
constexpr size_t kPartsBlocks[] = {4096, 4096 * 3, 65536};

TEST(CallerLogEquivalence, LongLogsInParts) {
  for (const std::string& log : LongLogs())
    EveryReading(1234, "#12", log, {kPartsBlocks[0], kPartsBlocks[1], kPartsBlocks[2]});
}

// Where no second thread can be started (here a user at its limit of processes), the
// parts are read one after the other, to the same answers.
TEST(CallerLogEquivalence, LongLogsInPartsWithoutASecondThread) {
  if (geteuid() != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "CI runs this test as root";
    GTEST_SKIP() << "needs root, to run a child as another user at its process limit";
  }
  const std::vector<std::string> logs = LongLogs();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    pthread_t probe;  // the real cause holds: no thread can be started
    if (pthread_create(
            &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
      _exit(11);
    for (const std::string& log : logs)
      for (size_t block : kPartsBlocks)
        if (Forward(1234, "#12", log, block) != Plain(1234, "#12", log) ||
            Backward(1234, "#12", log, block) != Plain(1234, "#12", log))
          _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no dropped user, 11: a thread started, 12: answers differ";
}

// Found by fuzzing: with the raw key "xxxxxx", 1-byte blocks and leads just below a
// key start, the backward search looked for a CR over an empty range that came
// inverted, and read below its buffer.
TEST(CallerLogEquivalence, InvertedLookBackRange) {
  std::string log;
  const std::string hex =
      "6078787878780000007878787878787878780e0000000000000078787878787878787878c6c6c6c6c6c6c6c6c6c6"
      "c6c6"
      "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6"
      "c6c6"
      "c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c6c678787878787078787878"
      "7878"
      "78787878917878dddddddddddddddddddddddddddddd787878787878787878780b78787878787978787878787878"
      "7878"
      "787802fb787878787878787878787878787878030303030303030303030303030303030303030303030303030303"
      "0303"
      "03030303030303030303030303030303030303030303030303030303030303030303030303030303030303030303"
      "0303"
      "03030303030303030303030303030303030303030303030303030303030303030303030303030303030303037878"
      "7878"
      "78787878787803030303030303030303030303030303030303030303030303030504030303030303030303030303"
      "0303"
      "03030303030303030303030303030303030303787878787878787878780378";
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    log.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EveryReading(2400, "xxxxxx", log, {1, 2, 7, 64, 4096});
}

// Key prefixes broken off by control sequences, whole keys and markers, with filler of
// every length so that the leads and the key starts before them meet the 64-byte
// chunks of the vector pass and the block boundaries from both sides. The keys cover
// short keys, long ones, keys holding the bytes 4 and 5 (which the vector pass takes
// for leads), a lone #.
TEST(CallerLogEquivalence, KeyPrefixesBeforeLeads) {
  const std::string longKey65 = "#" + std::string(64, '7');
  const std::string longKey66 = "#" + std::string(65, '7');
  const std::string keys[] = {"#12", "#4321", "#", "##", "#1\0042", "#\x05", longKey65, longKey66};
  static const char* const codes[] = {"\0031",      "\0232",      "\024ab", "\x15yZ",
                                      "\x15q",      "\0031\0032", "\x03",   "\x03\x03",
                                      "\x14\00312", "\x04",       "\x05"};
  std::mt19937_64 rng(19930107);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const size_t blocks[] = {1, 5, 64, 100, 200, 255, 256, 1000, 4096};
  const std::vector<Kernel> kernels = Kernels();
  int matched = 0;
  for (int n = 0; n < 4000; ++n) {
    const std::string& key = keys[n % std::size(keys)];
    std::string log;
    const size_t pieces = 1 + pick(40);
    for (size_t i = 0; i < pieces; ++i) {
      switch (pick(9)) {
        case 0:
        case 1: {  // a prefix of the key, a control sequence, then maybe the rest
          const size_t at = 1 + pick(key.size());
          log += key.substr(0, at);
          log += codes[pick(std::size(codes))];
          if (pick(3)) log += key.substr(std::min(at, key.size()));
          break;
        }
        case 2: log += key; break;
        case 3: log += SpeedMarkerTable[pick(SpeedMarkerTable.size())].text; break;
        case 4: log += std::string(pick(130), "x#7 "[pick(4)]); break;
        case 5: log += pick(2) ? "\r\n" : (pick(2) ? "\r" : "\n"); break;
        case 6:
          if (pick(10) == 0) log += '\x1a';
          break;
        case 7: log += codes[pick(std::size(codes))]; break;
        default: log += std::string(pick(300), 'A');
      }
    }
    const int32_t plain = Plain(1234, key, log);
    if (plain != 1234) ++matched;
    const Kernel kernel = kernels[n % kernels.size()];
    for (int k = 0; k < 2; ++k) {
      const size_t block = blocks[pick(std::size(blocks))];
      ASSERT_EQ(Forward(1234, key, log, block, kernel), plain)
          << "forward, case " << n << ", block " << block;
      ASSERT_EQ(Backward(1234, key, log, block, kernel), plain)
          << "backward, case " << n << ", block " << block;
    }
  }
  EXPECT_GT(matched, 800);
}

// A key broken off by a lead at every distance from a 64-byte chunk start, with the
// key start in the chunk below the lead's or in the lead's own.
TEST(CallerLogEquivalence, LeadsAtChunkEdges) {
  for (size_t shift = 0; shift < 140; ++shift) {
    for (size_t cut = 1; cut < 5; ++cut) {
      const std::string key = "#4321";
      const std::string line = key.substr(0, cut) + "\0039" + key.substr(cut) + " 9600  -";
      const std::string tails[] = {"\r\n", "\0031\r\n", "\r\n#4321 2400  -\0034\r\n"};
      for (const std::string& tail : tails) {
        const std::string log = std::string(shift, 'x') + "\r\n" + std::string(shift % 61, 'y') +
                                line + tail + std::string(shift % 7, 'z');
        EveryReading(1200, key, log, {64, 300, 4096});
        EveryReading(1200, key, log + "\x1a", {64, 4096});
      }
    }
  }
}

}  // namespace

namespace {

// The chunks with their flags that a kernel reports over b[from, to), called again
// from where it stopped until it reaches `to`.
std::vector<std::pair<size_t, uint64_t>> Reported(caller_log::FindFlags find, const uint8_t* b,
                                                  size_t from, size_t to,
                                                  const caller_log::Pattern& pattern) {
  std::vector<std::pair<size_t, uint64_t>> all;
  caller_log::Flagged out[caller_log::kBatch + 1];
  for (size_t at = from; at < to;) {
    const size_t was = at, n = find(b, at, to, pattern, out);
    EXPECT_GT(at, was);
    EXPECT_LE(n, caller_log::kBatch + 1);
    for (size_t i = 0; i < n; ++i) all.emplace_back(out[i].at, out[i].flags);
  }
  return all;
}

// Every kernel flags exactly the bytes the plain byte loop flags, whatever the range
// (up to some hundred chunks with flags, reported a batch at a time): bytes drawn
// from the key's own, the leads, Ctrl-Z, CR, high bytes and others.
TEST(CallerLogKernels, FlagTheSameBytesAsTheByteLoop) {
  std::mt19937_64 rng(19930312);
  const std::string keys[] = {"#", "#1", "#12", "#4321", "#\x80", "\x7f\x7f"};
  const uint8_t alphabet[] = {'#', '1', '2', '3', '4', 0x7F, 0x80, 0xFF, 3, 4,
                              5,   19,  20,  21,  22,  26,   13,   10,   0, 'x'};
  const caller_log::FindFlags scalar = caller_log::KernelFor(Kernel::Scalar);
  for (int n = 0; n < 3000; ++n) {
    const std::string& key = keys[n % std::size(keys)];
    const caller_log::Pattern pattern = caller_log::PatternFor(key);
    std::vector<uint8_t> bytes(8192);
    for (uint8_t& b : bytes) b = alphabet[rng() % std::size(alphabet)];
    const size_t from = rng() % 300, to = from + rng() % (n % 10 == 0 ? 7500 : 600);
    const auto want = Reported(scalar, bytes.data(), from, to, pattern);
    for (Kernel kernel : Kernels())
      ASSERT_EQ(Reported(caller_log::KernelFor(kernel), bytes.data(), from, to, pattern), want)
          << "case " << n << ", kernel " << static_cast<int>(kernel);
  }
}

#if defined(__arm__) && !defined(__aarch64__)
// Whether the processor has NEON, as the kernel tells the program: bit 12 of the
// hardware capabilities (AT_HWCAP, 16) in /proc/self/auxv.
bool ProcessorHasNeon() {
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  uint32_t entry[2];
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry))
    if (entry[0] == 16) return (entry[1] & (1u << 12)) != 0;
  ADD_FAILURE() << "no AT_HWCAP in /proc/self/auxv";
  return false;
}
#endif

// The search takes the best vector kernel the processor runs: AVX-512 where it has
// it, else AVX2, else SSE2, on x86-64; NEON on every 64-bit ARM processor and on the 32-bit ones
// that have it; the byte loop on a 32-bit ARM processor without NEON (run so by
// LogSearchWithoutNeon) and on any other machine.
TEST(CallerLogKernels, BestIsTheVectorKernelTheProcessorRuns) {
#if defined(__x86_64__)
  const Kernel want = __builtin_cpu_supports("avx512bw") ? Kernel::Avx512
                      : __builtin_cpu_supports("avx2")   ? Kernel::Avx2
                                                         : Kernel::Sse2;
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
  const Kernel want = Kernel::Neon;
#elif defined(__arm__) && !defined(__ARMEB__)
  const Kernel want = ProcessorHasNeon() ? Kernel::Neon : Kernel::Scalar;
#else
  const Kernel want = Kernel::Scalar;
#endif
  ASSERT_TRUE(caller_log::KernelRuns(want)) << static_cast<int>(want);
  EXPECT_EQ(caller_log::KernelFor(Kernel::Best), caller_log::KernelFor(want));
  EXPECT_EQ(caller_log::KernelRuns(Kernel::Neon), want == Kernel::Neon);
}

// The byte loop flags every place a stripped line could hold the key from: each
// occurrence of the key in a stripped text starts at a flagged byte of the raw text.
TEST(CallerLogKernels, FlagEveryKeyStart) {
  std::mt19937_64 rng(20261224);
  const std::string keys[] = {"#", "#1", "#12", "#4321"};
  const char* const codes[] = {"\0031", "\0232", "\024ab", "\x15y1", "\x15q", ""};
  const caller_log::FindFlags scalar = caller_log::KernelFor(Kernel::Scalar);
  for (int n = 0; n < 2000; ++n) {
    const std::string& key = keys[n % std::size(keys)];
    // The key with a control sequence at each place, among filler.
    std::string text = std::string(rng() % 5, 'x');
    const size_t start = text.size();
    const size_t at = 1 + rng() % key.size();
    text += key.substr(0, at) + codes[rng() % std::size(codes)] + key.substr(at) + "  ";
    ASSERT_EQ(StripControlCodes(text).find(key), start) << text;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 200, 0);
    const auto chunks = Reported(scalar, bytes.data(), 0, text.size(), caller_log::PatternFor(key));
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].first, 0u);
    EXPECT_TRUE(chunks[0].second >> start & 1) << "case " << n;
  }
}

}  // namespace
