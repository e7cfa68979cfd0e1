// cmake --install puts petrel-bridge, PETREL.COM, the manual page, the service unit
// and the protocol under the prefix, and the installed bridge runs the installed petrel
// beside it.
#include <gtest/gtest.h>

#include "tests/bridge/bridge_support.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::PathExists;
using testing_support::ReadFile;

// Installs into a temporary prefix, inspects the files, then sends one request through the
// installed bridge to show that the installed programs work together.
TEST(BridgeInstall, InstalledFilesAndTheBridgeFindsPetrelBesideIt) {
  testing_support::TempDir prefix, board;
  testing_support::RunOptions install;
  install.args = {"--install", PETREL_BUILD_DIR, "--prefix", prefix.path()};
  auto r = testing_support::RunProgram(PETREL_CMAKE, install);
  // Ends the test at once on failure, since everything below needs the installed files.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* file :
       {"bin/petrel-bridge", "bin/petrel", "share/petrel/dos/PETREL.COM",
        "share/man/man1/petrel-bridge.1.gz", "lib/systemd/system/petrel-bridge@.service",
        "share/doc/petrel/PROTOCOL.md", "share/doc/petrel/petrel-bridge.default"})
    EXPECT_TRUE(PathExists(prefix / file)) << file;
  EXPECT_EQ(ReadFile(prefix / "share/petrel/dos/PETREL.COM"), ReadFile(PETREL_COM_PATH));
  auto unitBytes = ReadFile(prefix / "lib/systemd/system/petrel-bridge@.service");
  std::string unit(unitBytes.begin(), unitBytes.end());
  // The newlines at both ends make this match a whole line: the path must carry the prefix chosen
  // at install time, while $PETREL_BRIDGE_DIRS stays as text for systemd to expand.
  EXPECT_NE(unit.find("\nExecStart=" + prefix.path() + "/bin/petrel-bridge $PETREL_BRIDGE_DIRS\n"),
            std::string::npos)
      << unit;

  // A node directory without QUICKCFG.DAT: the installed petrel answers exit code 1.
  testing_support::MakeDirs(board / "NODE");
  bridge_test::BridgeProcess bridge;
  // No --petrel is passed, so the bridge has to find petrel itself; the log must then name the one
  // under the prefix.
  bridge.Start({"C:\\NODE"}, {{"PETREL_DRIVES", "C=" + board.path()}, {"PETREL_BRIDGE_PETREL", ""}},
               board / "bridge.log", prefix / "bin/petrel-bridge");
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << bridge.Log();
  EXPECT_NE(bridge.Log().find("running " + prefix.path() + "/bin/petrel;"), std::string::npos)
      << bridge.Log();
  // The request goes in only after the log shows that the bridge has started.
  bridge_test::PutRequest(
      board / "NODE",
      bridge_test::RequestText("ABCDEF01", "C:\\", " x 45 2 - - - 0 C:\\NODE C:\\TAG"));
  ASSERT_TRUE(bridge_test::WaitForFile(board / "NODE/PETREL.ANS", 20000)) << bridge.Log();
  auto answer = ReadFile(board / "NODE/PETREL.ANS");
  std::string text(answer.begin(), answer.end());
  // The header is 25 characters: 10 for the protocol line, 10 for the call's identity and 5 for
  // the exit code, each with its CR LF. The identity must be the one sent in the request.
  EXPECT_EQ(text.substr(0, 25), "PETREL 1\r\nABCDEF01\r\n001\r\n");
  // petrel's own message about the missing file has to come back in the answer, after the header.
  EXPECT_NE(text.find("C:\\NODE\\QUICKCFG.DAT - Does Not Exist!.. -\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
