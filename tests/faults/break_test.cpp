// Ctrl-Break and the end of input through the real binaries: SIGINT at petrelset's
// prompt and during petrel's search of a large caller log, on a pipe and on a
// pseudo-terminal, and piped answers that end early. Each ends with "^C" and exit
// code 255, touches no output file (earlier drop files stay as they were), leaves the
// terminal as it found it, and leaves the board's files unchanged.
#include <gtest/gtest.h>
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

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void ExpectSameModes(const termios& before, const termios& after) {
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

// ---- petrelset ---------------------------------------------------------------------

struct ConverterBreak {
  const char* name;
  std::string input;
  Input mode;
  std::string sigintWhen;     // empty: no SIGINT, the input just ends
  std::string typeWhen = "";  // type the input once the output holds this
};

// clang-format off
const ConverterBreak kConverterBreaks[] = {
    {"SigintAtTheFirstPrompt", "", Input::kPipeKeptOpen, "Please Enter Path To STATUS.DAT =-> "},
    {"SigintAtTheSecondPrompt", "C:\\TAG\n", Input::kPipeKeptOpen,
     "Please Enter Path To Your Hudson Message Base =-> "},
    {"SigintWhileTyping", "C:\\TA", Input::kPipeKeptOpen, "C:\\TA"},
    {"SigintAtATerminalPrompt", "", Input::kTerminal, "=-> "},
    {"SigintAtATerminalWhileTyping", "c:\\t", Input::kTerminal, "=-> c:\\t", "=-> "},
    {"NoInputAtAll", "", Input::kPipeThenClose, ""},
    {"InputEndsInTheFirstAnswer", "C:\\TA", Input::kPipeThenClose, ""},
    {"InputEndsAfterTheFirstAnswer", "C:\\TAG\n", Input::kPipeThenClose, ""},
    {"InputEndsAfterARefusedAnswer", "\r\n", Input::kPipeThenClose, ""},
    {"InputEndsAfterAnInvalidDirectory", "C:\\TAG\r\nC:\\NOWHERE\r\n", Input::kPipeThenClose, ""},
};
// clang-format on

class PetrelsetBreak : public ::testing::TestWithParam<ConverterBreak> {};

TEST_P(PetrelsetBreak, EndsWithCaretCAnd255AndWritesNothing) {
  const ConverterBreak& c = GetParam();
  ConverterBoard board;
  board.Write();
  Tree before = testing_support::SnapshotTree(board.dir.path());
  auto options = board.Options();
  options.input = c.input;
  options.inputMode = c.mode;
  options.sigintWhenOutputHas = c.sigintWhen;
  options.inputWhenOutputHas = c.typeWhen;
  options.timeoutSeconds = 30;
  ChildResult r = faults::RunChild(PETRELSET_BIN, options);

  EXPECT_EQ(r.exitCode, 255) << r.out << r.err;
  EXPECT_EQ(r.sigintSent, !c.sigintWhen.empty());
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos);
  if (c.mode == Input::kTerminal) {
    // "^C" is drawn on the screen, then the exit clean-up moves the cursor below it.
    EXPECT_NE(r.out.find("^C"), std::string::npos);
    ExpectSameModes(r.terminalBefore, r.terminalAfter);
  } else {
    EXPECT_TRUE(EndsWith(r.out, "^C")) << r.out;
  }
  // No file is created, changed or removed anywhere on the board.
  EXPECT_EQ(testing_support::SnapshotTree(board.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Break, PetrelsetBreak, ::testing::ValuesIn(kConverterBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- petrel --------------------------------------------------------------------

struct GeneratorBreak {
  const char* name;
  Input mode;
};

class PetrelBreak : public ::testing::TestWithParam<GeneratorBreak> {};

// SIGINT once "Building" is shown, while the search reads a sparse caller log of four
// gigabytes: the flag is acted on at the next line written, before any drop file.
TEST_P(PetrelBreak, DuringTheLogSearchLeavesEarlierDropFiles) {
  PetrelBoard board;
  board.Write();
  const std::string log = board.dir / "tag/data/callers.log";
  fs::resize_file(log, 4ull << 30);
  const std::string earlier = "drop file of the caller before";
  for (const char* dir : {"qbbs", "hudson"})
    for (const char* f : {"EXITINFO.BBS", "ALIAS.BBS", "COMBINED.BBS"})
      testing_support::WriteFile(board.dir / (std::string(dir) + "/" + f), earlier + " " + f);
  testing_support::TempDir aside;
  fs::rename(log, aside / "callers.log");
  Tree before = testing_support::SnapshotTree(board.dir.path());
  fs::rename(aside / "callers.log", log);

  auto options = board.Options();
  options.inputMode = GetParam().mode;
  options.sigintWhenOutputHas = "Building  QBBS Files Needed For Corvid";
  options.timeoutSeconds = 60;
  ChildResult r = faults::RunChild(PETREL_BIN, options);

  EXPECT_EQ(r.exitCode, 255) << r.out << r.err;
  EXPECT_TRUE(r.sigintSent);
  // The break stops the run at the next line written, before any drop file.
  EXPECT_EQ(r.out.find("Last Caller"), std::string::npos) << "stopped at the first line";
  if (GetParam().mode == Input::kTerminal) {
    EXPECT_NE(r.out.find("^C"), std::string::npos);
    ExpectSameModes(r.terminalBefore, r.terminalAfter);
  } else {
    // The signal is sent as soon as "Building" shows; it may land before the break
    // check that follows that very line, or during the search: either way the run
    // stops at a line before any drop file.
    EXPECT_TRUE(EndsWith(r.out, "    Connect Speed = 2400\n^C") ||
                EndsWith(r.out, "    Building  QBBS Files Needed For Corvid\n^C"))
        << r.out;
  }
  EXPECT_EQ(fs::file_size(log), 4ull << 30);
  fs::rename(log, aside / "callers.log");
  EXPECT_EQ(testing_support::SnapshotTree(board.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Break, PetrelBreak,
                         ::testing::Values(GeneratorBreak{"OnAPipe", Input::kPipeThenClose},
                                           GeneratorBreak{"AtATerminal", Input::kTerminal}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
