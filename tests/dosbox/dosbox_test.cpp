// The board's door step through PETREL.COM in a real, headless DOSBox, with
// petrel-bridge on the host running the real petrel. Each test has its own scratch
// directory, DOSBox configuration and HOME, so the tests run side by side.
// A DOSBox or PETREL.COM that cannot be found fails the test; it is never skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "tests/bridge/bridge_support.h"
#include "tests/dosbox/door_step.h"
#include "tests/dosbox/dosbox_support.h"
#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::BridgeProcess;
using door_step::BoardInDosBox;
using door_step::Clock;
using door_step::DoorStep;
using door_step::DoorStepErrorlevel;
using door_step::DosBox;
using door_step::DosBoxRun;
using door_step::kCommandLine;
using door_step::SecondsSince;
using dosbox_test::CaptureErrorlevel;
using dosbox_test::TestEmulator;
using testing_support::ByteVec;
using testing_support::ReadFile;
using testing_support::Text;
using testing_support::WriteFile;

// What DOS shows for petrel's transcript: CR LF line ends, its one glyph above 127
// (the 0xE1 after the version) as that byte, and the glyphs of ESC, Ctrl-A and DEL
// that a caller's name may hold as those bytes.
std::string DosScreenOf(const std::string& transcript) {
  struct Glyph {
    const char* utf8;
    char byte;
  } glyphs[] = {{"\xC3\x9F", '\xE1'},
                {"\xE2\x86\x90", '\x1B'},
                {"\xE2\x98\xBA", '\x01'},
                {"\xE2\x8C\x82", '\x7F'}};
  std::string out;
  for (size_t i = 0; i < transcript.size(); ++i) {
    const Glyph* glyph = nullptr;
    for (const Glyph& g : glyphs)
      if (transcript.compare(i, std::strlen(g.utf8), g.utf8) == 0) glyph = &g;
    if (glyph) {
      out += glyph->byte;
      i += std::strlen(glyph->utf8) - 1;
    } else if (transcript[i] == '\n') {
      out += "\r\n";
    } else {
      EXPECT_LT(static_cast<unsigned char>(transcript[i]), 0x80)
          << "unexpected byte in the transcript";
      out += transcript[i];
    }
  }
  return out;
}

// Drop files of both directories; EXITINFO.BBS with its login time and date (bytes
// 420 to 434, from the clock) blanked.
faults::Tree DropFiles(const std::string& board) {
  faults::Tree files = faults::FilesNamed(board, {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"});
  for (auto& [name, bytes] : files)
    if (fs::path(name).filename() == "EXITINFO.BBS" && bytes.size() >= 435)
      for (size_t i = 420; i < 435; ++i) bytes[i] = 0;
  return files;
}

TEST(DosBoxDoorStep, DropFilesScreenAndErrorlevelAsADirectRun) {
  // The direct run on the host, on a board of its own.
  faults::PetrelBoard direct;
  direct.Write();
  faults::ChildResult d = faults::RunChild(PETREL_BIN, direct.Options());
  ASSERT_EQ(d.exitCode, 0) << d.err;

  BoardInDosBox b;
  b.StartBridge();
  DosBoxRun run = b.dosbox.Run(DoorStep(kCommandLine));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "0");
  EXPECT_EQ(Text(ReadFile(b.C() + "/OUT.TXT")), DosScreenOf(d.out));
  faults::Tree got = DropFiles(b.C()), want = DropFiles(direct.dir.path());
  EXPECT_EQ(got.size(), 6u);
  EXPECT_EQ(got, want);
  // And the files hold what the door is to read, built here from the record tables.
  generator_fixtures::ExpectedExitInfo exitInfo;
  exitInfo.speed = 2400;
  exitInfo.timeLimit = 45;
  faults::ExpectExitInfo(ReadFile(b.C() + "/qbbs/EXITINFO.BBS"), exitInfo);
  EXPECT_EQ(ReadFile(b.C() + "/hudson/ALIAS.BBS"), faults::ExpectedAlias(b.board.user.alias));
  EXPECT_EQ(ReadFile(b.C() + "/hudson/COMBINED.BBS"), faults::ExpectedCombined({1, 3}));
  // Nothing of the call is left behind, and the board's files are as they were.
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_EQ(b.board.Inputs(), direct.Inputs());
  EXPECT_NE(b.bridge.Log().find("petrel-bridge: C:\\QBBS\\ call "), std::string::npos)
      << b.bridge.Log();
  EXPECT_NE(b.bridge.Log().find(" user 2: exit 0 in "), std::string::npos) << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

struct ExitCase {
  const char* name;
  const char* set;  // a SET line of the batch file, or none
  const char* commandLine;
  int errorlevel;
  const char* screenHas;
};

class DosBoxExitCodes : public testing::TestWithParam<ExitCase> {};

TEST_P(DosBoxExitCodes, PetrelsExitCodeIsTheErrorlevel) {
  const ExitCase& c = GetParam();
  BoardInDosBox b;
  testing_support::MakeDirs(b.C() + "/empty");
  b.StartBridge({"C:\\QBBS", "C:\\EMPTY"});
  std::vector<std::string> before;
  if (*c.set) before.push_back(c.set);
  DosBoxRun run = b.dosbox.Run(DoorStep(c.commandLine, before));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), std::to_string(c.errorlevel));
  std::string screen = Text(ReadFile(b.C() + "/OUT.TXT"));
  EXPECT_NE(screen.find(c.screenHas), std::string::npos) << screen;
  EXPECT_EQ(faults::FilesNamed(b.C(), {"EXITINFO.BBS"}).size(), 0u);
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/empty"), std::vector<std::string>{});
  EXPECT_EQ(b.bridge.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DosBoxExitCodes,
    testing::Values(
        ExitCase{"NoQuickcfg", "", "PETREL -x 45 2 - - - 2400 C:\\EMPTY C:\\TAG", 1,
                 "C:\\EMPTY\\QUICKCFG.DAT - Does Not Exist!.. -\r\n"},
        ExitCase{"NoStatus", "", "PETREL -x 45 2 - - - 2400 C:\\QBBS C:\\EMPTY", 2,
                 "C:\\EMPTY\\STATUS.DAT Does Not Exist!.. Check Path And Try Again\r\n"},
        ExitCase{"NoSuchCaller", "", "PETREL -x 45 99 - - - 2400 C:\\QBBS C:\\TAG", 3,
                 "    Problems Reading System Files.. Run CheckDisk and Contact Author\r\n"},
        // A configuration directory that does not exist: no request can be written.
        ExitCase{"NoSuchNodeDirectory", "", "PETREL -x 45 2 - - - 2400 C:\\NOPE C:\\TAG", 253,
                 "PETREL: cannot write the request for petrel-bridge into C:\\NOPE\\\r\n"},
        // A configuration directory the bridge does not serve: the bridge never sees
        // the request, and the wait ends.
        ExitCase{
            "UnservedDirectory", "SET PETRELWAIT=2", "PETREL -x 45 2 - - - 2400 C:\\TAG C:\\TAG",
            250,
            "PETREL: no answer from petrel-bridge within 2 seconds; the call is withdrawn.\r\n"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST(DosBoxDoorStep, TwoNodesInTwoDosBoxesAtOnce) {
  // The board is drive D: in both DOSBoxes.
  faults::PetrelBoard board;
  board.status.dataDir1 = "D:\\TAG\\DATA\\";
  board.status.dataDir2 = "D:\\TAG\\NONE\\";
  board.messageBasePath = "D:\\HUDSON\\";
  board.Write();
  // Node 2 has its own configuration directory; its caller is the same.
  WriteFile(board.dir / "node2/quickcfg.dat", ReadFile(board.dir / "qbbs/quickcfg.dat"));
  testing_support::TempDir scratch1, scratch2;
  testing_support::MakeDirs(scratch1 / "c");
  testing_support::MakeDirs(scratch2 / "c");
  // Each DOSBox has a drive C: of its own for its batch file and results; the board
  // is drive D: in both, as in the bridge's drive table.
  BridgeProcess bridge;
  bridge.Start({"--petrel", PETREL_BIN, "D:\\QBBS", "D:\\NODE2"},
               {{"PETREL_DRIVES", "C=" + scratch1.path() + "/c;D=" + board.dir.path()}},
               scratch1 / "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000));
  DosBox node1(scratch1.path(), scratch1 / "c"), node2(scratch2.path(), scratch2 / "c");
  auto batch = [&](const std::string& node) {
    return DoorStep("C:\\PETREL -x 45 2 - - - 2400 d:\\" + node + " d:\\tag",
                    {"mount d \"" + board.dir.path() + "\"", "d:"});
  };
  auto start = Clock::now();
  node1.Start(batch("qbbs"));
  node2.Start(batch("node2"));
  DosBoxRun r1 = node1.Wait(), r2 = node2.Wait();
  double both = SecondsSince(start);
  EXPECT_EQ(DoorStepErrorlevel(scratch1 / "c"), "0");
  EXPECT_EQ(DoorStepErrorlevel(scratch2 / "c"), "0");
  faults::Tree files = DropFiles(board.dir.path());
  EXPECT_EQ(files.size(), 9u);  // three in each configuration directory, three in the message base
  EXPECT_EQ(files["qbbs/EXITINFO.BBS"], files["node2/EXITINFO.BBS"]);
  std::string log = bridge.Log();
  EXPECT_NE(log.find("D:\\QBBS\\ call "), std::string::npos) << log;
  EXPECT_NE(log.find("D:\\NODE2\\ call "), std::string::npos) << log;
  // Served at once: started together, neither waited for the other's three seconds.
  EXPECT_LT(std::abs(r1.seconds - r2.seconds), 2.0)
      << "node 1 " << r1.seconds << " s, node 2 " << r2.seconds << " s";
  EXPECT_LT(both, std::max(r1.seconds, r2.seconds) + 1.0);
  EXPECT_EQ(bridge.Stop(), 0);
}

TEST(DosBoxDoorStep, ARefusedCallShowsWhyAndEndsWith251) {
  // The board runs from drive D:, which DOSBox mounts but the bridge's drive table
  // lacks: petrel could not be given its current directory.
  BoardInDosBox b;
  b.StartBridge();
  testing_support::MakeDirs(b.scratch / "d");
  DosBoxRun run = b.dosbox.Run(DoorStep("C:\\PETREL -x 45 2 - - - 2400 c:\\qbbs c:\\tag",
                                        {"mount d \"" + b.scratch / "d" + "\"", "d:"}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "251");
  EXPECT_EQ(
      Text(ReadFile(b.C() + "/OUT.TXT")),
      "petrel-bridge: request refused: the current directory D:\\ is no directory of the drives in "
      "PETREL_DRIVES\r\n");
  EXPECT_EQ(faults::FilesNamed(b.C(), {"EXITINFO.BBS"}).size(), 0u);
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_NE(b.bridge.Log().find(": refused: the current directory D:\\ is no directory"),
            std::string::npos)
      << b.bridge.Log();
  EXPECT_EQ(b.bridge.Stop(), 0);
}

struct WaitCase {
  const char* name;
  const char* set;  // the batch file's SET line, or none
  int seconds;
  const char* said;  // the line about PETRELWAIT, or none
};

class DosBoxNoBridge : public testing::TestWithParam<WaitCase> {};

TEST_P(DosBoxNoBridge, TheWaitEndsAndNothingIsLeftBehind) {
  const WaitCase& c = GetParam();
  BoardInDosBox b;
  std::vector<std::string> before;
  if (*c.set) before.push_back(c.set);
  DosBoxRun run = b.dosbox.Run(DoorStep(kCommandLine, before));
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "250");
  EXPECT_EQ(Text(ReadFile(b.C() + "/OUT.TXT")),
            std::string(c.said) + "PETREL: no answer from petrel-bridge within " +
                std::to_string(c.seconds) +
                " seconds; the call is withdrawn.\r\nIs petrel-bridge running on the host, serving "
                "C:\\QBBS\\?\r\nIts log says why not: journalctl -u 'petrel-bridge@*', or its "
                "standard error.\r\n");
  // The wait, the three seconds the message stays, and DOSBox's own start (about a
  // second).
  EXPECT_GT(run.seconds, c.seconds + 3.0);
  EXPECT_LT(run.seconds, c.seconds + 3.0 + 6.0);
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_EQ(faults::FilesNamed(b.C(), {"EXITINFO.BBS"}).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DosBoxNoBridge,
    testing::Values(
        WaitCase{"Default", "", 15, ""}, WaitCase{"SetInTheEnvironment", "SET PETRELWAIT=2", 2, ""},
        // A PETRELWAIT that is no wait is said, and the default is used.
        WaitCase{"OutOfRangeIsTheDefault", "SET PETRELWAIT=1000", 15,
                 "PETREL: PETRELWAIT=1000 is no number of seconds from 1 to 999; waiting 15.\r\n"},
        WaitCase{"ZeroIsTheDefault", "SET PETRELWAIT=0", 15,
                 "PETREL: PETRELWAIT=0 is no number of seconds from 1 to 999; waiting 15.\r\n"},
        WaitCase{"NoNumberIsTheDefault", "SET PETRELWAIT=abc", 15,
                 "PETREL: PETRELWAIT=abc is no number of seconds from 1 to 999; waiting 15.\r\n"}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(DosBoxDoorStep, ABridgeKilledMidCallEndsTheWaitAsNoAnswer) {
  BoardInDosBox b;
  // A petrel that takes two seconds, so that the kill comes while it runs.
  b.StartBridge({"C:\\QBBS"}, FAKE_PETREL_BIN, {{"FAKE_PETREL_SLEEP_MS", "2000"}});
  b.dosbox.Start(DoorStep(kCommandLine, {"SET PETRELWAIT=6"}));
  // Killed as soon as petrel runs for the call.
  auto until = Clock::now() + std::chrono::seconds(60);
  while (bridge_test::ChildrenOf(b.bridge.pid()).empty() && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(b.bridge.Stop(SIGKILL), 128 + SIGKILL);
  b.dosbox.Wait();
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "250");
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
}

TEST(DosBoxDoorStep, CtrlBreakWhileWaitingWithdrawsTheCall) {
  BoardInDosBox b;
  b.StartBridge({"C:\\QBBS"}, FAKE_PETREL_BIN, {{"FAKE_PETREL_SLEEP_MS", "3000"}});
  // BRK.COM runs PETREL.COM and sends it Ctrl-Break a second later, while petrel (here
  // one that takes three seconds) still runs on the host.
  DosBoxRun run = b.dosbox.Run(DoorStep("BRK -x 45 2 - - - 2400 c:\\qbbs c:\\tag"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "255");
  EXPECT_EQ(Text(ReadFile(b.C() + "/OUT.TXT")), "^C\r\n");
  // petrel finishes on the host; the bridge finds the call withdrawn and answers nothing.
  EXPECT_TRUE(b.bridge.WaitForLog("not answered: the request was withdrawn", 20000))
      << b.bridge.Log();
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// ---- the board's own screen --------------------------------------------------------

// The text screen as SCR.COM wrote it (80 x 25 cells of character and attribute, then
// the cursor's column and row), or as a PC's console shows bytes.
struct TextScreen {
  std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
  std::set<int> attributes;
  int column = 0, row = 0;  // 0-based
};

TextScreen ReadScreen(const std::string& path) {
  ByteVec b = ReadFile(path);
  TextScreen screen;
  EXPECT_EQ(b.size(), 4002u) << path;
  if (b.size() != 4002) return screen;
  for (int i = 0; i < 2000; ++i) {
    screen.rows[i / 80][i % 80] = static_cast<char>(b[2 * i]);
    screen.attributes.insert(b[2 * i + 1]);
  }
  screen.column = b[4000];
  screen.row = b[4001];
  return screen;
}

// What the console shows for the bytes on a cleared screen: each byte its glyph at the
// cursor, save BEL (nothing; DOSBox-X blanks the cell under the cursor), BS (a column
// back), CR (the first column) and LF (the next row); past the last column the next
// row; past the last row the screen scrolls.
TextScreen ConsoleShows(const std::string& bytes) {
  const bool belBlanks = TestEmulator() == dosbox_test::Emulator::kDosBoxX;
  TextScreen s;
  s.attributes = {0x07};
  auto nextRow = [&] {
    if (++s.row == 25) {
      s.rows.erase(s.rows.begin());
      s.rows.push_back(std::string(80, ' '));
      s.row = 24;
    }
  };
  for (char c : bytes) {
    if (c == 7) {
      if (belBlanks) s.rows[s.row][s.column] = ' ';
      continue;
    }
    if (c == 8) {
      if (s.column > 0) --s.column;
    } else if (c == 13) {
      s.column = 0;
    } else if (c == 10) {
      nextRow();
    } else {
      s.rows[s.row][s.column] = c;
      if (++s.column == 80) {
        s.column = 0;
        nextRow();
      }
    }
  }
  return s;
}

void ExpectScreen(const TextScreen& got, const TextScreen& want) {
  for (int r = 0; r < 25; ++r) EXPECT_EQ(got.rows[r], want.rows[r]) << "row " << r + 1;
  EXPECT_EQ(got.attributes, want.attributes);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.row, want.row);
}

// The same call twice: its screen redirected to C:\OUT.TXT (errorlevel in EL.TXT), then
// on the cleared console (errorlevel in ELS.TXT), which SCR.COM writes to C:\SCREEN.BIN.
std::vector<std::string> RedirectedThenOnTheConsole(const std::string& commandLine) {
  std::vector<std::string> lines = DoorStep(commandLine, {"@echo off"});
  lines.push_back("cls");
  lines.push_back(commandLine);
  for (const std::string& l : CaptureErrorlevel("ELS.TXT")) lines.push_back(l);
  lines.push_back("SCR");
  return lines;
}

// Every code the screen draws as a glyph (1 to 31 but BEL, BS, LF and CR, and DEL)
// comes from the transcript as its glyph. In a file it is its byte; on the console it
// is drawn, never acted on: ESC "[2J" clears nothing, TAB is not expanded. BEL, BS and
// CR still act, and a glyph in the last column wraps, scrolling at the bottom.
TEST(DosBoxScreen, ControlCodesAreGlyphsOnTheConsoleAndBytesInAFile) {
  // The glyphs of the PC character set, written here from its chart.
  // clang-format off
  const std::pair<int, const char*> glyphs[] = {
      {1, "☺"}, {2, "☻"}, {3, "♥"}, {4, "♦"}, {5, "♣"}, {6, "♠"}, {9, "○"}, {11, "♂"}, {12, "♀"}, {14, "♫"},
      {15, "☼"}, {16, "►"}, {17, "◄"}, {18, "↕"}, {19, "‼"}, {20, "¶"}, {21, "§"}, {22, "▬"}, {23, "↨"},
      {24, "↑"}, {25, "↓"}, {26, "→"}, {27, "←"}, {28, "∟"}, {29, "↔"}, {30, "▲"}, {31, "▼"}, {127, "⌂"}};
  auto glyph = [&](int code) {
    for (auto& [c, utf8] : glyphs)
      if (c == code) return std::string(utf8);
    ADD_FAILURE() << code;
    return std::string();
  };
  // clang-format on
  std::string transcript, bytes;  // what petrel shows; what DOS is to get
  auto text = [&](const std::string& t) {
    transcript += t;
    for (char c : t) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  };
  auto code = [&](int c) {
    transcript += glyph(c);
    bytes += static_cast<char>(c);
  };
  text(std::string(79, 'x'));
  code(1);  // in the last column
  text("A\n");
  for (int n = 0; n < 18; ++n) text("line " + std::to_string(n) + "\n");
  text("codes:");
  for (auto& [c, utf8] : glyphs) code(c);
  text("\nname: A");
  code(27);
  text("[2J");
  code(1);
  code(127);
  text("Z tab");
  code(9);
  text("X\nabc\rXq\bp\a\nend row\n");
  text(std::string(79, 'y'));
  code(27);  // in the last column of the last row
  text("B\nlast");

  TextScreen want = ConsoleShows(bytes);
  // The model's own rows, written out: two scrolls took the first two rows away.
  EXPECT_EQ(want.rows[0].substr(0, 7), "line 0 ");
  EXPECT_EQ(want.rows[19].substr(0, 21), "name: A\x1B[2J\x01\x7FZ tab\tX ");
  // The BEL after the "p" leaves the "c" under the cursor (DOSBox-X blanks it).
  EXPECT_EQ(want.rows[20].substr(0, 4),
            TestEmulator() == dosbox_test::Emulator::kDosBoxX ? "Xp  " : "Xpc ");
  EXPECT_EQ(want.rows[22], std::string(79, 'y') + "\x1B");
  EXPECT_EQ(want.rows[24].substr(0, 5), "last ");
  EXPECT_EQ(want.column, 4);
  EXPECT_EQ(want.row, 24);

  BoardInDosBox b;
  WriteFile(b.scratch / "screen.txt", transcript);
  std::vector<std::string> args = {"--petrel", FAKE_PETREL_BIN, "C:\\QBBS"};
  b.bridge.Start(
      args, {{"PETREL_DRIVES", "C=" + b.C()}, {"FAKE_PETREL_SCREEN", b.scratch / "screen.txt"}},
      b.scratch / "bridge.log");
  ASSERT_TRUE(b.bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << b.bridge.Log();
  DosBoxRun run = b.dosbox.Run(RedirectedThenOnTheConsole(kCommandLine));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "7");
  EXPECT_EQ(Text(ReadFile(b.C() + "/ELS.TXT")), "7\r\n");
  EXPECT_EQ(Text(ReadFile(b.C() + "/OUT.TXT")), bytes);
  ExpectScreen(ReadScreen(b.C() + "/SCREEN.BIN"), want);
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A caller whose name holds ESC "[2J", Ctrl-A and DEL, through the real petrel: the
// redirected screen holds those bytes; the console shows them in the name's cells,
// and the rows before it are still there.
TEST(DosBoxScreen, ACallersNameWithControlCodesLeavesTheBoardsScreenAlone) {
  const std::string name = "John\x1B[2J\x01\x7FPublic";
  faults::PetrelBoard direct;
  direct.user.userName = name;
  direct.Write();
  faults::ChildResult d = faults::RunChild(PETREL_BIN, direct.Options());
  ASSERT_EQ(d.exitCode, 0) << d.err;
  std::string bytes = DosScreenOf(d.out);
  ASSERT_NE(bytes.find("    User Name     = " + name + "\r\n"), std::string::npos) << bytes;

  BoardInDosBox b;
  b.board.user.userName = name;
  b.board.Write();
  b.StartBridge();
  DosBoxRun run = b.dosbox.Run(RedirectedThenOnTheConsole(kCommandLine));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(DoorStepErrorlevel(b.C()), "0");
  EXPECT_EQ(Text(ReadFile(b.C() + "/ELS.TXT")), "0\r\n");
  EXPECT_EQ(Text(ReadFile(b.C() + "/OUT.TXT")), bytes);
  TextScreen got = ReadScreen(b.C() + "/SCREEN.BIN");
  ExpectScreen(got, ConsoleShows(bytes));
  int nameRow = -1;
  for (int r = 0; r < 25; ++r)
    if (got.rows[r] == "    User Name     = " + name + std::string(80 - 20 - name.size(), ' '))
      nameRow = r;
  EXPECT_GE(nameRow, 1);
  if (nameRow >= 1) {
    EXPECT_EQ(got.rows[nameRow - 1].substr(0, 20), "    Start Date    = ");
  }
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// The errorlevel written to C:\<file> as "ok" when it is exactly `n`, else "bad".
std::vector<std::string> CheckErrorlevel(const std::string& file, int n) {
  std::string tag = file.substr(0, file.find('.'));
  std::vector<std::string> lines;
  if (n < 255) lines.push_back("if errorlevel " + std::to_string(n + 1) + " goto " + tag + "bad");
  lines.push_back("if errorlevel " + std::to_string(n) + " goto " + tag + "ok");
  lines.push_back(":" + tag + "bad");
  lines.push_back("echo bad> C:\\" + file);
  lines.push_back("goto " + tag + "done");
  lines.push_back(":" + tag + "ok");
  lines.push_back("echo ok> C:\\" + file);
  lines.push_back(":" + tag + "done");
  return lines;
}

// How long a door step through PETREL.COM and the bridge takes against the same
// emulator that runs the same batch file with `echo` for PETREL.COM, in the same run,
// and how soon the answer follows the request (both seen from the host). The batch
// file checks the errorlevel in a few lines, not with the ladder of CaptureErrorlevel:
// DOSBox-X, whose cycles=max slows down while PETREL.COM idles through its three
// seconds, runs the ladder after that about 0.2 s slower than at its start. The caller
// waits the three seconds PETREL.COM keeps the screen up, and little more: petrel itself does not
// pause when the bridge runs it. Three rounds of each, taken in turn; the fastest of each counts
// (the machine is shared, and the least disturbed round is the truest). On a loaded machine
// (the whole suite at once) all three rounds can be disturbed (3.31 to 3.36 s beyond the
// emulator alone, against about 3.07 s on a quiet one), so while the fastest is still beyond
// a bound, more rounds are taken, up to eight: a door step that is slow in itself is slow in
// every one of them.
std::vector<std::string> TimedDoorStep(const std::string& commandLine) {
  std::vector<std::string> lines = {commandLine + " > C:\\OUT.TXT"};
  for (const std::string& l : CheckErrorlevel("EL.TXT", 0)) lines.push_back(l);
  return lines;
}

TEST(DosBoxDoorStep, TheBridgeAddsLittleToACall) {
  testing_support::TempDir emptyScratch, emptyC;
  DosBox empty(emptyScratch.path(), emptyC.path());
  BoardInDosBox b;
  b.StartBridge();
  constexpr double kBeyond = 3.3, kLatency = 0.3;
  double dosboxSeconds = 1e9, doorSeconds = 1e9, latency = 1e9;
  int rounds = 0;
  while (rounds < 3 ||
         (rounds < 8 && (doorSeconds - dosboxSeconds >= kBeyond || latency >= kLatency))) {
    ++rounds;
    dosboxSeconds = std::min(dosboxSeconds, empty.Run(TimedDoorStep("echo x")).seconds);
    ASSERT_EQ(Text(ReadFile(emptyC.path() + "/EL.TXT")), "ok\r\n");
    std::atomic<bool> done{false};
    std::optional<Clock::time_point> requested, answered;
    std::thread watcher([&] {
      while (!done) {
        auto now = Clock::now();
        if (!requested && testing_support::PathExists(b.C() + "/qbbs/PETREL.REQ")) requested = now;
        if (requested && !answered && testing_support::PathExists(b.C() + "/qbbs/PETREL.ANS"))
          answered = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    DosBoxRun run = b.dosbox.Run(TimedDoorStep(kCommandLine));
    done = true;
    watcher.join();
    ASSERT_EQ(Text(ReadFile(b.C() + "/EL.TXT")), "ok\r\n");
    ASSERT_TRUE(requested && answered) << b.bridge.Log();
    doorSeconds = std::min(doorSeconds, run.seconds);
    latency = std::min(latency, std::chrono::duration<double>(*answered - *requested).count());
  }
  double beyond = doorSeconds - dosboxSeconds;
  std::printf(
      "%s alone %.2f s; door step through the bridge %.2f s, %.2f s beyond the emulator alone; "
      "answer %.3f s after the request (fastest of %d)\n",
      dosbox_test::EmulatorName(TestEmulator()), dosboxSeconds, doorSeconds, beyond, latency,
      rounds);
  RecordProperty("beyond_dosbox_ms", static_cast<int>(beyond * 1000));
  RecordProperty("answer_latency_ms", static_cast<int>(latency * 1000));
  RecordProperty("rounds", rounds);
  EXPECT_LT(beyond, kBeyond);
  EXPECT_LT(latency, kLatency);
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// PETREL.COM takes from an answer to its call only an exit code of three decimal
// digits from 000 to 255 followed by CR LF; any other answer ends the call with
// errorlevel 252 and a line saying so (never with the code cut to a byte: 999 is not
// 231), an answer cut short too, wherever it ends after the bytes it has of the
// call's identity. The host side here is the test itself, answering each call with
// its case.
TEST(DosBoxDoorStep, AnAnswerWithoutAnExitCodeFrom000To255EndsWith252) {
  const std::string bad =
      "PETREL: the answer of petrel-bridge holds no exit code from 000 to 255.\r\n";
  struct Case {
    const char* rest;  // the answer after the call's identity line
    int errorlevel;
    size_t length = std::string::npos;  // the answer cut to so many bytes
  } cases[] = {{"000\r\nscreen\r\n", 0},
               {"254\r\nscreen\r\n", 254},
               {"255\r\nscreen\r\n", 255},
               {"256\r\nscreen\r\n", 252},
               {"999\r\nscreen\r\n", 252},
               {"25x\r\nscreen\r\n", 252},
               {"-01\r\nscreen\r\n", 252},
               {"007xyscreen\r\n", 252},
               // Cut short: after the identity, in the exit code, before its LF, in
               // the identity, and nothing at all.
               {"", 252},
               {"00", 252},
               {"000\r", 252},
               {"000\r\nscreen\r\n", 252, 20},
               {"000\r\nscreen\r\n", 252, 0}};
  BoardInDosBox b;
  std::vector<std::string> batch = {"@echo off"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string n = std::to_string(i);
    batch.push_back(std::string(kCommandLine) + " > C:\\OUT" + n + ".TXT");
    for (const std::string& l : CheckErrorlevel("EL" + n + ".TXT", cases[i].errorlevel))
      batch.push_back(l);
  }
  std::atomic<bool> done{false};
  std::thread standIn([&] {
    std::string last;
    size_t next = 0;
    const std::string dir = b.C() + "/qbbs";
    while (!done && next < std::size(cases)) {
      std::string request = Text(ReadFile(dir + "/PETREL.REQ"));
      size_t end = request.find("\r\n", 10);
      if (end != std::string::npos && request.substr(10, end - 10) != last) {
        last = request.substr(10, end - 10);
        std::string answer = "PETREL 1\r\n" + last + "\r\n" + cases[next].rest;
        WriteFile(dir + "/PETREL.ATM", answer.substr(0, cases[next].length));
        fs::rename(dir + "/PETREL.ATM", dir + "/PETREL.ANS");
        ++next;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  DosBoxRun run = b.dosbox.Run(batch);
  done = true;
  standIn.join();
  EXPECT_EQ(run.exitCode, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string n = std::to_string(i);
    std::string screen = Text(ReadFile(b.C() + "/OUT" + n + ".TXT"));
    EXPECT_EQ(Text(ReadFile(b.C() + "/EL" + n + ".TXT")), "ok\r\n")
        << cases[i].rest << " should give " << cases[i].errorlevel << "; screen: " << screen;
    EXPECT_EQ(screen, cases[i].errorlevel == 252 ? bad : "screen\r\n") << cases[i].rest;
  }
  EXPECT_EQ(bridge_test::ProtocolFilesIn(b.C() + "/qbbs"), std::vector<std::string>{});
}

// The BIOS midnight flag, which DOS needs to advance its date, is still set after a
// door step: PETREL.COM reads the tick count from the BIOS data area, not through INT
// 1Ah function 0, which clears it (FLG.COM hooks INT 1Ah to clear it as a PC BIOS does).
// DOSBox-X's own DOS clears the flag whenever a program writes a file (without
// advancing the date), and a door step writes its request: there the flag is gone
// whatever PETREL.COM does, which the case states, so that a DOSBox-X that keeps it
// shows here.
TEST(DosBoxDoorStep, TheMidnightFlagSurvivesADoorStep) {
  BoardInDosBox b;
  b.StartBridge();
  std::vector<std::string> batch = {"FLG -x 45 2 - - - 2400 c:\\qbbs c:\\tag > C:\\OUT.TXT"};
  const int flagAfter = TestEmulator() == dosbox_test::Emulator::kDosBoxX ? 0 : 1;
  for (const std::string& l : CheckErrorlevel("FLAG.TXT", flagAfter)) batch.push_back(l);
  DosBoxRun run = b.dosbox.Run(batch);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(Text(ReadFile(b.C() + "/OUT.TXT")).find("Files Written"), std::string::npos)
      << Text(ReadFile(b.C() + "/OUT.TXT"));
  EXPECT_EQ(Text(ReadFile(b.C() + "/FLAG.TXT")), "ok\r\n");
  EXPECT_EQ(b.bridge.Stop(), 0);
}

}  // namespace
