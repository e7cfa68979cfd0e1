// petrel-bridge run as root beside a board that other users may write: a lock another
// user takes on a node directory is named, never taken for a bridge; a node directory
// that another user may write is not served; and a link off the drives in the board's
// tree never leads the petrel it runs to a file only root may read. The other users
// are dropped-privilege children (user 65534), so the tests run as root (as in CI).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::Board;
using bridge_test::PutRequest;
using bridge_test::RequestText;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::Text;

const uid_t kNobody = 65534;

#define NEEDS_ROOT()                                                           \
  PETREL_REQUIRE_REAL_CAUSE(geteuid() == 0,                                    \
                            "needs root: the bridge runs as root beside user " \
                            "65534")

testing_support::RunResult CheckNodes(Board& b, const std::vector<std::string>& nodes) {
  testing_support::RunOptions o;
  o.args = {"--check", "--petrel", PETREL_BIN};
  o.args.insert(o.args.end(), nodes.begin(), nodes.end());
  o.env = b.env;
  return testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
}

// User 65534 locks NODE1 itself (flock(1) on the directory, which any user who can
// open it may do): the bridge names the lock's process and user and serves the node
// all the same; --check says the same and calls the node ready.
TEST(BridgeAsRoot, ALockAnotherUserTakesIsNamedAndNeverTakenForABridge) {
  NEEDS_ROOT();
  Board b;
  fs::permissions(b.dir.path(), fs::perms(0755));
  testing_support::WriteFile(b.dir / "NODE1/QUICKCFG.DAT", std::string("x"));
  testing_support::BackgroundChild locker;
  testing_support::BackgroundChild::Options o;
  o.args = {"-n", b.dir / "NODE1", "sh", "-c", "echo locked; exec sleep 60"};
  o.logPath = b.dir / "locker.log";
  o.uid = o.gid = kNobody;
  locker.Start("/usr/bin/flock", o);
  for (int i = 0;
       i < 500 && Text(ReadFile(b.dir / "locker.log")).find("locked") == std::string::npos; ++i)
    usleep(10 * 1000);
  ASSERT_NE(Text(ReadFile(b.dir / "locker.log")).find("locked"), std::string::npos)
      << Text(ReadFile(b.dir / "locker.log"));
  const std::string note =
      ", user nobody holds a lock on the directory itself; it is no "
      "petrel-bridge of this user (if it is one of another user, stop one "
      "of the two)";
  testing_support::RunResult checked = CheckNodes(b, {"C:\\NODE1"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  EXPECT_NE(checked.out.find("C:\\NODE1\\ (" + b.dir.path() + "/NODE1): ready\n"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("/NODE1): note: process "), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(note), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("another petrel-bridge"), std::string::npos) << checked.out;
  b.Start();
  EXPECT_NE(b.bridge.Log().find(note + "; served all the same\n"), std::string::npos)
      << b.bridge.Log();
  PutRequest(b.dir / "NODE1", RequestText("0000B001", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"));
  EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000B001\r\n007\r\n") << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
  locker.Stop(SIGKILL);
}

// A node directory that another user may write (its owner, its group, every user) is
// not served by a bridge run as root, nor called ready by --check, with a line that
// says why and what to do; a directory root's alone beside it is served.
TEST(BridgeAsRoot, ANodeDirectoryAnotherUserMayWriteIsNotServed) {
  NEEDS_ROOT();
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    fs::perms mode;
    std::string reason;
  } cases[] = {
      {"owned by another user", kNobody, 0, fs::perms(0755), "it belongs to user nobody"},
      {"written by every user", 0, 0, fs::perms(0777), "every user may write it (mode 0777)"},
      {"written by a group", 0, kNobody, fs::perms(0775), "group nogroup may write it (mode 0775)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    ASSERT_EQ(chown((b.dir / "NODE1").c_str(), c.owner, c.group), 0);
    fs::permissions(b.dir / "NODE1", c.mode);
    std::string line =
        "C:\\NODE1\\: run as root, the bridge serves no directory that another "
        "user may write, as it would read and write for that user there; " +
        c.reason + ": run the bridge as the board's user (petrel-bridge@USER), or make " +
        b.dir.path() + "/NODE1 root's alone (chown root, chmod go-w)";
    b.Start();
    std::string log = b.bridge.Log();
    EXPECT_NE(log.find("petrel-bridge: " + line + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("serving C:\\NODE1\\"), std::string::npos) << log;
    EXPECT_NE(log.find("serving C:\\NODE2\\"), std::string::npos) << log;
    PutRequest(b.dir / "NODE1",
               RequestText("0000B101", "C:\\", " a 1 2 - - - 0 C:\\NODE1 C:\\TAG"));
    usleep(500 * 1000);
    EXPECT_FALSE(PathExists(b.dir / "NODE1/PETREL.ANS"));
    EXPECT_FALSE(PathExists(b.dir / "RAN"));
    EXPECT_EQ(b.bridge.Stop(), 0);
    testing_support::RunResult checked = CheckNodes(b, {"C:\\NODE1"});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.out.find("C:\\NODE1\\ (" + b.dir.path() + "/NODE1): not ready: " +
                               line.substr(std::string("C:\\NODE1\\: ").size())),
              std::string::npos)
        << checked.out;
  }
}

// USER.LST in the board's TAG tree (a directory user 65534 may write) is made a link to
// a file off the drives that only root may read: the petrel that a root bridge runs
// stops with run-time error 5 on it, and nothing of that file reaches EXITINFO.BBS.
TEST(BridgeAsRoot, ALinkOffTheDrivesNeverLeadsPetrelToAFileOnlyRootMayRead) {
  NEEDS_ROOT();
  faults::PetrelBoard board;
  board.Write();
  testing_support::TempDir outside;
  // The secret: a USER.LST whose caller has a name of its own, root's alone.
  fs::rename(board.dir / "tag/data/user.lst", outside / "secret.lst");
  std::string secret = Text(ReadFile(outside / "secret.lst"));
  ASSERT_NE(secret.find("John Q Public"), std::string::npos);
  fs::permissions(outside / "secret.lst", fs::perms(0600));
  ASSERT_EQ(chown((board.dir / "tag/data").c_str(), kNobody, kNobody), 0);
  fs::create_symlink(outside / "secret.lst", board.dir / "tag/data/user.lst");
  bridge_test::BridgeProcess bridge;
  bridge.Start({"--petrel", PETREL_BIN, "C:\\QBBS"}, {{"PETREL_DRIVES", "C=" + board.dir.path()}},
               board.dir / "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("serving C:\\QBBS\\", 10000)) << bridge.Log();
  PutRequest(board.dir / "qbbs",
             RequestText("0000B201", "C:\\", " -x 45 2 - - - 2400 C:\\QBBS C:\\TAG"));
  ASSERT_TRUE(bridge_test::WaitForFile(board.dir / "qbbs/PETREL.ANS", 10000)) << bridge.Log();
  std::string answer = Text(ReadFile(board.dir / "qbbs/PETREL.ANS"));
  EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n0000B201\r\n005\r\n") << answer;
  EXPECT_EQ(answer.find("John Q Public"), std::string::npos) << answer;
  EXPECT_TRUE(bridge.WaitForLog(
      "lies at " + outside.path() +
          "/secret.lst, on no drive of PETREL_DRIVES (C=" + board.dir.path() +
          "); run for others by a bridge running as root, petrel reads and writes nothing off "
          "the drives",
      2000))
      << bridge.Log();
  for (const auto& [name, bytes] : faults::FilesNamed(board.dir.path(), {"EXITINFO.BBS"}))
    EXPECT_EQ(Text(bytes).find("John Q Public"), std::string::npos) << name;
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
