// Names beyond ASCII, the same on Linux and on Windows (the Windows programs run these
// cases under wine): a board whose drive lies under a directory named with letters of
// any script ("Jörg BBS", "Θeta"), reached exactly and never through a name that only
// looks like it ("Teta"); and a DOS name with a code page 437 byte (82h, "é") in
// parameter 8, typed on the command line and through the bridge. On Linux a DOS name's
// bytes are the Linux name's; on Windows its code page 437 characters are the Windows
// name's, and a Windows user types them as those characters.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/console.h"
#include "tests/bridge/bridge_support.h"
#include "tests/faults/fault_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::PetrelBoard;
using testing_support::ReadFile;

// The name on disk of the DOS name "M" 82h "SG": the byte itself on Linux, "é" in UTF-8
// (what wine makes of the Windows name "MéSG") on Windows.
std::string MessageDirectoryOnDisk() {
  return testing_support::TestingWindowsPrograms() ? "M\xC3\xA9SG" : "M\x82SG";
}

// The board moved below `drive` in its temporary directory; drive C: is that directory.
std::string MoveBoardBelow(PetrelBoard& board, const std::string& drive) {
  std::string root = board.dir / drive;
  fs::create_directories(root);
  for (const char* d : {"qbbs", "tag", "hudson"}) fs::rename(board.dir / d, root + "/" + d);
  return root;
}

class BoardUnder : public ::testing::TestWithParam<const char*> {};

TEST_P(BoardUnder, IsServedThereAndNowhereElse) {
  PetrelBoard board;
  board.Write();
  const std::string root = MoveBoardBelow(board, GetParam());
  // A look-alike of the name beside it, with a board of its own to write into.
  testing_support::MakeDirs(board.dir / "Teta/qbbs");
  testing_support::MakeDirs(board.dir / "Jorg BBS/qbbs");
  faults::ChildOptions options = board.Options();
  options.env["PETREL_DRIVES"] = "C=" + root;
  options.cwd = root;
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  faults::ExpectDropFiles(root + "/qbbs");
  faults::ExpectDropFiles(root + "/hudson");
  for (const char* other : {"Teta/qbbs", "Jorg BBS/qbbs"})
    EXPECT_TRUE(fs::is_empty(board.dir / other)) << other;

  testing_support::RunOptions check;
  check.args = {"--check", "--petrel", PETREL_BIN, "C:\\QBBS"};
  check.env["PETREL_DRIVES"] = "C=" + root;
  testing_support::RunResult checked = testing_support::RunProgram(PETREL_BRIDGE_BIN, check);
  // The line names the host path as diagnostics show it (bytes above 127 as \xHH).
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("C:\\QBBS\\ ("), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(platform::Printable(GetParam())), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("qbbs): ready\n"), std::string::npos) << checked.out;
}

INSTANTIATE_TEST_SUITE_P(CodePages, BoardUnder,
                         ::testing::Values("J\xC3\xB6rg BBS",
                                           "\xCE\x98"
                                           "eta"),
                         [](const auto& info) { return info.index == 0 ? "JoergBbs" : "Theta"; });

// The configuration directory C:\QBBS\M 82h SG (its QUICKCFG.DAT a copy of the board's).
std::string MakeMessageDirectory(PetrelBoard& board) {
  std::string dir = board.dir / ("qbbs/" + MessageDirectoryOnDisk());
  fs::create_directories(dir);
  fs::copy_file(board.dir / "qbbs/quickcfg.dat", dir + "/QUICKCFG.DAT");
  return dir;
}

TEST(CodePage437Parameter, TypedOnTheCommandLine) {
  PetrelBoard board;
  board.Write();
  const std::string dir = MakeMessageDirectory(board);
  faults::ChildOptions options = board.Options();
  options.args[7] = "C:\\QBBS\\M\x82SG";
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  faults::ExpectDropFiles(dir);
}

TEST(CodePage437Parameter, ThroughTheBridge) {
  PetrelBoard board;
  board.Write();
  const std::string dir = MakeMessageDirectory(board);
  bridge_test::BridgeProcess bridge;
  bridge.Start({"--petrel", PETREL_BIN, "C:\\QBBS\\M\x82SG"},
               {{"PETREL_DRIVES", "C=" + board.dir.path()}}, board.dir / "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 20000)) << bridge.Log();
  bridge_test::PutRequest(
      dir, bridge_test::RequestText("0000E982", "C:\\",
                                    " -x 45 2 - - - 2400 C:\\QBBS\\M\x82SG C:\\TAG"));
  ASSERT_TRUE(bridge_test::WaitForFile(dir + "/PETREL.ANS", 20000)) << bridge.Log();
  std::string answer = testing_support::Text(ReadFile(dir + "/PETREL.ANS"));
  EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n0000E982\r\n000\r\n") << answer << bridge.Log();
  faults::ExpectDropFiles(dir);
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
