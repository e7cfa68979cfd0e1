// petrel-bridge --check: one line for each node a sysop can act on, a line for petrel
// and for PETREL.COM, and exit code 0 only when every node is ready.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/bridge/bridge_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::BridgeProcess;
using testing_support::TempDir;

// Runs the bridge once with --check ahead of the caller's arguments and with driveC as the only
// drive, C:. Each call is a new process, so its exit code and output belong to that one set of
// arguments.
testing_support::RunResult Check(const std::string& driveC, std::vector<std::string> args) {
  testing_support::RunOptions o;
  o.args = {"--check"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.env["PETREL_DRIVES"] = "C=" + driveC;
  return testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
}

TEST(BridgeCheck, EachNodeGetsALineASysopCanActOn) {
  TempDir c, outside;
  for (const char* d : {"READY", "EMPTY", "BUSY"}) testing_support::MakeDirs(c / d);
  testing_support::WriteFile(c / "READY/QUICKCFG.DAT", std::string("x"));
  testing_support::WriteFile(c / "BUSY/quickcfg.dat", std::string("x"));
  testing_support::WriteFile(c / "PETREL.COM", std::string("x"));
  fs::create_directory_symlink(outside.path(), c / "OFF");
  BridgeProcess serving;
  serving.Start({"--petrel", PETREL_BIN, "C:\\BUSY"}, {{"PETREL_DRIVES", "C=" + c.path()}},
                c / "bridge.log");
  ASSERT_TRUE(serving.WaitForLog("serving C:\\BUSY\\", 10000)) << serving.Log();

  testing_support::RunResult ready = Check(c.path(), {"--petrel", PETREL_BIN, "C:\\READY"});
  EXPECT_EQ(ready.exitCode, 0) << ready.out << ready.err;
  EXPECT_EQ(ready.out, "C:\\READY\\ (" + c.path() + "/READY): ready\npetrel " +
                           std::string(PETREL_BIN) + ": runs\nPETREL.COM: C:\\PETREL.COM\n" +
                           "every node is ready\n");

  testing_support::RunResult r =
      Check(c.path(), {"--petrel", PETREL_BIN, "C:\\READY", "C:\\EMPTY", "C:\\BUSY", "C:\\MISSING",
                       "C:\\OFF", "Q:\\NODE", "c:/ready/"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  for (const std::string& line : std::vector<std::string>{
           "Q:\\NODE\\: not a full DOS path on a drive of PETREL_DRIVES\n",
           "C:\\READY\\: named twice, served once\n",
           "C:\\READY\\ (" + c.path() + "/READY): ready\n",
           "C:\\EMPTY\\ (" + c.path() +
               "/EMPTY): not ready: no QUICKCFG.DAT there; run petrelset "
               "in C:\\EMPTY\\\n",
           "C:\\BUSY\\ (" + c.path() +
               "/BUSY): not ready: another petrel-bridge of this user already serves "
               "it (stop that one first, or leave it this node)\n",
           "C:\\MISSING\\ (" + c.path() + "/MISSING): not ready: no such directory (" + c.path() +
               " holds no directory MISSING); drive C: is " + c.path() +
               " (the entry C=" + c.path() + " of PETREL_DRIVES): the emulator must mount " +
               c.path() + " as its drive C: (in DOSBox: mount c " + c.path() +
               ") for the board's door step to name C:\\MISSING\\ as "
               "parameter 8; if it mounts another directory as C:, set "
               "PETREL_DRIVES to that one\n",
           "C:\\OFF\\ (" + c.path() + "/OFF): not ready: it leads to " + outside.path() +
               ", on no drive of PETREL_DRIVES\n",
           "not every node is ready\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
  EXPECT_EQ(serving.Stop(), 0);

  // A petrel that is not there, or does not answer as petrel: not ready.
  testing_support::WriteFile(c / "notpetrel", std::string("#!/bin/sh\necho hello\n"));
  fs::permissions(c / "notpetrel", fs::perms(0755));
  for (const std::string& petrel : std::vector<std::string>{c / "nopetrel", c / "notpetrel"}) {
    testing_support::RunResult p = Check(c.path(), {"--petrel", petrel, "C:\\READY"});
    EXPECT_EQ(p.exitCode, 1) << p.out;
    EXPECT_NE(p.out.find("petrel: not ready: "), std::string::npos) << p.out;
  }
}

// A node whose QUICKCFG.DAT holds a message base that is not a full path gets a note:
// petrel takes it from where each call runs, which need not be the node. The node is
// ready all the same (the run itself is sound); a full path gets no note.
TEST(BridgeCheck, ARelativeMessageBaseIsNoted) {
  TempDir c;
  struct Node {
    const char* dir;
    const char* messageBase;  // QUICKCFG.DAT's at offset 822, string[66]
    const char* note;         // "" for none
  };
  const Node nodes[] = {
      {"REL", "MB\\",
       "note: QUICKCFG.DAT's message base MB\\ is not a full path, so petrel takes it from the "
       "directory each call runs in (from the node directory it is C:\\REL\\MB\\); run "
       "petrelset there again and answer a full path"},
      {"UP", "..\\MSGBASE\\",
       "note: QUICKCFG.DAT's message base ..\\MSGBASE\\ is not a full path, so petrel takes it "
       "from the directory each call runs in (from the node directory it is "
       "C:\\UP\\..\\MSGBASE\\); run petrelset there again and answer a full path"},
      {"FULL", "C:\\MSGBASE\\", ""},
  };
  std::vector<std::string> args = {"--petrel", PETREL_BIN};
  for (const Node& n : nodes) {
    testing_support::ByteVec cfg(2084, 0);
    testing_support::PutString(cfg, 822, 66, n.messageBase);
    testing_support::WriteFile(c / (std::string(n.dir) + "/QUICKCFG.DAT"), cfg);
    args.push_back(std::string("C:\\") + n.dir);
  }
  testing_support::RunResult r = Check(c.path(), args);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const Node& n : nodes) {
    std::string head = std::string("C:\\") + n.dir + "\\ (" + c.path() + "/" + n.dir + "): ";
    std::string expected = *n.note ? head + n.note + "\n" + head + "ready\n" : head + "ready\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "in:\n" << r.out;
    if (!*n.note) {
      EXPECT_EQ(r.out.find(head + "note"), std::string::npos) << r.out;
    }
  }
}

// As the user the service runs as: a node it cannot write is not ready.
TEST(BridgeCheck, ANodeDirectoryTheBridgeCannotWriteIsNotReady) {
  TempDir c;
  // The bridge runs as another user below, who must be able to pass through this directory to
  // reach NODE.
  fs::permissions(c.path(), fs::perms(0755));
  testing_support::MakeDirs(c / "NODE");
  // With the configuration file in place, the missing write access is the one thing wrong with the
  // node.
  testing_support::WriteFile(c / "NODE/QUICKCFG.DAT", std::string("x"));
  // Mode 0555 still lets the directory be listed and entered, so the check gets as far as writing
  // before it is denied.
  fs::permissions(c / "NODE", fs::perms(0555));
  testing_support::RunOptions o;
  o.args = {"--check", "--petrel", PETREL_BIN, "C:\\NODE"};
  o.env["PETREL_DRIVES"] = "C=" + c.path();
  o.dropPrivileges = true;  // as root the bits would not count
  testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("C:\\NODE\\ (" + c.path() +
                       "/NODE): not ready: the bridge cannot write "
                       "there (Permission denied); give its user write access\n"),
            std::string::npos)
      << r.out;
  // Gives the owner write access back, without which a user other than root could not delete the
  // file in NODE.
  fs::permissions(c / "NODE", fs::perms(0755));
}

// A drive table that does not match the emulator's: --check says what to set, and a
// table that holds an entry refused (a root that is not absolute) stops the bridge at
// its start, before it serves anything.
TEST(BridgeCheck, ADriveTableThatCannotServeSaysWhatToSet) {
  TempDir c;
  testing_support::MakeDirs(c / "NODE");
  testing_support::WriteFile(c / "NODE/QUICKCFG.DAT", std::string("x"));
  struct Case {
    const char* what;
    std::string drives;  // empty: unset
    std::string line;
  } cases[] = {
      {"unset", "",
       "not ready: PETREL_DRIVES is not set, so the drive table is C=/; set it to the drives "
       "as the emulator mounts them, such as PETREL_DRIVES=C=/srv/bbs for \"mount c "
       "/srv/bbs\" (for the service, in /etc/default/petrel-bridge-USER)\n"},
      {"relative", "C=.",
       "not ready: PETREL_DRIVES entry 'C=.' refused: its directory . is not absolute"},
      {"no such root", "C=" + c.path() + "/NOPE",
       "C:\\NODE\\ (" + c.path() + "/NOPE/NODE): not ready: no such directory: drive C: is " +
           c.path() + "/NOPE (the entry C=" + c.path() +
           "/NOPE of PETREL_DRIVES), which is no directory; give PETREL_DRIVES the directory the "
           "emulator mounts as C:\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testing_support::RunOptions o;
    o.args = {"--check", "--petrel", PETREL_BIN, "C:\\NODE"};
    o.cwd = c.path();
    if (k.drives.empty())
      o.unsetEnv = {"PETREL_DRIVES"};
    else
      o.env["PETREL_DRIVES"] = k.drives;
    testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(k.line), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("make it"), std::string::npos) << r.out;
  }
  // The bridge itself: a relative root is refused at its start.
  testing_support::RunOptions o;
  o.args = {"--petrel", PETREL_BIN, "C:\\NODE"};
  o.cwd = c.path();
  o.env["PETREL_DRIVES"] = "C=.";
  o.timeoutSeconds = 10;
  testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err,
            "petrel-bridge: PETREL_DRIVES entry 'C=.' refused: its directory . is not absolute, "
            "so it would lead elsewhere from each directory a program runs in; give the full "
            "path, such as C=/srv/bbs\npetrel-bridge: not started: PETREL_DRIVES holds an entry "
            "refused\n");
  EXPECT_FALSE(testing_support::PathExists(c / "NODE/PETREL.ATM"));
}

}  // namespace

// One directory under two names (a link on the drive, or one spelling given twice) is
// served once: said, and no reason for the check to fail.
TEST(BridgeCheck, ADirectoryNamedTwiceIsServedOnceAndReady) {
  TempDir c;
  testing_support::MakeDirs(c / "NODE");
  testing_support::WriteFile(c / "NODE/QUICKCFG.DAT", std::string("x"));
  fs::create_directory_symlink(c / "NODE", c / "ALIAS");
  testing_support::RunResult r =
      Check(c.path(), {"--petrel", PETREL_BIN, "C:\\NODE", "c:/node", "C:\\ALIAS"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  for (const std::string& line : std::vector<std::string>{
           "C:\\NODE\\: named twice, served once\n", "C:\\NODE\\ (" + c.path() + "/NODE): ready\n",
           "C:\\ALIAS\\ (" + c.path() + "/ALIAS): the same directory as C:\\NODE\\; served once\n",
           "every node is ready\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
}
