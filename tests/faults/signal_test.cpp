// The end of a run by SIGTERM, SIGHUP or SIGQUIT, and a reader of standard output
// that goes away, through the real binaries. A signal at a prompt or in a pause ends
// the program at once, as by that signal, with the terminal restored; a signal at any
// moment leaves every output whole or as it was, and no temporary file behind. A
// closed pipe on standard output never stops a run: the files are written and the
// exit code is that of a run on a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::ChildResult;
using faults::ConverterBoard;
using faults::Input;
using faults::PetrelBoard;
using faults::Tree;
using testing_support::ByteVec;
using testing_support::ReadFile;

void ExpectTerminalRestored(const ChildResult& r) {
  EXPECT_EQ(r.terminalBefore.c_lflag, r.terminalAfter.c_lflag);
  EXPECT_EQ(r.terminalBefore.c_iflag, r.terminalAfter.c_iflag);
  EXPECT_EQ(r.terminalBefore.c_cflag, r.terminalAfter.c_cflag);
  EXPECT_TRUE(r.terminalAfter.c_lflag & ECHO);
  EXPECT_TRUE(r.terminalAfter.c_lflag & ICANON);
}

// Ended as by the signal, soon after it was sent (long before any pause would end).
void ExpectEndedBy(const ChildResult& r, int sig) {
  EXPECT_EQ(r.exitCode, 128 + sig) << r.out << r.err;
  ASSERT_GE(r.signalSentMs, 0) << "the signal was never sent";
  EXPECT_LT(r.elapsedMs - r.signalSentMs, 1500)
      << "ended " << r.elapsedMs - r.signalSentMs << " ms after the signal";
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos);
}

struct SignalCase {
  const char* name;
  int sig;
};
const SignalCase kSignals[] = {{"Term", SIGTERM}, {"Hup", SIGHUP}, {"Quit", SIGQUIT}};

class AtAPrompt : public ::testing::TestWithParam<SignalCase> {};

// petrelset on a terminal in raw mode, sent the signal when `signalWhen` shows after
// `input` was typed at the first prompt: it ends at once and touches nothing.
void ExpectPetrelsetEndsAndTouchesNothing(int sig, const std::string& input,
                                          const std::string& signalWhen) {
  ConverterBoard board;
  board.Write();
  Tree before = testing_support::SnapshotTree(board.dir.path());
  auto options = board.Options();
  options.inputMode = Input::kTerminal;
  options.input = input;
  if (!input.empty()) options.inputWhenOutputHas = "=-> ";
  options.signalWhenOutputHas = signalWhen;
  options.signal = sig;
  options.timeoutSeconds = 30;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);
  ExpectEndedBy(r, sig);
  ExpectTerminalRestored(r);
  EXPECT_EQ(testing_support::SnapshotTree(board.dir.path()), before);
}

// petrelset at its first prompt.
TEST_P(AtAPrompt, PetrelsetEndsAndRestoresTheTerminal) {
  ExpectPetrelsetEndsAndTouchesNothing(GetParam().sig, "", "=-> ");
}

// petrelset in the 2-second pause after a refused answer.
TEST_P(AtAPrompt, PetrelsetEndsInTheRefusalPause) {
  ExpectPetrelsetEndsAndTouchesNothing(GetParam().sig, "\r", "Ain't BLANK!");
}

// petrel in its final 3-second pause: the drop files are all written, whole.
TEST_P(AtAPrompt, PetrelEndsInTheFinalPauseWithItsFilesWhole) {
  PetrelBoard board;
  board.Write();
  Tree inputs = board.Inputs();
  auto options = board.Options();
  options.inputMode = Input::kTerminal;
  options.signalWhenOutputHas = "Files Written";
  options.signal = GetParam().sig;
  options.timeoutSeconds = 30;
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  ExpectEndedBy(r, GetParam().sig);
  ExpectTerminalRestored(r);
  EXPECT_EQ(board.Inputs(), inputs);
  for (const char* dir : {"qbbs", "hudson"}) {
    EXPECT_EQ(ReadFile(board.dir / (std::string(dir) + "/EXITINFO.BBS")).size(), 644u) << dir;
    EXPECT_EQ(ReadFile(board.dir / (std::string(dir) + "/ALIAS.BBS")),
              faults::ExpectedAlias("Stormy Petrel"));
    EXPECT_EQ(ReadFile(board.dir / (std::string(dir) + "/COMBINED.BBS")),
              faults::ExpectedCombined({1, 3}));
  }
  EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, AtAPrompt, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGTERM at moments spread over the writing of the drop files (after the last
// summary line before them): each drop file is the earlier caller's or the whole new
// one, never a part, and nothing else is left in the directories.
TEST(SignalAtAnyMoment, PetrelDropFilesAreWholeOrAsTheyWere) {
  const std::vector<std::string> names = {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"};
  int newFiles = 0, earlierFiles = 0;
  for (int delayUs : {0, 100, 200, 400, 700, 1000, 1500, 2500, 4000, 8000}) {
    SCOPED_TRACE("delay " + std::to_string(delayUs) + " us");
    PetrelBoard board;
    board.Write();
    for (const char* dir : {"qbbs", "hudson"})
      for (const auto& f : names)
        testing_support::WriteFile(board.dir / (std::string(dir) + "/" + f), "earlier " + f);
    auto options = board.Options();
    options.signalWhenOutputHas = "Alias Pointer";
    options.signalDelayUs = delayUs;
    options.timeoutSeconds = 30;
    ChildResult r = faults::RunChild(PETREL_BIN, options);
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.out << r.err;
    for (const char* dir : {"qbbs", "hudson"}) {
      for (const auto& f : names) {
        ByteVec got = ReadFile(board.dir / (std::string(dir) + "/" + f));
        std::string earlier = "earlier " + f;
        if (got == ByteVec(earlier.begin(), earlier.end())) {
          ++earlierFiles;
          continue;
        }
        ++newFiles;
        if (f == "EXITINFO.BBS") {
          EXPECT_EQ(got.size(), 644u) << dir << "/" << f;
        } else if (f == "ALIAS.BBS") {
          EXPECT_EQ(got, faults::ExpectedAlias("Stormy Petrel")) << dir;
        } else {
          EXPECT_EQ(got, faults::ExpectedCombined({1, 3})) << dir;
        }
      }
    }
    EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
  }
  // How the moments fell (for the record; both kinds are expected over the spread).
  std::cout << "new files " << newFiles << ", earlier files " << earlierFiles << "\n";
}

// The same for petrelset, from the start of MSGCFG.DAT on.
TEST(SignalAtAnyMoment, PetrelsetFilesAreWholeOrAsTheyWere) {
  const std::vector<std::string> names = {"QUICKCFG.DAT", "MSGCFG.DAT", "FILECFG.DAT",
                                          "LIMITS.CTL"};
  Tree whole;
  {
    ConverterBoard board;
    board.Write();
    ChildResult r = faults::RunChild(PETRELSET_BIN, board.Options());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const auto& f : names) whole[f] = ReadFile(board.dir / ("qbbs/" + f));
  }
  for (int delayUs : {0, 100, 200, 400, 700, 1000, 1500, 2500, 4000}) {
    SCOPED_TRACE("delay " + std::to_string(delayUs) + " us");
    ConverterBoard board;
    board.Write();
    for (const auto& f : names)
      testing_support::WriteFile(board.dir / ("qbbs/" + f), "earlier " + f);
    auto options = board.Options();
    options.signalWhenOutputHas = "Building QUICKCFG.DAT";
    options.signalDelayUs = delayUs;
    options.timeoutSeconds = 30;
    ChildResult r = faults::RunChild(PETRELSET_BIN, options);
    EXPECT_TRUE(r.exitCode == 128 + SIGTERM || r.exitCode == 0) << r.exitCode << r.out << r.err;
    for (const auto& f : names) {
      ByteVec got = ReadFile(board.dir / ("qbbs/" + f));
      std::string earlier = "earlier " + f;
      EXPECT_TRUE(got == ByteVec(earlier.begin(), earlier.end()) || got == whole[f])
          << f << ": " << got.size() << " bytes";
    }
    EXPECT_EQ(faults::LeftoverTemporaries(board.dir.path()), std::vector<std::string>{});
  }
}

// Standard output read for 10 bytes and then closed (`| head -c 10`): the run goes
// on without its screen, writes every file and ends as on a terminal.
TEST(ClosedOutput, PetrelWritesItsDropFilesAndEndsZero) {
  PetrelBoard board;
  board.Write();
  auto options = board.Options();
  options.readOutputBytes = 10;
  ChildResult r = faults::RunChild(PETREL_BIN, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.size(), 10u);
  for (const char* dir : {"qbbs", "hudson"}) {
    EXPECT_EQ(ReadFile(board.dir / (std::string(dir) + "/EXITINFO.BBS")).size(), 644u) << dir;
    EXPECT_EQ(ReadFile(board.dir / (std::string(dir) + "/COMBINED.BBS")),
              faults::ExpectedCombined({1, 3}));
  }
}

TEST(ClosedOutput, PetrelsetWritesItsFilesAndEndsZero) {
  ConverterBoard board;
  board.Write();
  auto options = board.Options();
  options.readOutputBytes = 10;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(board.dir / "qbbs/QUICKCFG.DAT").size(), 2084u);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/MSGCFG.DAT").size(), 200u * 148);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/FILECFG.DAT").size(), 200u * 234);
  EXPECT_EQ(ReadFile(board.dir / "qbbs/LIMITS.CTL").size(), 256u * 8 + 10 * 1 + 90 * 2 + 156 * 3);
}

}  // namespace
