// Sixteen nodes at once: sixteen petrel runs for sixteen callers of one TAG board,
// each with its own configuration directory and all with the same message base
// path. Every run ends 0, each configuration directory holds exactly its caller's
// drop files, and every file in the shared directory is the whole file of one of the
// runs (each output replaces the old file whole), never a mix of two and never short.
// While they write, a reader process reads the shared EXITINFO.BBS in a loop, as a
// door on another node would: every read is a whole 644-byte file of one caller, and
// once the file exists it never goes missing. PETREL_NODE_ROUNDS sets the number of rounds for
// a longer soak (default 3).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::Tree;
using testing_support::ByteVec;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int kNodes = 16;

generator_fixtures::UserFixture Caller(int k) {
  generator_fixtures::UserFixture u;
  u.userName = "Caller Number " + std::to_string(k);
  u.alias = "Alias " + std::to_string(k);
  u.userNumber = static_cast<uint16_t>(k + 1);
  return u;
}

// Starts petrel for node k; its output goes to files in `logs`.
pid_t StartNode(const std::string& root, const std::string& logs, int k) {
  std::vector<std::string> args = {PETREL_BIN,
                                   "-x",
                                   "45",
                                   std::to_string(k),
                                   "-",
                                   "-",
                                   "-",
                                   "2400",
                                   "C:\\NODE" + std::to_string(k),
                                   "C:\\TAG"};
  std::vector<std::string> env = {"PETREL_DRIVES=C=" + root, "PATH=/usr/bin:/bin"};
  std::string out = logs + "/out" + std::to_string(k), err = logs + "/err" + std::to_string(k);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || chdir(root.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

TEST(PetrelNodes, SixteenAtOnceShareTheMessageBaseWithoutTornFiles) {
  testing_support::TempDir board, logs;
  generator_fixtures::StatusFixture status;
  status.dataDir1 = "C:\\TAG\\DATA\\";
  WriteFile(board / "tag/status.dat", generator_fixtures::StatusBytes(status));
  ByteVec users, scan(128, 0xFF);  // record 0 of MZSCAN.DAT is nobody's
  std::string log;
  for (int k = 0; k < kNodes; ++k) {
    ByteVec u = generator_fixtures::UserBytes(Caller(k));
    users.insert(users.end(), u.begin(), u.end());
    // Caller k's MZSCAN.DAT record (its user number k + 1) switches area k + 1 on.
    ByteVec record(128, 0);
    record[k / 8] = static_cast<uint8_t>(1u << (k % 8));
    scan.insert(scan.end(), record.begin(), record.end());
    log += "Mon 01/02/93 #" + std::to_string(k) + " Caller Number " + std::to_string(k) +
           "  9600  - 10:00\r\n";
  }
  WriteFile(board / "tag/data/user.lst", users);
  WriteFile(board / "tag/data/mzscan.dat", scan);
  WriteFile(board / "tag/data/callers.log", log);
  for (int k = 0; k < kNodes; ++k)
    WriteFile(board / ("node" + std::to_string(k) + "/quickcfg.dat"),
              generator_fixtures::BoardConfigBytes("C:\\HUDSON\\"));
  testing_support::MakeDirs(board / "hudson");
  Tree inputs = testing_support::SnapshotTree(board.path());

  // The reader: each EXITINFO.BBS it reads must be one caller's whole file. The login
  // date and time (bytes 420 to 434) come from the clock and are not compared.
  std::vector<ByteVec> callerFiles;
  for (int k = 0; k < kNodes; ++k) {
    generator_fixtures::ExpectedExitInfo want;
    want.speed = 9600;
    want.timeLimit = 45;
    want.name = Caller(k).userName;
    want.userNumber445 = static_cast<uint16_t>(k);
    callerFiles.push_back(generator_fixtures::ExitInfoBytes(want));
  }
  // The reader is a process of its own, started before anything else, so that this
  // process has one thread when it starts the nodes (a fork beside a running thread is
  // what qemu-user, which runs the ARM builds' tests, can hang in). What it finds is
  // counted in memory shared with it.
  struct ReaderCounts {
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0}, wholeReads{0}, badReads{0}, missingAfterSeen{0};
    std::atomic<long> firstBadSize{-1};
  };
  static_assert(std::atomic<long>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
  void* shared = mmap(nullptr, sizeof(ReaderCounts), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  ReaderCounts& counts = *new (shared) ReaderCounts;
  const std::string sharedPath = board / "hudson/EXITINFO.BBS";
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // It ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) _exit(0);
    bool seen = false;
    std::vector<uint8_t> buffer(4096);
    while (!counts.stop.load()) {
      int fd = open(sharedPath.c_str(), O_RDONLY);
      if (fd < 0) {
        if (seen) ++counts.missingAfterSeen;
        continue;
      }
      seen = true;
      size_t got = 0;
      for (;;) {
        ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      close(fd);
      ++counts.reads;
      bool whole = false;
      if (got == 644) {
        for (const ByteVec& want : callerFiles) {
          whole = std::equal(want.begin(), want.begin() + 420, buffer.begin()) &&
                  std::equal(want.begin() + 435, want.end(), buffer.begin() + 435);
          if (whole) break;
        }
      }
      if (whole) {
        ++counts.wholeReads;
      } else if (counts.badReads++ == 0) {
        counts.firstBadSize.store(static_cast<long>(got));
      }
    }
    _exit(0);
  }
  // Stopped and reaped however the test body ends (an ASSERT returns early).
  struct StopReader {
    ReaderCounts& counts;
    pid_t reader;
    void* shared;
    bool reaped = false;
    void Stop() {
      if (reaped) return;
      counts.stop.store(true);
      int status = 0;
      waitpid(reader, &status, 0);
      reaped = true;
    }
    ~StopReader() {
      Stop();
      munmap(shared, sizeof(ReaderCounts));
    }
  } stopReader{counts, reader, shared};

  const char* roundsText = std::getenv("PETREL_NODE_ROUNDS");
  int rounds = roundsText != nullptr && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 3;
  const std::vector<std::string> names = {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"};
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pid_t> pids;
    for (int k = 0; k < kNodes; ++k) pids.push_back(StartNode(board.path(), logs.path(), k));
    for (int k = 0; k < kNodes; ++k) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[k], &status, 0), pids[k]);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0)
          << "node " << k << ": "
          << testing_support::ReadFile(logs / ("err" + std::to_string(k))).size()
          << " bytes on stderr";
    }
    // Each node's directory: its QUICKCFG.DAT and exactly its caller's drop files.
    std::vector<Tree> nodeFiles;
    for (int k = 0; k < kNodes; ++k) {
      std::string dir = board / ("node" + std::to_string(k));
      Tree files = testing_support::SnapshotTree(dir);
      EXPECT_EQ(files.size(), 4u) << "node " << k;
      generator_fixtures::ExpectedExitInfo want;
      want.speed = 9600;
      want.timeLimit = 45;
      want.name = Caller(k).userName;
      want.userNumber445 = static_cast<uint16_t>(k);
      faults::ExpectExitInfo(files["EXITINFO.BBS"], want);
      EXPECT_EQ(files["ALIAS.BBS"], faults::ExpectedAlias(Caller(k).alias)) << "node " << k;
      EXPECT_EQ(files["COMBINED.BBS"], faults::ExpectedCombined({k + 1})) << "node " << k;
      nodeFiles.push_back(std::move(files));
    }
    // The shared directory: each file is the whole file of one node.
    Tree shared = testing_support::SnapshotTree(board / "hudson");
    ASSERT_EQ(shared.size(), 3u);
    for (const auto& name : names) {
      int from = -1;
      for (int k = 0; k < kNodes && from < 0; ++k)
        if (shared[name] == nodeFiles[k][name]) from = k;
      EXPECT_GE(from, 0) << name << " (" << shared[name].size() << " bytes) is no node's file";
    }
    for (auto& [name, bytes] : inputs)
      EXPECT_EQ(ReadFile(board / name), bytes) << name << " changed";
  }
  stopReader.Stop();
  std::cout << "reader: " << counts.reads.load() << " reads of the shared EXITINFO.BBS, "
            << counts.wholeReads.load() << " whole\n";
  EXPECT_GT(counts.reads.load(), 0);
  EXPECT_EQ(counts.badReads.load(), 0)
      << "the first torn read: " << counts.firstBadSize.load() << " bytes";
  EXPECT_EQ(counts.missingAfterSeen.load(), 0) << "the file went missing while nodes replaced it";
  EXPECT_EQ(faults::LeftoverTemporaries(board.path()), std::vector<std::string>{});
}

}  // namespace
