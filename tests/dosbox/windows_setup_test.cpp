// The Windows set-up of WINDOWS.TXT, followed word for word under wine
// (tools/run-windows-tests, which sets PETREL_WINDOWS_PROGRAMS to the Windows build):
// the zip unpacked into C:\Petrel, drive D: of a wine prefix of the test's own the
// folder that holds the sample board as D:\BBS, the text's commands run by wine's cmd
// as a sysop types them into a Command Prompt (the answers typed to petrelset piped
// in), and its BOARD.BAT run as written. DOSBox.exe at the path BOARD.BAT names is a
// stand-in (child_helper.exe) that hands over to the test, which runs a real, headless
// Linux DOSBox on the board in its stead, its door steps the text's lines for the two
// nodes; every door step must end with errorlevel 0, and BOARD.BAT's last line must
// stop the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dosbox/dosbox_support.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using dosbox_test::Batch;
using dosbox_test::CaptureErrorlevel;
using dosbox_test::DosBoxConf;
using dosbox_test::Errorlevel;
using dosbox_test::HeadlessEnvironment;
namespace ts = testing_support;

// The commands of each numbered step of WINDOWS.TXT: its lines indented as a block
// (seven blanks), in order.
std::vector<std::vector<std::string>> StepCommands(const std::string& text) {
  std::vector<std::vector<std::string>> steps(1);
  std::istringstream in(ts::Replaced(text, "\r\n", "\n"));
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 2 && line[0] == static_cast<char>('0' + steps.size()) && line[1] == '.')
      steps.emplace_back();
    else if (line.rfind("       ", 0) == 0 && line.size() > 7 && line[7] != ' ')
      steps.back().push_back(line.substr(7));
  }
  return steps;
}

// The wine program, from the PATH.
struct WindowsBoard {
  testing_support::TempDir dir;
  std::string d = dir / "d";          // drive D:
  std::string board = d + "/BBS";     // D:\BBS, DOSBox's drive C:
  std::string prefix = dir / "wine";  // the wine prefix of the test's own
  std::string dosboxDir = prefix + "/drive_c/Program Files (x86)/DOSBox-0.74-3";

  void SetUp() {
    const std::string windowsBuild = std::getenv("PETREL_WINDOWS_PROGRAMS");
    const std::string zip = windowsBuild + "/petrel-" PETREL_EXPECTED_VERSION "-win64.zip";
    ASSERT_TRUE(fs::exists(zip)) << zip << ": made by cpack (tools/run-windows-tests)";
    testing_support::MakeDirs(d);
    ts::RunOptions make;
    make.args = {board};
    ts::RunResult m = ts::RunProgram(MAKE_SAMPLE_BOARD_BIN, make);
    ASSERT_EQ(m.exitCode, 0) << m.out << m.err;
    // A copy of the run's wine prefix (hard links, made at once), with drive D:.
    const char* shared = std::getenv("WINEPREFIX");
    ASSERT_TRUE(shared != nullptr && *shared) << "WINEPREFIX unset (tools/run-windows-tests)";
    ts::RunOptions copy;
    copy.args = {"-al", shared, prefix};
    ASSERT_EQ(ts::RunProgram("/bin/cp", copy).exitCode, 0);
    fs::create_directory_symlink(d, prefix + "/dosdevices/d:");
    // Without the lock files that bridges of other tests left in the shared prefix (a
    // bridge killed leaves its own): only this board's count.
    for (const auto& user : fs::directory_iterator(prefix + "/drive_c/users"))
      fs::remove_all(user.path() / "AppData/Local/petrel-bridge");
    // 1. Unpack the zip into the folder C:\Petrel.
    testing_support::MakeDirs(prefix + "/drive_c/Petrel");
    ts::RunOptions unpack;
    unpack.args = {"-E", "tar", "xf", zip};
    unpack.cwd = prefix + "/drive_c/Petrel";
    ASSERT_EQ(ts::RunProgram(PETREL_CMAKE, unpack).exitCode, 0);
    testing_support::MakeDirs(dosboxDir);
    fs::copy_file(windowsBuild + "/tests/windows/child_helper.exe", dosboxDir + "/DOSBox.exe");
    testing_support::MakeDirs(dir / "home");
  }

  // The lock files of the nodes a bridge holds now, in the prefix's user's
  // %LOCALAPPDATA%\petrel-bridge.
  int LockFiles() const {
    int n = 0;
    std::error_code e;
    for (const auto& users : fs::directory_iterator(prefix + "/drive_c/users", e))
      for (const auto& f : fs::directory_iterator(users.path() / "AppData/Local/petrel-bridge", e))
        if (f.path().extension() == ".lock") ++n;
    return n;
  }

  ~WindowsBoard() {
    ts::RunOptions o;
    o.args = {"-k"};
    o.env = {{"WINEPREFIX", prefix}};
    ts::RunProgram(ts::WineProgram() + "server", o);
  }

  ts::RunOptions InCmd(const std::vector<std::string>& args) const {
    ts::RunOptions o;
    o.args = {"cmd", "/c"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = HeadlessEnvironment(dir / "home");
    o.env["WINEPREFIX"] = prefix;
    o.env["WINEDEBUG"] = "-all";
    o.env["CHILD_HELPER_AS_EMULATOR"] = "1";
    o.unsetEnv = {"PETREL_DRIVES", "PETREL_BRIDGE_PETREL"};
    o.cwd = dir.path();
    o.timeoutSeconds = 180;
    return o;
  }

  // Lines typed into a Command Prompt, with `typed` as what the keyboard gives.
  ts::RunResult Type(const std::vector<std::string>& lines, const std::string& typed = "") const {
    ts::WriteFile(d + "/STEP.BAT", Batch(lines));
    ts::RunOptions o = InCmd({"D:\\STEP.BAT"});
    o.input = typed;
    return ts::RunProgram(ts::WineProgram(), o);
  }
};

TEST(WindowsSetUp, TheStepsOfWindowsTxtWordForWord) {
  if (!testing_support::TestingWindowsPrograms())
    GTEST_SKIP() << "the Windows set-up is tested by tools/run-windows-tests, which sets "
                    "PETREL_WINDOWS_PROGRAMS";
  WindowsBoard b;
  ASSERT_NO_FATAL_FAILURE(b.SetUp());
  std::vector<std::vector<std::string>> steps = StepCommands(
      ts::Text(ts::ReadFile(std::string(std::getenv("PETREL_WINDOWS_PROGRAMS")) + "/WINDOWS.TXT")));
  ASSERT_EQ(steps.size(), 7u) << "WINDOWS.TXT has no six steps";

  // 3. Each node's directory made and converted: the lines up to each petrelset.exe in
  // one Command Prompt, the answers shown after "=->" typed to it.
  std::vector<std::string> typedSoFar, session;
  int converted = 0;
  for (size_t i = 0; i < steps[3].size(); ++i) {
    const std::string& line = steps[3][i];
    if (line.find("=-> ") != std::string::npos) continue;
    session.push_back(line);
    if (line.find("petrelset.exe") == std::string::npos) continue;
    std::string typed;
    for (size_t j = i + 1; j < steps[3].size() && steps[3][j].find("=-> ") != std::string::npos;
         ++j)
      typed += steps[3][j].substr(steps[3][j].find("=-> ") + 4) + "\r\n";
    ts::RunResult r = b.Type(session, typed);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Conversion Complete.."), std::string::npos) << r.out << r.err;
    ++converted;
    // The same Command Prompt goes on: its settings and directory stay.
    std::vector<std::string> kept;
    for (const std::string& l : session)
      if (l.rfind("set ", 0) == 0 || l.rfind("cd ", 0) == 0) kept.push_back(l);
    session = kept;
  }
  EXPECT_EQ(converted, 2);
  for (const char* node : {"NODE1", "NODE2"})
    EXPECT_FALSE(ts::ReadFile(b.board + "/QBBS/" + node + "/QUICKCFG.DAT").empty()) << node;

  // 4. PETREL.COM copied, and each node's door step, in a batch file of the board's.
  std::vector<std::string> doorSteps, copy;
  for (const std::string& line : steps[4])
    (line.rfind("C:\\PETREL.COM ", 0) == 0 ? doorSteps : copy).push_back(line);
  ASSERT_EQ(doorSteps.size(), 2u);
  ts::RunResult c = b.Type(copy);
  EXPECT_EQ(c.exitCode, 0) << c.out << c.err;
  EXPECT_EQ(ts::ReadFile(b.board + "/PETREL.COM"),
            ts::ReadFile(b.prefix + "/drive_c/Petrel/PETREL.COM"));
  std::vector<std::string> door;
  for (size_t i = 0; i < doorSteps.size(); ++i) {
    door.push_back(doorSteps[i]);
    for (const std::string& l : CaptureErrorlevel("EL" + std::to_string(i + 1) + ".TXT"))
      door.push_back(l);
  }
  ts::WriteFile(b.board + "/DOOR.BAT", Batch(door));

  // 5. The check: both nodes ready.
  ts::RunResult check = b.Type(steps[5]);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  for (const char* node : {"NODE1", "NODE2"})
    EXPECT_NE(check.out.find("C:\\QBBS\\" + std::string(node) + "\\ (D:\\BBS\\QBBS\\" + node +
                             "): ready"),
              std::string::npos)
        << check.out;

  // 6. BOARD.BAT as written, started as the sysop starts it; DOSBox's configuration
  // mounts the board as drive C: and runs the door steps.
  ts::WriteFile(b.board + "/BOARD.BAT", Batch(steps[6]));
  ts::WriteFile(b.board + "/dosbox.conf", DosBoxConf(b.board, "DOOR.BAT"));
  testing_support::BackgroundChild board;
  testing_support::BackgroundChild::Options o;
  ts::RunOptions cmd = b.InCmd({"D:\\BBS\\BOARD.BAT"});
  o.args = cmd.args;
  o.env = cmd.env;
  o.cwd = cmd.cwd;
  o.logPath = b.dir / "board.log";
  board.Start(ts::WineProgram(), o);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const std::string run = b.dosboxDir + "/EMULATOR.RUN";
  while (!fs::exists(run) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(run)) << ts::Text(ts::ReadFile(o.logPath));
  EXPECT_NE(ts::Text(ts::ReadFile(run)).find(" -conf D:\\BBS\\dosbox.conf"), std::string::npos)
      << ts::Text(ts::ReadFile(run));
  // A DOSBox takes longer to start than the bridge, which "start" started just before
  // it: the door steps run once the bridge serves both nodes (it holds their lock
  // files, in the user's own %LOCALAPPDATA%).
  while (b.LockFiles() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(b.LockFiles(), 2) << ts::Text(ts::ReadFile(o.logPath));
  dosbox_test::EmulatorCommand dosbox =
      dosbox_test::HeadlessCommand(dosbox_test::Emulator::kDosBox074, {b.board, b.dir / "home"});
  ASSERT_EQ(dosbox.missing, "");
  ts::RunOptions run074;
  run074.args = dosbox.args;
  run074.args.push_back("-conf");
  run074.args.push_back(b.board + "/dosbox.conf");
  run074.env = HeadlessEnvironment(b.dir / "home");
  run074.timeoutSeconds = 120;
  ts::RunResult emulator = ts::RunProgram(dosbox.program, run074);
  ts::WriteFile(b.dosboxDir + "/EMULATOR.END", std::to_string(emulator.exitCode));
  EXPECT_EQ(board.WaitForExit(90000), 0) << ts::Text(ts::ReadFile(o.logPath));

  const std::string log = ts::Text(ts::ReadFile(o.logPath));
  for (const char* node : {"NODE1", "NODE2"}) {
    EXPECT_NE(log.find("C:\\QBBS\\" + std::string(node) + "\\ (D:\\BBS\\QBBS\\" + node +
                       "): its bridge has stopped"),
              std::string::npos)
        << log;
    EXPECT_EQ(b.LockFiles(), 0) << node;
    for (const char* name : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"})
      EXPECT_FALSE(ts::ReadFile(b.board + "/QBBS/" + node + "/" + name).empty()) << node << name;
  }
  EXPECT_EQ(Errorlevel(b.board + "/EL1.TXT"), "0") << log;
  EXPECT_EQ(Errorlevel(b.board + "/EL2.TXT"), "0") << log;
}

}  // namespace
