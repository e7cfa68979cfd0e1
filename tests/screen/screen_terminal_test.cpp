// The screen services at a terminal: the child runs on a pseudo-terminal, keys are
// typed into its master side, and what the terminal receives is read back.
#include <termios.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

struct Typed {
  std::string bytes;
  int pauseAfterMs = 0;  // before the next bytes are typed
};

struct TerminalRun {
  int exitCode = -1;
  std::string screen;   // every byte the terminal received
  std::string reports;  // the child's standard error
  termios before{};     // the terminal's modes before and after the run
  termios after{};
};

// The steps begin with "start"; the child is told to report "ready" after it, and the
// keys are typed from then on (once it waits for them).
TerminalRun RunOnTerminal(const std::vector<std::string>& steps, const std::vector<Typed>& keys,
                          int sigintAfterMs = -1) {
  testing_support::ChildOptions options;
  options.args = steps;
  options.args.insert(options.args.begin() + 1, "ready");  // right after "start"
  options.inputMode = testing_support::Input::kTerminal;
  options.inputWhenErrorHas = "ready\n";
  for (const Typed& t : keys)
    options.keys.push_back({t.bytes, t.pauseAfterMs > 0 ? t.pauseAfterMs : 50});
  options.sigintAfterMs = sigintAfterMs;
  options.timeoutSeconds = 20;
  testing_support::ChildResult r = testing_support::RunChild(SCREEN_CHILD_BIN, options);
  TerminalRun run;
  run.exitCode = r.exitCode;
  run.screen = r.out;
  run.reports = r.err;
  run.before = r.terminalBefore;
  run.after = r.terminalAfter;
  if (run.reports.rfind("ready\n", 0) == 0) run.reports.erase(0, 6);
  return run;
}

std::string Keys(std::vector<int> codes) {
  std::string s;
  for (int c : codes) s += "key " + std::to_string(c) + "\n";
  return s;
}

TEST(ScreenTerminalKeys, EscapeSequencesBecomeExtendedKeys) {
  struct Case {
    std::string typed;
    std::vector<int> keys;
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[A", {0, 72}},      {"\x1b[B", {0, 80}},     {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},      {"\x1bOA", {0, 72}},     {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},     {"\x1b[H", {0, 71}},     {"\x1b[F", {0, 79}},
      {"\x1b[1~", {0, 71}},     {"\x1b[4~", {0, 79}},    {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},     {"\x1bOP", {0, 59}},     {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},    {"\x1b[21~", {0, 68}},   {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},   {"\x1b[[A", {0, 59}},    {"\x1b[1;5A", {0, 72}},
      // Sequences that name no PC key are consumed whole, whatever their length.
      {"\x1b[200~x", {0, 255, 'x'}},
      {"\x1b[?1;2;3;4;5;6;7;8;9;10;11;12cy", {0, 255, 'y'}},
      {"\x1bOzq", {0, 255, 'q'}},
      // Backspace (127 or 8) and Enter.
      {"\x7f", {8}},            {"\b", {8}},             {"\r", {13}},
      {"a\x1b[Ab", {'a', 0, 72, 'b'}},
  };
  // clang-format on
  for (const Case& c : cases) {
    TerminalRun run =
        RunOnTerminal({"start", "keys:" + std::to_string(c.keys.size())}, {{c.typed, 100}});
    EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(c.typed) << run.reports;
    EXPECT_EQ(run.reports, Keys(c.keys)) << testing::PrintToString(c.typed);
  }
}

TEST(ScreenTerminalKeys, LoneEscapeIsTwentySeven) {
  TerminalRun run = RunOnTerminal({"start", "keys:3"}, {{"\x1b", 300}, {"[A", 100}});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  EXPECT_EQ(run.reports, Keys({27, '[', 'A'}));
}

TEST(ScreenTerminalKeys, EscapeThenAnOrdinaryKey) {
  TerminalRun run = RunOnTerminal({"start", "keys:2"}, {{"\x1bq", 100}});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  EXPECT_EQ(run.reports, Keys({27, 'q'}));
}

TEST(ScreenTerminalKeys, SecondHalfOfAnExtendedKeyIsWaitingAndTypedAhead) {
  TerminalRun run = RunOnTerminal(
      {"start", "sleep:400", "ahead", "keys:1", "waiting", "keys:1", "waiting"}, {{"\x1b[B", 100}});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  EXPECT_EQ(run.reports, "ahead 1\nkey 0\nwaiting 1\nkey 80\nwaiting 0\n");
}

TEST(ScreenTerminalKeys, RawModeWhileRunningAndRestoredAfter) {
  // Typed text is not echoed by the terminal and no line is needed.
  TerminalRun run = RunOnTerminal({"start", "keys:1"}, {{"Z", 100}});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  EXPECT_EQ(run.reports, Keys({'Z'}));
  EXPECT_EQ(run.screen.find('Z'), std::string::npos) << testing::PrintToString(run.screen);
  EXPECT_EQ(run.after.c_lflag & (ICANON | ECHO | ISIG),
            run.before.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
  EXPECT_EQ(run.after.c_oflag, run.before.c_oflag);
}

TEST(ScreenTerminalBreak, CtrlCWhileWaitingForAKey) {
  TerminalRun run = RunOnTerminal({"start", "keys:1", "w:never"}, {{"\x03", 300}});
  EXPECT_EQ(run.exitCode, 255) << run.reports;
  EXPECT_EQ(run.reports, "");
  EXPECT_NE(run.screen.find("^C"), std::string::npos) << testing::PrintToString(run.screen);
  EXPECT_EQ(run.screen.find("never"), std::string::npos);
  EXPECT_EQ(run.after.c_lflag & (ICANON | ECHO), run.before.c_lflag & (ICANON | ECHO));
}

TEST(ScreenTerminalBreak, SigintWhileWriting) {
  TerminalRun run = RunOnTerminal({"start", "spin"}, {}, 200);
  EXPECT_EQ(run.exitCode, 255) << run.reports;
  EXPECT_NE(run.screen.find("^C"), std::string::npos);
}

TEST(ScreenTerminalOutput, RowsDrawnAtAbsolutePositionsInColour) {
  TerminalRun run = RunOnTerminal(
      {"start", "clear", "fg:14", "bg:1", "w:Hi\xe1\x01", "m:3,2", "fg:20", "w:!"}, {});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  const std::string& s = run.screen;
  // Row 1: yellow on blue "Hi", sharp s, smiling face; then the rest in grey on black.
  EXPECT_NE(s.find("\x1b[1;1H\x1b[0;93;44mHi\xc3\x9f\xe2\x98\xba\x1b[0;37;40m "), std::string::npos)
      << testing::PrintToString(s);
  // Row 2: blinking red (20 = 4 OR 80h) on blue at column 3.
  EXPECT_NE(s.find("\x1b[2;1H\x1b[0;37;40m  \x1b[0;31;44;5m!"), std::string::npos)
      << testing::PrintToString(s);
  // The terminal cursor follows the screen cursor.
  EXPECT_NE(s.find("\x1b[2;4H"), std::string::npos);
  // Nothing switches to the alternate screen.
  EXPECT_EQ(s.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(s.find("\x1b[?47h"), std::string::npos);
}

TEST(ScreenTerminalOutput, AtExitTheCursorIsOnTheLineAfterTheLastUsedRow) {
  TerminalRun run = RunOnTerminal({"start", "clear", "l:one", "l:two", "l:", "m:1,1"}, {});
  EXPECT_EQ(run.exitCode, 0) << run.reports;
  const std::string& s = run.screen;
  size_t at = s.rfind("\x1b[0m\x1b[2;1H\r");
  ASSERT_NE(at, std::string::npos) << testing::PrintToString(s);
  EXPECT_NE(s.find('\n', at), std::string::npos);
}

TEST(ScreenTerminalOutput, BellAndToneRingTheTerminalBell) {
  TerminalRun bell = RunOnTerminal({"start", "clear", "w:a\ab"}, {});
  EXPECT_NE(bell.screen.find('\a'), std::string::npos);
  TerminalRun tone = RunOnTerminal({"start", "tone:2000", "stoptone"}, {});
  EXPECT_NE(tone.screen.find('\a'), std::string::npos);
  TerminalRun low = RunOnTerminal({"start", "tone:18"}, {});
  EXPECT_EQ(low.screen.find('\a'), std::string::npos);
}

TEST(ScreenTerminalOutput, RunTimeErrorAfterTheCleanUp) {
  TerminalRun run = RunOnTerminal({"start", "clear", "w:x", "error:103,0DE1"}, {});
  EXPECT_EQ(run.exitCode, 103);
  const std::string& s = run.screen;
  size_t clean = s.rfind("\x1b[0m\x1b[1;1H\r");
  // The program ends the line in CR LF, which the terminal shows as CR CR LF.
  size_t line = s.find("Runtime error 103 at 0000:0DE1\r\r\n");
  ASSERT_NE(clean, std::string::npos) << testing::PrintToString(s);
  ASSERT_NE(line, std::string::npos) << testing::PrintToString(s);
  EXPECT_LT(clean, line);
}

}  // namespace
