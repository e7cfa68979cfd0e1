// petrel's parameter 8 after the bridge's check: a host process that swaps a link in
// node 1 between "." and "../NODE2" as fast as it can never gets node 1's call written
// into node 2 (the real bridge, the real petrel, a real board), and petrel told which
// directory was checked writes nowhere else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Text;

// The drop files in `dir`, whatever their case.
std::vector<std::string> DropFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (auto& [name, bytes] : faults::FilesNamed(dir, {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}))
    found.push_back(name);
  return found;
}

// "DEVICE:INODE" of a directory, as the bridge hands it to petrel.
std::string IdentityOf(const std::string& dir) {
  struct stat st {};
  EXPECT_EQ(stat(dir.c_str(), &st), 0) << dir;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A process of its own that swaps the link at `link` between "." and "../node2"
// (each swap a rename, as a program would make it) until it is killed.
pid_t StartSwapping(const std::string& link) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string next = link + ".new";
    for (bool dot = true;; dot = !dot) {
      unlink(next.c_str());
      if (symlink(dot ? "." : "../node2", next.c_str()) != 0 || rename(next.c_str(), link.c_str()))
        _exit(1);
    }
  }
  return pid;
}

// Node 1 is C:\QBBS, node 2 C:\NODE2, each with QUICKCFG.DAT; the door step names
// parameter 8 through the link C:\QBBS\L, which a host process swaps between the two
// all along. Each call is refused by the bridge (the link led to node 2 at its check),
// refused by petrel (it led there when petrel opened it: error 5), or run in node 1;
// never a drop file in node 2.
TEST(BridgeRedirect, ALinkSwappedAfterTheChecksNeverLeadsACallIntoAnotherNode) {
  faults::PetrelBoard board;
  board.Write();
  testing_support::WriteFile(board.dir / "node2/quickcfg.dat",
                             ReadFile(board.dir / "qbbs/quickcfg.dat"));
  ASSERT_EQ(symlink(".", (board.dir / "qbbs/L").c_str()), 0);
  bridge_test::BridgeProcess bridge;
  bridge.Start({"--petrel", PETREL_BIN, "C:\\QBBS", "C:\\NODE2"},
               {{"PETREL_DRIVES", "C=" + board.dir.path()}}, board.dir / "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << bridge.Log();
  pid_t swapper = StartSwapping(board.dir / "qbbs/L");
  ASSERT_GT(swapper, 0);
  const int kTries = 300;
  int ran = 0, refusedByBridge = 0, refusedByPetrel = 0, other = 0, intoNode2 = 0;
  for (int i = 0; i < kTries; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", 0x8000 + i);
    bridge_test::PutRequest(
        board.dir / "qbbs",
        bridge_test::RequestText(id, "C:\\", " -x 45 2 - - - 2400 C:\\QBBS\\L C:\\TAG"));
    ASSERT_TRUE(bridge_test::WaitForFile(board.dir / "qbbs/PETREL.ANS", 10000)) << bridge.Log();
    std::string answer = Text(ReadFile(board.dir / "qbbs/PETREL.ANS"));
    ASSERT_EQ(answer.substr(0, 20), std::string("PETREL 1\r\n") + id + "\r\n") << answer;
    std::string code = answer.substr(20, 3);
    if (code == "000")
      ++ran;
    else if (code == "251")
      ++refusedByBridge;
    else if (code == "005")
      ++refusedByPetrel;
    else
      ++other;
    fs::remove(board.dir / "qbbs/PETREL.ANS");
    fs::remove(board.dir / "qbbs/PETREL.REQ");
    std::vector<std::string> leaked = DropFilesIn(board.dir / "node2");
    if (!leaked.empty()) {
      ++intoNode2;
      for (const std::string& name : leaked) fs::remove(board.dir / ("node2/" + name));
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  std::printf(
      "%d calls: %d run in node 1, %d refused by the bridge, %d refused by petrel, %d "
      "other; %d wrote into node 2\n",
      kTries, ran, refusedByBridge, refusedByPetrel, other, intoNode2);
  EXPECT_EQ(intoNode2, 0) << bridge.Log().substr(0, 20000);
  EXPECT_EQ(other, 0) << bridge.Log().substr(0, 20000);
  EXPECT_GT(ran, 0);  // the race was run, not refused every time
  EXPECT_EQ(bridge.Stop(), 0);
}

// petrel told which directory the bridge checked: it runs when parameter 8 leads there,
// and otherwise stops before it reads or writes anything, with error 5 (another
// directory) or 3 (a malformed identity) and a line that says why.
TEST(BridgeRedirect, PetrelWritesOnlyIntoTheDirectoryItWasToldWasChecked) {
  struct Case {
    const char* what;
    std::string checked;  // "" : the configuration directory's own identity
    int exitCode;
    const char* line;
  } cases[] = {
      {"the directory checked", "", 0, nullptr},
      {"another directory", "node2", 5, "it is not the directory petrel-bridge checked ("},
      {"no identity", "junk", 3, "PETREL_CHECKED_DIRECTORY is junk, not DEVICE:INODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faults::PetrelBoard board;
    board.Write();
    testing_support::MakeDirs(board.dir / "node2");
    faults::ChildOptions o = board.Options();
    o.env["PETREL_PAUSE"] = "0";
    o.env["PETREL_CHECKED_DIRECTORY"] = c.checked.empty()     ? IdentityOf(board.dir / "qbbs")
                                        : c.checked == "junk" ? "junk"
                                                              : IdentityOf(board.dir / "node2");
    faults::Tree before = testing_support::SnapshotTree(board.dir.path());
    faults::ChildResult r = faults::RunChild(PETREL_BIN, o);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    if (c.line == nullptr) {
      EXPECT_EQ(DropFilesIn(board.dir / "qbbs").size(), 3u) << r.out << r.err;
      continue;
    }
    EXPECT_NE(r.out.find("Runtime error " + std::to_string(c.exitCode) + " at 0000:0079"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    EXPECT_EQ(testing_support::SnapshotTree(board.dir.path()), before);
  }
}

}  // namespace
