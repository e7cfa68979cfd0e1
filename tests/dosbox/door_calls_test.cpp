// Door steps that meet in one node directory, in real headless emulators: two nodes
// whose door steps name the same directory (a set-up mistake), calling at once or a
// second apart; what a call that died (its emulator killed) left behind; what else
// stands at the protocol's names when a call starts; and the identity that tells two
// emulators started together apart. A caller gets only its own answer and drop files,
// or PETREL.COM's line that another call is under way there, with errorlevel 249.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/bridge/bridge_support.h"
#include "tests/dosbox/door_step.h"
#include "tests/dosbox/dosbox_support.h"
#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using namespace door_step;
using bridge_test::BridgeProcess;
using testing_support::ReadFile;
using testing_support::Text;
using testing_support::WriteFile;

const std::string kOtherCall =
    "PETREL: another call is under way in D:\\QBBS\\\r\n"
    "Two nodes share that directory: give each node one of its own (parameter 8).\r\n";

// The board as drive D: of every emulator, each with a drive C: of its own for its batch
// file and results; a bridge serving D:\QBBS.
struct SharedBoard {
  faults::PetrelBoard board;
  testing_support::TempDir scratch;
  BridgeProcess bridge;
  SharedBoard() {
    board.status.dataDir1 = "D:\\TAG\\DATA\\";
    board.status.dataDir2 = "D:\\TAG\\NONE\\";
    board.messageBasePath = "D:\\HUDSON\\";
    board.Write();
  }
  std::string QbbsDir() const { return board.dir / "qbbs"; }
  void StartBridge(const std::string& petrel, std::map<std::string, std::string> env = {}) {
    env["PETREL_DRIVES"] = "D=" + board.dir.path();
    bridge.Start({"--petrel", petrel, "D:\\QBBS"}, env, scratch / "bridge.log");
    ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << bridge.Log();
  }
  // The door step for caller `record` on D:, then the copy of EXITINFO.BBS that the
  // door would read (C:\EXIT.BBS).
  std::vector<std::string> Batch(int record) const {
    std::vector<std::string> lines =
        DoorStep("C:\\PETREL -x 45 " + std::to_string(record) + " - - - 2400 d:\\qbbs d:\\tag",
                 {"mount d \"" + board.dir.path() + "\"", "d:"});
    lines.push_back("copy D:\\QBBS\\EXITINFO.BBS C:\\EXIT.BBS");
    return lines;
  }
};

// A node: its own emulator and drive C:.
struct Node {
  testing_support::TempDir scratch;
  DosBox dosbox{scratch.path(), scratch / "c"};
  Node() { testing_support::MakeDirs(scratch / "c"); }
  std::string C() const { return scratch / "c"; }
};

struct SharedCase {
  const char* name;
  int staggerMs;    // the second node's start after the first's
  bool slowPetrel;  // a stand-in for petrel taking two seconds, else the real petrel
};

class DosBoxSharedDirectory : public testing::TestWithParam<SharedCase> {};

// Two nodes, callers 2 and 3, name D:\QBBS. Each gets errorlevel 0 with its own
// caller's screen and drop files, or 249 with the line and nothing of the other
// caller; one of them is served; nothing of either call is left behind.
TEST_P(DosBoxSharedDirectory, NoCallerGetsTheOthersAnswer) {
  const SharedCase& c = GetParam();
  SharedBoard shared;
  if (c.slowPetrel)
    shared.StartBridge(FAKE_PETREL_BIN, {{"FAKE_PETREL_SLEEP_MS", "2000"}});
  else
    shared.StartBridge(PETREL_BIN);
  Node nodes[2];
  const int records[2] = {2, 3};
  const std::string names[2] = {shared.board.user.userName, "Other User 3"};
  // What marks a caller's screen: the real petrel shows the caller's name, the stand-in
  // each argument in hexadecimal (the record number "2" is "[32]").
  auto mark = [&](int i) {
    return c.slowPetrel ? "\r\n[3" + std::to_string(records[i]) + "]\r\n"
                        : "    User Name     = " + names[i] + "\r\n";
  };
  nodes[0].dosbox.Start(shared.Batch(records[0]));
  std::this_thread::sleep_for(std::chrono::milliseconds(c.staggerMs));
  nodes[1].dosbox.Start(shared.Batch(records[1]));
  nodes[0].dosbox.Wait();
  nodes[1].dosbox.Wait();
  int served = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("node " + std::to_string(i + 1));
    std::string level = DoorStepErrorlevel(nodes[i].C());
    std::string screen = Text(ReadFile(nodes[i].C() + "/OUT.TXT"));
    std::string exitInfo = Text(ReadFile(nodes[i].C() + "/EXIT.BBS"));
    EXPECT_EQ(screen.find(mark(1 - i)), std::string::npos) << screen;
    if (level == (c.slowPetrel ? "7" : "0")) {
      ++served;
      EXPECT_NE(screen.find(mark(i)), std::string::npos) << screen;
      if (!c.slowPetrel) {
        EXPECT_NE(exitInfo.find(names[i]), std::string::npos);
        EXPECT_EQ(exitInfo.find(names[1 - i]), std::string::npos);
      }
    } else {
      EXPECT_EQ(level, "249") << screen;
      EXPECT_EQ(screen.substr(screen.size() - std::min(screen.size(), kOtherCall.size())),
                kOtherCall);
    }
  }
  EXPECT_GE(served, 1) << shared.bridge.Log();
  EXPECT_EQ(bridge_test::ProtocolFilesIn(shared.QbbsDir()), std::vector<std::string>{});
  EXPECT_EQ(shared.bridge.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DosBoxSharedDirectory,
    testing::Values(SharedCase{"StartedTogether", 0, false},
                    SharedCase{"ASecondApart", 1000, false},
                    // The second call replaces the first's request while petrel runs for
                    // it: the first's answer, written or not, never reaches the second.
                    SharedCase{"ASecondApartWhilePetrelRuns", 1000, true}),
    [](const testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });

// An emulator killed while its call was under way (a power cut, here while its screen
// was up) left its request, its answer and a PETREL.RQT: the next call on the node is
// served as ever, and clears them.
TEST(DosBoxDeadCall, WhatADeadCallLeftNeverBlocksTheNext) {
  SharedBoard shared;
  shared.StartBridge(PETREL_BIN);
  Node dead, next;
  dead.dosbox.Start(shared.Batch(2));
  auto until = Clock::now() + std::chrono::seconds(60);
  while (!testing_support::PathExists(shared.QbbsDir() + "/PETREL.ANS") && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  dead.dosbox.Kill();
  WriteFile(shared.QbbsDir() + "/PETREL.RQT", "PETREL 1\r\n0000");
  EXPECT_EQ(bridge_test::ProtocolFilesIn(shared.QbbsDir()).size(), 3u);
  next.dosbox.Run(shared.Batch(3));
  EXPECT_EQ(DoorStepErrorlevel(next.C()), "0");
  std::string screen = Text(ReadFile(next.C() + "/OUT.TXT"));
  EXPECT_NE(screen.find("    User Name     = Other User 3\r\n"), std::string::npos) << screen;
  EXPECT_NE(Text(ReadFile(next.C() + "/EXIT.BBS")).find("Other User 3"), std::string::npos);
  EXPECT_EQ(bridge_test::ProtocolFilesIn(shared.QbbsDir()), std::vector<std::string>{});
  EXPECT_EQ(shared.bridge.Stop(), 0);
}

// What stands at a protocol's name when the call starts, made on the host: a FIFO or a
// directory where PETREL.COM writes its request, or where the answer is to come, ends
// the call at once with errorlevel 253 and a line that says what is wrong (never a
// wait for an answer that cannot come), and it is left there. A FIFO at the request's
// or the answer's name is an odd file of an earlier call: removed, and the call made.
// A directory where the bridge writes its answer leaves the call without one: 250,
// whose line names the bridge's log, which says why.
TEST(DosBoxOddEntries, AFifoOrADirectoryAtTheProtocolsNamesIsSaid) {
  struct Case {
    const char* dir;
    std::vector<std::pair<const char*, char>> make;  // name, 'p' FIFO or 'd' directory
    int errorlevel;
    const char* screen;  // all of it, or for a call made, a part
    std::vector<std::string> left;
  } cases[] = {
      {"N1",
       {{"PETREL.RQT", 'p'}},
       253,
       "PETREL: cannot write the request for petrel-bridge into C:\\N1\\\r\n"
       "PETREL.RQT there is a device or FIFO, not a file: remove it.\r\n",
       {"PETREL.RQT"}},
      {"N2",
       {{"PETREL.RQT", 'd'}},
       253,
       "PETREL: cannot write the request for petrel-bridge into C:\\N2\\\r\n"
       "PETREL.RQT cannot be made there (a directory of that name, or read-only).\r\n",
       {"PETREL.RQT"}},
      {"N3",
       {{"PETREL.ANS", 'd'}},
       253,
       "PETREL: no call can be made in C:\\N3\\\r\n"
       "PETREL.ANS there is a directory, which petrel-bridge cannot answer through.\r\n",
       {"PETREL.ANS"}},
      {"N4",
       {{"PETREL.REQ", 'd'}},
       253,
       "PETREL: cannot write the request for petrel-bridge into C:\\N4\\\r\n"
       "PETREL.REQ there is no file PETREL.COM can replace (a directory?).\r\n",
       {"PETREL.REQ"}},
      {"N5", {{"PETREL.REQ", 'p'}, {"PETREL.ANS", 'p'}}, 7, "\r\n[33]\r\n", {}},
      // The bridge cannot write its answer: no answer comes, and the line says where
      // to read why.
      {"N6",
       {{"PETREL.ATM", 'd'}},
       250,
       "serving C:\\N6\\?\r\nIts log says why not: journalctl -u 'petrel-bridge@*', or its "
       "standard error.\r\n",
       {"PETREL.ATM"}},
  };
  BoardInDosBox b;
  std::vector<std::string> nodes, batch = {"@echo off", "SET PETRELWAIT=2"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string dir = b.C() + "/" + c.dir, n = std::to_string(i);
    testing_support::MakeDirs(dir);
    for (auto& [name, kind] : c.make) {
      std::string path = dir + "/" + name;
      ASSERT_EQ(kind == 'p' ? mkfifo(path.c_str(), 0644) : mkdir(path.c_str(), 0755), 0) << path;
    }
    nodes.push_back(std::string("C:\\") + c.dir);
    batch.push_back("C:\\PETREL -x 45 3 - - - 2400 C:\\" + std::string(c.dir) +
                    " C:\\TAG > C:\\OUT" + n + ".TXT");
    for (const std::string& l : dosbox_test::CaptureErrorlevel("EL" + n + ".TXT"))
      batch.push_back(l);
  }
  b.StartBridge(nodes, FAKE_PETREL_BIN);
  b.dosbox.Run(batch);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.dir);
    std::string n = std::to_string(i), screen = Text(ReadFile(b.C() + "/OUT" + n + ".TXT"));
    EXPECT_EQ(dosbox_test::Errorlevel(b.C() + "/EL" + n + ".TXT"), std::to_string(c.errorlevel));
    if (c.errorlevel == 253)
      EXPECT_EQ(screen, c.screen);
    else
      EXPECT_NE(screen.find(c.screen), std::string::npos) << screen;
    EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/" + c.dir), c.left);
    for (auto& [name, kind] : c.make) {
      if (c.left.empty()) continue;
      EXPECT_EQ(fs::symlink_status(b.C() + "/" + c.dir + "/" + name).type(),
                kind == 'p' ? fs::file_type::fifo : fs::file_type::directory);
    }
  }
  EXPECT_NE(b.bridge.Log().find("C:\\N6\\ call "), std::string::npos) << b.bridge.Log();
  EXPECT_NE(b.bridge.Log().find("the answer could not be written"), std::string::npos)
      << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// Two emulators started together (in the same BIOS tick, which used to be the whole
// identity), on boards alike, for two callers: their requests' identities differ, 16
// hexadecimal digits each.
TEST(DosBoxIdentity, TwoEmulatorsStartedTogetherTellTheirCallsApart) {
  BoardInDosBox boards[2];
  std::string identities[2];
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      for (int i = 0; i < 2; ++i) {
        std::string request = Text(ReadFile(boards[i].C() + "/qbbs/PETREL.REQ"));
        size_t end = request.find("\r\n", 10);
        if (identities[i].empty() && end != std::string::npos)
          identities[i] = request.substr(10, end - 10);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 2; ++i)
    boards[i].dosbox.Start(
        DoorStep("PETREL -x 45 " + std::to_string(i + 2) + " - - - 2400 c:\\qbbs c:\\tag",
                 {"SET PETRELWAIT=1"}));
  for (BoardInDosBox& b : boards) b.dosbox.Wait();
  done = true;
  watcher.join();
  for (const std::string& id : identities) {
    EXPECT_EQ(id.size(), 16u) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
  }
  EXPECT_NE(identities[0], identities[1]);
}

}  // namespace
