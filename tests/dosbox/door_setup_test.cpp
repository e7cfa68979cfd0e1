// The door set-up of docs/setup.md, followed word for word: its commands, as the
// document holds them, run by bash on the sample board with the programs installed from this
// build, first for one node, then for two nodes calling at once, each board in a real,
// headless DOSBox whose door step is the document's line. Every call must end with
// errorlevel 0. Only the board's place (/srv/bbs) and the install's prefix (/usr) are
// put in for the test's own; each command is looked up in the document first, so the
// test fails when it no longer says what the test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dosbox/dosbox_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dosbox_test::Batch;
using dosbox_test::CaptureErrorlevel;
using dosbox_test::DosBoxConf;
using dosbox_test::EmulatorCommand;
using dosbox_test::Errorlevel;
using dosbox_test::HeadlessCommand;
using dosbox_test::HeadlessEnvironment;
using dosbox_test::TestEmulator;
using testing_support::ByteVec;
using testing_support::ReadFile;
using testing_support::Replaced;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Text;
using testing_support::WriteFile;

// The lines of docs/setup.md, the set-up guide, each with its leading blanks taken off.
std::vector<std::string> SetUpLines() {
  std::string guide = Text(ReadFile(PETREL_SOURCE_DIR "/docs/setup.md"));
  EXPECT_EQ(guide.rfind("# Setting up a board\n", 0), 0u)
      << "docs/setup.md is not the set-up guide";
  std::istringstream in(guide);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    size_t text = line.find_first_not_of(' ');
    lines.push_back(text == std::string::npos ? "" : line.substr(text));
  }
  return lines;
}

// Each command must be a line of the guide, in this order, the lines of one block
// following each other.
void ExpectInTheGuide(const std::vector<std::string>& block) {
  std::vector<std::string> lines = SetUpLines();
  for (size_t i = 0; i + block.size() <= lines.size(); ++i)
    if (std::equal(block.begin(), block.end(), lines.begin() + static_cast<long>(i))) return;
  std::string shown;
  for (const std::string& l : block) shown += "    " + l + "\n";
  ADD_FAILURE() << "docs/setup.md does not hold these lines as one block:\n" << shown;
}

// A board's door step: the guide's line, then its errorlevel written to C:\<file>.
std::string DoorStepBatch(const std::string& doorStep, const std::string& file) {
  std::vector<std::string> lines = {doorStep};
  for (const std::string& l : CaptureErrorlevel(file)) lines.push_back(l);
  return Batch(lines);
}

// The lines of the guide's first fenced block (a command or file shown) that holds
// the line `has`, within the section that starts with the heading `section`; empty
// when there is none.
std::vector<std::string> ShownBlock(const std::string& section, const std::string& has) {
  std::string guide = Text(ReadFile(PETREL_SOURCE_DIR "/docs/setup.md"));
  size_t from = guide.find("\n" + section + "\n");
  EXPECT_NE(from, std::string::npos) << "docs/setup.md has no heading \"" << section << "\"";
  if (from == std::string::npos) return {};
  std::istringstream in(guide.substr(from + 1 + section.size()));
  std::vector<std::vector<std::string>> blocks;
  bool inBlock = false;
  size_t indent = 0;
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of(' ');
    if (!inBlock && line.rfind('#', 0) == 0) break;  // the next heading
    if (at != std::string::npos && line.compare(at, 3, "```") == 0) {
      inBlock = !inBlock;
      indent = at;
      if (inBlock) blocks.emplace_back();
    } else if (inBlock) {
      blocks.back().push_back(line.size() > indent ? line.substr(indent) : "");
    }
  }
  for (const std::vector<std::string>& b : blocks)
    if (std::find(b.begin(), b.end(), has) != b.end()) return b;
  ADD_FAILURE() << "docs/setup.md, " << section << ": no block shown holds the line " << has;
  return {};
}

// `word` as one word of the shell.
std::string ShellWord(const std::string& word) { return "'" + Replaced(word, "'", "'\\''") + "'"; }

// The sample board, the programs installed into a prefix of the test's own, and the
// scratch place of DOSBox (its HOME).
struct SampleBoard {
  testing_support::TempDir dir;
  std::string board = dir / "bbs";
  std::string prefix = dir / "usr";
  std::string tools = dir / "tools";

  void SetUp() {
    RunOptions make;
    make.args = {board};
    RunResult m = RunProgram(MAKE_SAMPLE_BOARD_BIN, make);
    ASSERT_EQ(m.exitCode, 0) << m.out << m.err;
    RunOptions install;
    install.args = {"--install", PETREL_BUILD_DIR, "--prefix", prefix};
    RunResult i = RunProgram(PETREL_CMAKE, install);
    ASSERT_EQ(i.exitCode, 0) << i.out << i.err;
    ASSERT_FALSE(ReadFile(prefix + "/share/petrel/dos/PETREL.COM").empty())
        << "PETREL.COM not built: install nasm";
    // The guide's `dosbox` is the emulator of this run, headless, reaching the board
    // and its HOME (both in `dir`).
    EmulatorCommand emulator = HeadlessCommand(TestEmulator(), {dir.path()});
    ASSERT_EQ(emulator.missing, "");
    testing_support::MakeDirs(tools);
    testing_support::MakeDirs(dir / "home");
    std::string script = "#!/bin/sh\nexec " + ShellWord(emulator.program);
    for (const std::string& a : emulator.args) script += " " + ShellWord(a);
    for (const char* name : {"dosbox", "dosbox-x"}) {
      WriteFile(tools + "/" + name, script + " \"$@\"\n");
      fs::permissions(tools + "/" + name, fs::perms::owner_all);
    }
  }

  // The commands, with the board and the prefix put in, run one after the other by
  // bash from the board's directory.
  RunResult Run(const std::vector<std::string>& commands) {
    // The test's own lines: stop at a failing command, show each one run, and end
    // whatever the commands left running when the script stops early.
    std::string script = "set -ex\ntrap 'kill $(jobs -p) 2>/dev/null || true' EXIT\n";
    for (const std::string& c : commands)
      script += Replaced(Replaced(c, "/srv/bbs", board), "/usr/share/", prefix + "/share/") + "\n";
    RunOptions o;
    o.args = {"-c", script};
    o.cwd = board;
    const char* path = std::getenv("PATH");
    o.env = HeadlessEnvironment(dir / "home");
    o.env["PATH"] = prefix + "/bin:" + tools + ":" + (path ? path : "/usr/bin:/bin");
    o.unsetEnv = {"PETREL_DRIVES", "PETREL_BRIDGE_PETREL"};
    o.timeoutSeconds = 180;
    return RunProgram("/bin/bash", o);
  }

  ByteVec File(const std::string& relative) const { return ReadFile(board + "/" + relative); }
};

// The "Once" step: petrelset in C:\QBBS with the two answers piped in.
const std::vector<std::string> kConvertOnce = {
    "cd /srv/bbs/QBBS",
    R"(printf 'C:\\TAG\nC:\\QBBS\\MSGBASE\n' | PETREL_DRIVES=C=/srv/bbs petrelset)"};

const std::vector<std::string> kCopyPetrelCom = {"cp /usr/share/petrel/dos/PETREL.COM /srv/bbs/"};

TEST(SetUpGuide, OneNodeTheDirectoryWherePetrelsetRan) {
  const std::string doorStep = R"(C:\PETREL.COM 1 60 2 x x x 14400 C:\QBBS C:\TAG)";
  const std::vector<std::string> check = {
      R"(PETREL_DRIVES=C=/srv/bbs petrel-bridge --check 'C:\QBBS')"};
  const std::vector<std::string> bridgeAndDosBox = {
      "export PETREL_DRIVES=C=/srv/bbs", R"(petrel-bridge 'C:\QBBS' & bridge=$!)",
      "dosbox -conf /srv/bbs/dosbox.conf", "kill $bridge"};
  for (const std::string& line : kConvertOnce) ExpectInTheGuide({line});
  ExpectInTheGuide(kCopyPetrelCom);
  ExpectInTheGuide({doorStep});
  ExpectInTheGuide(check);
  ExpectInTheGuide(bridgeAndDosBox);

  SampleBoard b;
  ASSERT_NO_FATAL_FAILURE(b.SetUp());
  WriteFile(b.board + "/DOOR.BAT", DoorStepBatch(doorStep, "EL.TXT"));
  WriteFile(b.board + "/dosbox.conf", DosBoxConf(b.board, "DOOR.BAT"));
  std::vector<std::string> commands = kConvertOnce;
  commands.insert(commands.end(), kCopyPetrelCom.begin(), kCopyPetrelCom.end());
  commands.insert(commands.end(), check.begin(), check.end());
  commands.insert(commands.end(), bridgeAndDosBox.begin(), bridgeAndDosBox.end());
  RunResult r = b.Run(commands);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_EQ(Errorlevel(b.board + "/EL.TXT"), "0") << r.out << r.err;
  EXPECT_NE(r.err.find("C:\\QBBS\\"), std::string::npos) << r.err;  // the bridge's call line
  for (const char* name : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}) {
    EXPECT_FALSE(b.File(std::string("QBBS/") + name).empty()) << name;
    EXPECT_EQ(b.File(std::string("QBBS/MSGBASE/") + name), b.File(std::string("QBBS/") + name))
        << name;
  }
}

TEST(SetUpGuide, TwoNodesCallingAtOnce) {
  const std::vector<std::string> convertEachNode = {
      "mkdir -p /srv/bbs/QBBS/NODE1 /srv/bbs/QBBS/NODE2", "cd /srv/bbs/QBBS/NODE1",
      R"(printf 'C:\\TAG\nC:\\QBBS\\MSGBASE\n' | PETREL_DRIVES=C=/srv/bbs petrelset)",
      "cd /srv/bbs/QBBS/NODE2",
      R"(printf 'C:\\TAG\nC:\\QBBS\\MSGBASE\n' | PETREL_DRIVES=C=/srv/bbs petrelset)"};
  const std::vector<std::string> doorSteps = {
      R"(C:\PETREL.COM 1 60 2 x x x 14400 C:\QBBS\NODE1 C:\TAG)",
      R"(C:\PETREL.COM 1 60 3 x x x 14400 C:\QBBS\NODE2 C:\TAG)"};
  const std::vector<std::string> check = {
      R"(PETREL_DRIVES=C=/srv/bbs petrel-bridge --check 'C:\QBBS\NODE1' 'C:\QBBS\NODE2')"};
  const std::vector<std::string> bridgeAndDosBoxes = {
      "export PETREL_DRIVES=C=/srv/bbs",
      R"(petrel-bridge 'C:\QBBS\NODE1' 'C:\QBBS\NODE2' & bridge=$!)",
      "dosbox -conf /srv/bbs/node1.conf & node1=$!",
      "dosbox -conf /srv/bbs/node2.conf",
      "wait $node1",
      "kill $bridge"};
  ExpectInTheGuide(convertEachNode);
  ExpectInTheGuide(kCopyPetrelCom);
  ExpectInTheGuide(doorSteps);
  ExpectInTheGuide(check);
  ExpectInTheGuide(bridgeAndDosBoxes);

  SampleBoard b;
  ASSERT_NO_FATAL_FAILURE(b.SetUp());
  WriteFile(b.board + "/NODE1.BAT", DoorStepBatch(doorSteps[0], "EL1.TXT"));
  WriteFile(b.board + "/NODE2.BAT", DoorStepBatch(doorSteps[1], "EL2.TXT"));
  WriteFile(b.board + "/node1.conf", DosBoxConf(b.board, "NODE1.BAT"));
  WriteFile(b.board + "/node2.conf", DosBoxConf(b.board, "NODE2.BAT"));
  std::vector<std::string> commands = convertEachNode;
  commands.insert(commands.end(), kCopyPetrelCom.begin(), kCopyPetrelCom.end());
  commands.insert(commands.end(), check.begin(), check.end());
  commands.insert(commands.end(), bridgeAndDosBoxes.begin(), bridgeAndDosBoxes.end());
  RunResult r = b.Run(commands);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_EQ(Errorlevel(b.board + "/EL1.TXT"), "0") << r.out << r.err;
  EXPECT_EQ(Errorlevel(b.board + "/EL2.TXT"), "0") << r.out << r.err;
  // Each node's own copy is its own caller's (the alias differs); each file of the
  // shared message base is whole, and one node's.
  EXPECT_NE(b.File("QBBS/NODE1/ALIAS.BBS"), b.File("QBBS/NODE2/ALIAS.BBS"));
  for (const char* name : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"}) {
    const std::string n = name;
    ByteVec shared = b.File("QBBS/MSGBASE/" + n);
    EXPECT_FALSE(b.File("QBBS/NODE1/" + n).empty()) << name;
    EXPECT_FALSE(b.File("QBBS/NODE2/" + n).empty()) << name;
    EXPECT_TRUE(shared == b.File("QBBS/NODE1/" + n) || shared == b.File("QBBS/NODE2/" + n)) << name;
  }
}

// The sample configuration of the guide's section on the emulator of this run, as
// written, started headless as the guide says (a second configuration file after it),
// runs the guide's door-step batch file: for a caller petrel does not know, errorlevel
// 3 and no door; for a caller it knows, the drop files and then the door (here a
// stand-in that notes that it ran).
TEST(SetUpGuide, TheEmulatorsSampleConfigurationRunsTheDoorStepBatchFile) {
  const bool x = TestEmulator() == dosbox_test::Emulator::kDosBoxX;
  const std::string section = x ? "### DOSBox-X" : "### DOSBox 0.74";
  const std::string conf = x ? "dosbox-x.conf" : "dosbox.conf";
  const std::string command = x ? "dosbox-x" : "dosbox";
  std::vector<std::string> sample = ShownBlock(section, "[autoexec]");
  std::vector<std::string> doorBatch =
      ShownBlock("## The emulators", R"(C:\PETREL.COM %1 %2 %3 %4 %5 %6 %7 %8 %9)");
  ASSERT_FALSE(sample.empty());
  ASSERT_FALSE(doorBatch.empty());
  EXPECT_NE(std::find(sample.begin(), sample.end(), "mount c /srv/bbs"), sample.end());

  SampleBoard b;
  ASSERT_NO_FATAL_FAILURE(b.SetUp());
  std::string sampleText;
  for (const std::string& l : sample) sampleText += Replaced(l, "/srv/bbs", b.board) + "\n";
  WriteFile(b.board + "/" + conf, sampleText);
  WriteFile(b.board + "/DOOR.BAT", Batch(doorBatch));
  testing_support::MakeDirs(b.board + "/CORVID");
  WriteFile(b.board + "/CORVID/CORVID.BAT", Batch({"echo ran>> C:\\DOOR.TXT"}));
  WriteFile(b.board + "/headless.conf",
            "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\n"
            "call C:\\DOOR.BAT 1 60 99 x x x 14400 C:\\QBBS C:\\TAG\n"
            "call C:\\DOOR.BAT 1 60 2 x x x 14400 C:\\QBBS C:\\TAG\nexit\n");
  std::vector<std::string> commands = kConvertOnce;
  commands.insert(commands.end(), kCopyPetrelCom.begin(), kCopyPetrelCom.end());
  commands.insert(
      commands.end(),
      {"export PETREL_DRIVES=C=/srv/bbs", R"(petrel-bridge 'C:\QBBS' & bridge=$!)",
       command + " -conf /srv/bbs/" + conf + " -conf /srv/bbs/headless.conf", "kill $bridge"});
  RunResult r = b.Run(commands);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  EXPECT_EQ(Text(b.File("DOOR.TXT")), "ran\r\n") << r.err;
  EXPECT_NE(r.err.find(" user 99: exit 3 in "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" user 2: exit 0 in "), std::string::npos) << r.err;
  for (const char* name : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"})
    EXPECT_FALSE(b.File(std::string("QBBS/") + name).empty()) << name;
}

}  // namespace
