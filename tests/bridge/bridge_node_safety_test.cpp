// petrel-bridge against what anything that can write into a node directory may put
// there (a program in the emulator, a sysop's mistake): FIFOs and links at the
// protocol's names, links that lead a request into another node or off every drive,
// two bridges on one node, a bridge killed mid-call, a flood of bad requests, and a
// node directory of 100,000 files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "tests/bridge/bridge_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::Board;
using bridge_test::BridgeProcess;
using bridge_test::CpuSeconds;
using bridge_test::ProcessGone;
using bridge_test::PutRequest;
using bridge_test::RequestText;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::Text;
using Clock = std::chrono::steady_clock;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Request(const std::string& id, const std::string& node = "C:\\NODE1",
                    const std::string& cwd = "C:\\") {
  return RequestText(id, cwd, " a 1 2 - - - 0 " + node + " C:\\TAG");
}

// Serves a request in the node and removes what the DOS side removes after it.
void ExpectServed(Board& b, const std::string& node, const std::string& id) {
  PutRequest(b.dir / node, Request(id, "C:\\" + node));
  EXPECT_EQ(b.Answer(node).substr(0, 25), "PETREL 1\r\n" + id + "\r\n007\r\n") << b.bridge.Log();
  fs::remove(b.dir / (node + "/PETREL.ANS"));
  fs::remove(b.dir / (node + "/PETREL.REQ"));
}

// 100,000 empty files F000000.DAT... in `dir`, none of them one of the protocol's.
void FillWithEmptyFiles(const std::string& dir) {
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%06d.DAT", i);
    std::FILE* f = std::fopen((dir + name).c_str(), "w");
    ASSERT_NE(f, nullptr) << dir << name;
    std::fclose(f);
  }
}

// A request put in `dir` as PutRequest does, but under names spelt in lower case (not
// as DOS writes them).
void PutLowerCaseRequest(const std::string& dir, const std::string& text) {
  testing_support::WriteFile(dir + "/petrel.rqt", text);
  fs::rename(dir + "/petrel.rqt", dir + "/petrel.req");
}

// An idle bridge's CPU over 5 s (under 0.1 s), then a call of each node answered within
// 0.3 s; `what` names the case in the printed figures, `idPrefix` the calls' identities.
void ExpectCheapWhenIdleAndQuickToAnswer(Board& b, const std::string& what,
                                         const std::string& property, const std::string& idPrefix) {
  usleep(500 * 1000);
  double before = CpuSeconds(b.bridge.pid());
  ASSERT_GE(before, 0) << "no /proc/PID/schedstat";
  usleep(5000 * 1000);
  double idle = CpuSeconds(b.bridge.pid()) - before;
  std::printf("idle bridge over 100,000 files%s: %.3f s of CPU in 5 s\n", what.c_str(), idle);
  ::testing::Test::RecordProperty(property, static_cast<int>(idle * 1000));
  EXPECT_LT(idle, 0.1);
  for (const char* node : {"NODE1", "NODE2"}) {
    auto start = Clock::now();
    ExpectServed(b, node, idPrefix + node[4]);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s answered in %.3f s\n", node, seconds);
    EXPECT_LT(seconds, 0.3) << node;
  }
}

// At PETREL.REQ: a FIFO (opening it for reading would wait for a writer), a link to
// one, a directory. Each is said once and never opened; the node is served again once
// it is gone, and the other node all along.
TEST(BridgeNodeSafety, WhatIsNoRegularFileAtTheRequestsNameNeverHoldsTheBridgeUp) {
  Board b;
  b.Start();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"a symbolic link",
       [&](const std::string& p) {
         ASSERT_EQ(mkfifo((b.dir / "TAG/FIFO").c_str(), 0644), 0);
         fs::create_symlink(b.dir / "TAG/FIFO", p);
       }},
      {"a directory", [](const std::string& p) { fs::create_directory(p); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string at = b.dir / "NODE1/PETREL.REQ";
    c.make(at);
    std::string line = std::string("C:\\NODE1\\: PETREL.REQ is ") + c.what +
                       ", not a regular file: not read (served again once it is gone)";
    EXPECT_TRUE(b.bridge.WaitForLog(line, 3000)) << b.bridge.Log();
    ExpectServed(b, "NODE2", "0000200" + std::to_string(++n));
    usleep(1200 * 1000);  // the bridge looks at NODE1 again in the meantime
    EXPECT_EQ(Count(b.bridge.Log(), line), 1) << b.bridge.Log();
    fs::remove(at);
    fs::remove(b.dir / "TAG/FIFO");
    ExpectServed(b, "NODE1", "0000300" + std::to_string(n));
  }
  // FIFOs at the answer's names are removed or replaced, never opened.
  ASSERT_EQ(mkfifo((b.dir / "NODE1/PETREL.ATM").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((b.dir / "NODE1/PETREL.ANS").c_str(), 0644), 0);
  PutRequest(b.dir / "NODE1", Request("00004000"));
  auto until = Clock::now() + std::chrono::seconds(10);
  while (fs::is_fifo(b.dir / "NODE1/PETREL.ANS") && Clock::now() < until) usleep(10 * 1000);
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n00004000\r\n007\r\n") << b.bridge.Log();
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ATM"));
  EXPECT_NE(b.bridge.Log().find("C:\\NODE1\\: PETREL.ATM is a FIFO, not a regular file: never "
                                "opened\n"),
            std::string::npos)
      << b.bridge.Log();
  EXPECT_NE(b.bridge.Log().find("C:\\NODE1\\: PETREL.ANS is a FIFO, not a regular file: "
                                "never opened\n"),
            std::string::npos)
      << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// Hard links at the answer's names to files elsewhere (the service may run as root):
// the answer goes into a new file, and the files linked to keep their bytes.
TEST(BridgeNodeSafety, TheAnswerIsWrittenIntoANewFileNeverThroughALink) {
  Board b;
  b.Start();
  testing_support::WriteFile(b.dir / "TAG/SECRET", std::string("secret"));
  testing_support::WriteFile(b.dir / "TAG/OTHER", std::string("other"));
  fs::create_hard_link(b.dir / "TAG/SECRET", b.dir / "NODE1/PETREL.ATM");
  fs::create_hard_link(b.dir / "TAG/OTHER", b.dir / "NODE1/PETREL.ANS");
  PutRequest(b.dir / "NODE1", Request("00005000"));
  // The old PETREL.ANS (a link to OTHER) stands until the new one replaces it.
  auto until = Clock::now() + std::chrono::seconds(10);
  while (Text(ReadFile(b.dir / "NODE1/PETREL.ANS")) == "other" && Clock::now() < until)
    usleep(10 * 1000);
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n00005000\r\n007\r\n") << b.bridge.Log();
  EXPECT_EQ(Text(ReadFile(b.dir / "TAG/SECRET")), "secret");
  EXPECT_EQ(Text(ReadFile(b.dir / "TAG/OTHER")), "other");
  EXPECT_EQ(fs::hard_link_count(b.dir / "NODE1/PETREL.ANS"), 1u);
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ATM"));
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// Each outcome is named as it is: an answer that cannot be put in place (a directory
// stands at PETREL.ANS) is said to be so, with the reason, for a run and for a refusal.
TEST(BridgeNodeSafety, AnAnswerThatCannotBeWrittenIsLoggedWithTheReason) {
  Board b;
  b.Start();
  testing_support::MakeDirs(b.dir / "NODE1/PETREL.ANS/x");
  PutRequest(b.dir / "NODE1", Request("0000C001"));
  EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\ call 0000C001 user 2: exit 7 in ", 5000))
      << b.bridge.Log();
  EXPECT_TRUE(
      b.bridge.WaitForLog("; the answer could not be written: PETREL.ANS: Is a directory\n", 1000))
      << b.bridge.Log();
  fs::remove(b.dir / "NODE1/PETREL.REQ");
  PutRequest(b.dir / "NODE1", Request("0000C002", "C:\\NODE2"));
  EXPECT_TRUE(b.bridge.WaitForLog(
      "C:\\NODE1\\ call 0000C002: refused: the configuration directory C:\\NODE2\\ is not "
      "C:\\NODE1\\, where the request lies; the answer could not be written: PETREL.ANS: Is a "
      "directory\n",
      5000))
      << b.bridge.Log();
  EXPECT_EQ(b.bridge.Log().find("withdrawn"), std::string::npos) << b.bridge.Log();
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ATM"));
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A node directory whose disk is full: the answer's write fails at its temporary, which
// the log line names with the system's reason; nothing is left at PETREL.ATM.
TEST(BridgeNodeSafety, AFullDiskAtTheAnswerIsLoggedWithTheTemporarysName) {
  Board b;
  testing_support::SmallDisk disk(b.dir / "NODE1", 8192);
  PETREL_REQUIRE_REAL_CAUSE(disk.ok(), disk.error());
  // The disk's root is every user's to write, which a bridge run as root refuses.
  fs::permissions(b.dir / "NODE1", fs::perms(0755));
  // Two pages: one for the request, one taken by a filler, none for the answer.
  testing_support::WriteFile(b.dir / "NODE1/FILLER", std::string(4096, 'f'));
  b.Start();
  PutRequest(b.dir / "NODE1", Request("0000D001"));
  EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\ call 0000D001 user 2: exit 7 in ", 5000))
      << b.bridge.Log();
  EXPECT_TRUE(b.bridge.WaitForLog(
      "; the answer could not be written: PETREL.ATM: No space left on device\n", 1000))
      << b.bridge.Log();
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ATM"));
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ANS"));
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A request runs only where it lies: its configuration directory, resolved as petrel
// resolves it from where petrel will really be, must be the node directory on disk,
// and its current directory must lie on a drive once links are followed.
TEST(BridgeNodeSafety, ARequestRunsOnlyInTheDirectoryItWasFoundIn) {
  Board b;
  TempDir outside;
  testing_support::MakeDirs(b.dir / "NODE2/MSGBASE");
  fs::create_directory_symlink(b.dir / "NODE2/MSGBASE", b.dir / "NODE1/L");
  fs::create_directory_symlink(b.dir / "NODE2", b.dir / "NODE1/N");
  fs::create_directory_symlink(outside.path(), b.dir / "SUB/OUT");
  b.Start();
  struct Case {
    const char* current;
    const char* parameter8;
    bool runs;
    const char* refusal;
  } cases[] = {
      // ".." from the link climbs to NODE2, where petrel would run.
      {"C:\\NODE1\\L", "..", false,
       "the configuration directory C:\\NODE2\\MSGBASE\\..\\ is not C:\\NODE1\\, where the "
       "request lies"},
      {"C:\\", "C:\\NODE1\\N", false,
       "the configuration directory C:\\NODE1\\N\\ is not C:\\NODE1\\, where the request lies"},
      {"C:\\SUB\\OUT", "C:\\NODE1", false,
       "the current directory C:\\SUB\\OUT is no directory of the drives in PETREL_DRIVES"},
      // A full configuration directory from the link is NODE1 itself.
      {"C:\\NODE1\\L", "C:\\NODE1", true, nullptr},
      {"C:\\", "C:\\NODE1\\L\\..", true, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string id = "0000600" + std::to_string(++n);
    fs::remove(b.dir / "RAN");
    PutRequest(
        b.dir / "NODE1",
        RequestText(id, c.current, std::string(" a 1 2 - - - 0 ") + c.parameter8 + " C:\\TAG"));
    std::string answer = b.Answer();
    if (c.runs) {
      EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n" + id + "\r\n007\r\n") << c.current;
    } else {
      EXPECT_EQ(answer, "PETREL 1\r\n" + id +
                            "\r\n251\r\npetrel-bridge: request refused: " + c.refusal + "\r\n");
      EXPECT_FALSE(PathExists(b.dir / "RAN")) << c.current << " " << c.parameter8;
    }
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
  }
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.dir / "NODE2"), std::vector<std::string>{});
  EXPECT_EQ(bridge_test::ProtocolFilesIn(outside.path()), std::vector<std::string>{});
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A node directory that is a link out of every drive is not served, at the start or
// when it is made one later; the bridge writes nothing there.
TEST(BridgeNodeSafety, ANodeDirectoryThatLeadsOffEveryDriveIsNotServed) {
  Board b;
  TempDir outside, later;
  b.env["FAKE_PETREL_COUNT"] = b.dir / "COUNT";
  fs::create_directory_symlink(outside.path(), b.dir / "OUT");
  b.Start({"C:\\NODE1", "C:\\NODE2", "C:\\OUT"});
  EXPECT_TRUE(b.bridge.WaitForLog("C:\\OUT\\: " + b.dir.path() + "/OUT leads to " + outside.path() +
                                      ", on no drive of PETREL_DRIVES; not served",
                                  1000))
      << b.bridge.Log();
  PutRequest(outside.path(), Request("00007001", "C:\\OUT"));
  // NODE2 is made a link off the drives while the bridge serves it.
  fs::rename(b.dir / "NODE2", b.dir / "NODE2.OLD");
  fs::create_directory_symlink(later.path(), b.dir / "NODE2");
  PutRequest(later.path(), Request("00007002", "C:\\NODE2"));
  EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE2\\: " + b.dir.path() + "/NODE2 leads to " +
                                      later.path() + ", on no drive of PETREL_DRIVES; not served",
                                  3000))
      << b.bridge.Log();
  ExpectServed(b, "NODE1", "00007003");
  usleep(500 * 1000);
  EXPECT_FALSE(PathExists(outside / "PETREL.ANS"));
  EXPECT_FALSE(PathExists(later / "PETREL.ANS"));
  EXPECT_EQ(Text(ReadFile(b.dir / "COUNT")), "run\n");  // NODE1's call only
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// Two bridges on one node, or one directory named twice (in two spellings, or by a
// link): each call runs once. The second bridge says so and takes the node over when
// the first ends. A name off the drives, beside them, is not served.
TEST(BridgeNodeSafety, EachCallRunsOnce) {
  Board b;
  b.env["FAKE_PETREL_COUNT"] = b.dir / "COUNT";
  fs::create_directory_symlink(b.dir / "NODE1", b.dir / "ALIAS");
  b.Start({"C:\\NODE1", "c:/node1/", "Q:\\NODE", "C:\\ALIAS", "C:\\NODE2"});
  std::string log = b.bridge.Log();
  EXPECT_NE(log.find("petrel-bridge: C:\\NODE1\\: named twice, served once\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("petrel-bridge: Q:\\NODE\\: not a full DOS path on a drive of PETREL_DRIVES; "
                     "not served\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("petrel-bridge: C:\\ALIAS\\: the same directory as C:\\NODE1\\, served once "
                     "as that\n"),
            std::string::npos)
      << log;
  BridgeProcess second;
  second.Start({"--petrel", FAKE_PETREL_BIN, "C:\\NODE1"}, b.env, b.dir / "second.log");
  ASSERT_TRUE(second.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << second.Log();
  EXPECT_NE(second.Log().find("petrel-bridge: C:\\NODE1\\: another petrel-bridge of this user "
                              "already serves " +
                              b.dir.path() + "/NODE1; left to it\n"),
            std::string::npos)
      << second.Log();
  ExpectServed(b, "NODE1", "00008001");
  usleep(300 * 1000);
  EXPECT_EQ(Text(ReadFile(b.dir / "COUNT")), "run\n");
  // The first ends: the second serves NODE1 within its next look.
  EXPECT_EQ(b.bridge.Stop(), 0);
  EXPECT_TRUE(second.WaitForLog("serving C:\\NODE1\\", 3000)) << second.Log();
  PutRequest(b.dir / "NODE1", Request("00008002"));
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n00008002\r\n007\r\n") << second.Log();
  EXPECT_EQ(Text(ReadFile(b.dir / "COUNT")), "run\nrun\n");
  EXPECT_EQ(second.Stop(), 0);
}

// A bridge killed with SIGKILL takes its running petrel with it: nothing carries on
// alone to write files for a call that the board counts as failed.
TEST(BridgeNodeSafety, ABridgeKilledTakesItsPetrelWithIt) {
  Board b;
  b.env["FAKE_PETREL_SLEEP_MS"] = "1500";
  b.env["FAKE_PETREL_DONE"] = b.dir / "DONE";
  b.Start();
  PutRequest(b.dir / "NODE1", Request("00009001"));
  ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000)) << b.bridge.Log();
  std::vector<pid_t> children = bridge_test::ChildrenOf(b.bridge.pid());
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(b.bridge.Stop(SIGKILL), 128 + SIGKILL);
  auto until = Clock::now() + std::chrono::seconds(1);
  while (!ProcessGone(children[0]) && Clock::now() < until) usleep(10 * 1000);
  EXPECT_TRUE(ProcessGone(children[0]));
  usleep(2000 * 1000);  // past the end of petrel's run, had it gone on
  EXPECT_FALSE(PathExists(b.dir / "DONE"));
  EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ANS"));
}

// The lines held back of a cause, as the log counts them: each "N more "CAUSE" lines
// held back" counts N.
int HeldBack(const std::string& log, const std::string& cause) {
  std::string mark = " more \"" + cause + "\" lines held back";
  int held = 0;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    size_t begin = at;
    while (begin > 0 && log[begin - 1] >= '0' && log[begin - 1] <= '9') --begin;
    if (begin < at) held += std::stoi(log.substr(begin, at - begin));
  }
  return held;
}

// Refusals of one node take at most one log line a second; the rest are counted, and
// every refusal is in a line or a count.
TEST(BridgeNodeSafety, RefusalsOfAFloodedNodeAreLoggedAtMostOnceASecond) {
  Board b;
  b.Start();
  const int kRequests = 40;
  auto start = Clock::now();
  for (int i = 0; i < kRequests; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", 0xA000 + i);
    PutRequest(b.dir / "NODE1", Request(id, "C:\\NODE2"));
    EXPECT_EQ(b.Answer().substr(0, 25), std::string("PETREL 1\r\n") + id + "\r\n251\r\n");
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  usleep(1200 * 1000);  // the count of the last second comes out
  std::string log = b.bridge.Log();
  int lines = Count(log, ": refused: ");
  EXPECT_LE(lines, static_cast<int>(seconds) + 2) << log;
  EXPECT_EQ(lines + HeldBack(log, "refused"), kRequests) << log;
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A request rewritten again and again once it is answered (a DOS program gone wrong):
// each file is a request already answered, and its line comes at most once a second,
// with the count of the others.
TEST(BridgeNodeSafety, ARequestRewrittenAgainAndAgainTakesALineASecond) {
  Board b;
  b.Start();
  std::string request = Request("0000F001");
  PutRequest(b.dir / "NODE1", request);
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000F001\r\n007\r\n");
  auto start = Clock::now();
  int writes = 0;
  while (Clock::now() - start < std::chrono::seconds(3)) {
    testing_support::WriteFile(b.dir / "NODE1/PETREL.RQT", request);
    fs::rename(b.dir / "NODE1/PETREL.RQT", b.dir / "NODE1/PETREL.REQ");
    ++writes;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  usleep(1200 * 1000);
  std::string log = b.bridge.Log();
  int lines = Count(log, "C:\\NODE1\\ call 0000F001: already answered");
  int held = HeldBack(log, "already answered");
  std::printf("%d rewrites in %.1f s: %d lines, %d held back\n", writes, seconds, lines, held);
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, static_cast<int>(seconds) + 2) << log.substr(0, 4000);
  EXPECT_GT(held, 0) << log.substr(0, 4000);
  EXPECT_LE(Count(log, "\n"), static_cast<int>(seconds) * 3 + 10) << log.substr(0, 4000);
  EXPECT_EQ(Text(ReadFile(b.dir / "RAN")), "");  // run once: the mark is only made
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A petrel that fails on every call with a line on its standard error (its process
// number in it), called as fast as the DOS side can: the line comes into the log at
// most once a second for the node, the first at once, the others counted.
TEST(BridgeNodeSafety, PetrelsOwnErrorLinesTakeALineASecond) {
  Board b;
  b.env["FAKE_PETREL_FAIL"] = "petrel: cannot read USERS.BBS";
  b.Start();
  int requests = 0;
  auto start = Clock::now();
  for (int i = 0; Clock::now() - start < std::chrono::milliseconds(2500); ++i, ++requests) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", 0xB000 + i);
    PutRequest(b.dir / "NODE1", Request(id));
    EXPECT_EQ(b.Answer().substr(0, 25), std::string("PETREL 1\r\n") + id + "\r\n005\r\n");
    if (i == 0) {
      EXPECT_TRUE(
          b.bridge.WaitForLog("C:\\NODE1\\ call 0000B000: petrel: cannot read USERS.BBS "
                              "(process ",
                              0))
          << "the first at once: " << b.bridge.Log();
    }
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  usleep(1200 * 1000);  // the count of the last second comes out
  std::string log = b.bridge.Log();
  // The log's lines of petrel's, each the bridge's with the call (a count may follow on
  // the line); and every line that holds petrel's words.
  int lines = 0, all = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("cannot read USERS.BBS") == std::string::npos) continue;
    ++all;
    if (line.rfind("petrel-bridge: C:\\NODE1\\ call 0000B", 0) == 0 &&
        line.find(": petrel: cannot read USERS.BBS (process ") != std::string::npos)
      ++lines;
  }
  int held = HeldBack(log, "stderr: petrel: cannot read USERS.BBS (process #)");
  std::printf("%d failing calls in %.1f s: %d lines, %d held back\n", requests, seconds, lines,
              held);
  EXPECT_LE(all, static_cast<int>(seconds) + 2) << log.substr(0, 4000);
  EXPECT_GE(lines, 2);  // one a second, not one in all
  EXPECT_LE(lines, static_cast<int>(seconds) + 2) << log;
  EXPECT_EQ(lines + held, requests) << log;
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// The board made ready for a bridge run as `user`: the programs copied where that user
// reaches them, the node directories its own.
void ForUser(Board& b, uid_t user) {
  fs::permissions(b.dir.path(), fs::perms(0755));
  testing_support::MakeDirs(b.dir / "bin");
  for (const char* bin : {PETREL_BRIDGE_BIN, FAKE_PETREL_BIN, INOTIFY_HOG_BIN}) {
    fs::path to = b.dir / "bin" / fs::path(bin).filename();
    fs::copy_file(bin, to);
    fs::permissions(to, fs::perms(0755));
  }
  for (const char* node : {"NODE1", "NODE2"})
    ASSERT_EQ(chown((b.dir / node).c_str(), user, user), 0);
  b.env.erase("FAKE_PETREL_MARK");  // the drive's root is not the bridge's user's to write
}

// inotify_hog run as `user` with `args`, once it holds what it takes.
void StartHog(testing_support::BackgroundChild& hog, Board& b, uid_t user,
              const std::vector<std::string>& args) {
  testing_support::BackgroundChild::Options hogOptions;
  hogOptions.args = args;
  hogOptions.logPath = b.dir / "hog.log";
  hogOptions.uid = user;
  hogOptions.gid = user;
  hog.Start(b.dir / "bin/inotify_hog", hogOptions);
  ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "hog.log", 5000));
  auto until = Clock::now() + std::chrono::seconds(20);
  while (Text(ReadFile(b.dir / "hog.log")).find("held") == std::string::npos &&
         Clock::now() < until)
    usleep(10 * 1000);
  ASSERT_NE(Text(ReadFile(b.dir / "hog.log")).find("held"), std::string::npos);
  EXPECT_EQ(Text(ReadFile(b.dir / "hog.log")).find("not reached"), std::string::npos);
}

void StartBridgeAs(Board& b, uid_t user) {
  b.bridge.RunAs(user, user);
  b.bridge.Start({"--petrel", b.dir / "bin/fake_petrel", "C:\\NODE1", "C:\\NODE2"}, b.env,
                 b.dir / "bridge.log", b.dir / "bin/petrel-bridge");
  ASSERT_TRUE(b.bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << b.bridge.Log();
}

const char kInstancesLimit[] =
    "the system's limit of inotify instances for this user is reached "
    "(fs.inotify.max_user_instances = ";

// Where the system cannot tell of new files (here the bridge's user has no inotify
// instance left, all taken by another program of that user), the bridge looks by name
// every 50 ms: it says so, answers at once, and stays cheap over 100,000 files. The
// bridge runs as a user of its own (uid 64999), so the test must run as root.
TEST(BridgeNodeSafety, WithoutAWatchTheBridgeLooksByNameAndStaysCheap) {
  PETREL_REQUIRE_REAL_CAUSE(geteuid() == 0, "needs root to run the bridge as a user of its own");
  const uid_t user = 64999;
  Board b;
  ASSERT_NO_FATAL_FAILURE(ForUser(b, user));
  ASSERT_NO_FATAL_FAILURE(FillWithEmptyFiles(b.dir / "NODE1"));
  testing_support::BackgroundChild hog;
  ASSERT_NO_FATAL_FAILURE(StartHog(hog, b, user, {}));
  ASSERT_NO_FATAL_FAILURE(StartBridgeAs(b, user));
  EXPECT_NE(b.bridge.Log().find("petrel-bridge: serving C:\\NODE1\\ (" + b.dir.path() +
                                "/NODE1); looked at every 50 ms (" + kInstancesLimit),
            std::string::npos)
      << b.bridge.Log();
  ExpectCheapWhenIdleAndQuickToAnswer(b, ", looking by name", "idle_cpu_polling_ms", "0000D00");
  // Spelt in lower case, the request is found by the rarer look (every 10 s).
  PutLowerCaseRequest(b.dir / "NODE1", Request("0000D003"));
  EXPECT_TRUE(bridge_test::WaitForFile(b.dir / "NODE1/PETREL.ANS", 12000)) << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
  hog.Stop(SIGKILL);
}

// inotify's limits reached, of instances and of watches (each taken by another program
// of the bridge's user, uid 64998): the log and --check name the limit, not the
// system's error ("No space left on device" for the watches), and once the program
// has ended the node is told of new files again and answers at once.
TEST(BridgeNodeSafety, AnInotifyLimitIsNamedAndTheNodeIsWatchedAgainOnceAWatchCanBeHad) {
  PETREL_REQUIRE_REAL_CAUSE(geteuid() == 0, "needs root to run the bridge as a user of its own");
  const uid_t user = 64998;
  struct Case {
    const char* what;
    bool watches;
    std::string limit;
  } cases[] = {
      // The watches first: the system frees an ended program's inotify a little later,
      // and a program left no instance at all by the first case could not take watches.
      {"watches", true,
       "the system's limit of inotify watches for this user is reached "
       "(fs.inotify.max_user_watches = "},
      {"instances", false, kInstancesLimit},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    ASSERT_NO_FATAL_FAILURE(ForUser(b, user));
    testing_support::MakeDirs(b.dir / "HOG");
    ASSERT_EQ(chown((b.dir / "HOG").c_str(), user, user), 0);
    testing_support::BackgroundChild hog;
    std::vector<std::string> args;
    if (c.watches) args = {"watches", b.dir / "HOG"};
    ASSERT_NO_FATAL_FAILURE(StartHog(hog, b, user, args));
    // --check, as the service's user.
    testing_support::BackgroundChild check;
    testing_support::BackgroundChild::Options o;
    o.args = {"--check", "--petrel", b.dir / "bin/fake_petrel", "C:\\NODE1"};
    o.env = b.env;
    o.logPath = b.dir / "check.log";
    o.uid = o.gid = user;
    check.Start(b.dir / "bin/petrel-bridge", o);
    EXPECT_EQ(check.WaitForExit(10000), 1);
    std::string checked = Text(ReadFile(b.dir / "check.log"));
    EXPECT_NE(checked.find("C:\\NODE1\\ (" + b.dir.path() +
                           "/NODE1): note: the bridge is not told of new files there (" + c.limit),
              std::string::npos)
        << checked;
    EXPECT_NE(checked.find("); it looks by name every 50 ms, until a watch can be had\n"),
              std::string::npos)
        << checked;
    ASSERT_NO_FATAL_FAILURE(StartBridgeAs(b, user));
    EXPECT_NE(b.bridge.Log().find("petrel-bridge: serving C:\\NODE1\\ (" + b.dir.path() +
                                  "/NODE1); looked at every 50 ms (" + c.limit),
              std::string::npos)
        << b.bridge.Log();
    EXPECT_EQ(b.bridge.Log().find("No space left on device"), std::string::npos) << b.bridge.Log();
    hog.Stop(SIGKILL);
    EXPECT_TRUE(b.bridge.WaitForLog(
        "petrel-bridge: C:\\NODE1\\: told of new files again (a watch could be had)\n", 15000))
        << b.bridge.Log();
    auto start = Clock::now();
    ExpectServed(b, "NODE1", "0000D10" + std::to_string(++n));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 0.3);
    EXPECT_EQ(b.bridge.Stop(), 0);
  }
}

// An idle bridge over a node directory of 100,000 files looks at the protocol's names
// only: under 0.1 s of CPU in 5 s, and the calls of both nodes are answered at once.
TEST(BridgeNodeSafety, AnIdleBridgeCostsLittleWhateverANodeDirectoryHolds) {
  Board b;
  ASSERT_NO_FATAL_FAILURE(FillWithEmptyFiles(b.dir / "NODE1"));
  b.Start();
  ExpectCheapWhenIdleAndQuickToAnswer(b, "", "idle_cpu_ms", "0000B00");
  // A request spelt in lower case (not as DOS writes it) is still found.
  PutLowerCaseRequest(b.dir / "NODE1", Request("0000B003"));
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000B003\r\n007\r\n") << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

}  // namespace
