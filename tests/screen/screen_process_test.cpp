// The screen services in a real process whose standard output is a pipe: the plain
// transcript, keys from a pipe, Ctrl-Break (SIGINT), the run-time error stop and the
// diagnostic line of a failed file operation.
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

RunResult RunChild(std::vector<std::string> steps, std::string input = {}, int sigintAfterMs = -1) {
  RunOptions options;
  options.args = std::move(steps);
  options.input = std::move(input);
  options.sigintAfterMs = sigintAfterMs;
  options.timeoutSeconds = 30;
  return RunProgram(SCREEN_CHILD_BIN, options);
}

// A byte written to the screen and the UTF-8 the transcript shows for it.
struct Glyph {
  const char* byte;
  const char* utf8;
};

// Each byte written by a call of its own, followed by '-': the transcript holds each
// one's UTF-8, followed by '-', and nothing else.
void ExpectGlyphs(std::span<const Glyph> glyphs) {
  std::vector<std::string> steps = {"start"};
  std::string expected;
  for (const Glyph& g : glyphs) {
    steps.push_back(std::string("w:") + g.byte + "-");
    expected += std::string(g.utf8) + "-";
  }
  RunResult r = RunChild(steps);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST(ScreenTranscript, BytesAsWrittenWithCrLfAsNewline) {
  RunResult r = RunChild({"start", "w:Hello", "l:, world", "w:\x1b\a\x01\b|\n", "l:"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // ESC and Ctrl-A as their glyphs; BEL, BS and LF as they are.
  EXPECT_EQ(r.out, "Hello, world\n\xe2\x86\x90\a\xe2\x98\xba\b|\n\n");
}

// Every code the screen draws as a glyph reaches the transcript as that glyph in
// UTF-8, control codes and DEL too, so no escape sequence passes through.
TEST(ScreenTranscript, ControlCodesAndDelAsTheirGlyphs) {
  // clang-format off
  const Glyph cases[] = {
      {"\x01", "\xe2\x98\xba"},  // U+263A
      {"\x02", "\xe2\x98\xbb"},  // U+263B
      {"\x03", "\xe2\x99\xa5"},  // U+2665
      {"\x04", "\xe2\x99\xa6"},  // U+2666
      {"\x05", "\xe2\x99\xa3"},  // U+2663
      {"\x06", "\xe2\x99\xa0"},  // U+2660
      {"\x09", "\xe2\x97\x8b"},  // U+25CB
      {"\x0b", "\xe2\x99\x82"},  // U+2642
      {"\x0c", "\xe2\x99\x80"},  // U+2640
      {"\x0e", "\xe2\x99\xab"},  // U+266B
      {"\x0f", "\xe2\x98\xbc"},  // U+263C
      {"\x10", "\xe2\x96\xba"},  // U+25BA
      {"\x11", "\xe2\x97\x84"},  // U+25C4
      {"\x12", "\xe2\x86\x95"},  // U+2195
      {"\x13", "\xe2\x80\xbc"},  // U+203C
      {"\x14", "\xc2\xb6"},  // U+00B6
      {"\x15", "\xc2\xa7"},  // U+00A7
      {"\x16", "\xe2\x96\xac"},  // U+25AC
      {"\x17", "\xe2\x86\xa8"},  // U+21A8
      {"\x18", "\xe2\x86\x91"},  // U+2191
      {"\x19", "\xe2\x86\x93"},  // U+2193
      {"\x1a", "\xe2\x86\x92"},  // U+2192
      {"\x1b", "\xe2\x86\x90"},  // U+2190
      {"\x1c", "\xe2\x88\x9f"},  // U+221F
      {"\x1d", "\xe2\x86\x94"},  // U+2194
      {"\x1e", "\xe2\x96\xb2"},  // U+25B2
      {"\x1f", "\xe2\x96\xbc"},  // U+25BC
      {"\x7f", "\xe2\x8c\x82"},  // U+2302
  };
  // clang-format on
  ExpectGlyphs(cases);
}

TEST(ScreenTranscript, CrLfSplitAcrossWriteCalls) {
  RunResult r = RunChild({"start", "w:one\r", "w:\ntwo\r", "w:\n", "w:\r", "w:\r\n"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "one\ntwo\n\r\n");
}

TEST(ScreenTranscript, LoneCrAndLoneLfStayAsTheyAre) {
  RunResult r = RunChild({"start", "w:a\rb", "w:\nc\n\rd\r", "w:e", "w:\r"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The CR written last is kept until the end.
  EXPECT_EQ(r.out, "a\rb\nc\n\rd\re\r");
}

TEST(ScreenTranscript, Cp437AboveOneTwentySevenAsUtf8) {
  // clang-format off
  const Glyph cases[] = {
      {"\xe1", "\xc3\x9f"},        // sharp s
      {"\x80", "\xc3\x87"},        // C cedilla
      {"\x81", "\xc3\xbc"},        // u umlaut
      {"\x9e", "\xe2\x82\xa7"},    // peseta
      {"\xb3", "\xe2\x94\x82"},    // box vertical
      {"\xc9", "\xe2\x95\x94"},    // double down and right
      {"\xdb", "\xe2\x96\x88"},    // full block
      {"\xe3", "\xcf\x80"},        // pi
      {"\xf8", "\xc2\xb0"},        // degree
      {"\xfe", "\xe2\x96\xa0"},    // black square
      {"\xff", "\xc2\xa0"},        // no-break space
  };
  // clang-format on
  ExpectGlyphs(cases);
}

TEST(ScreenTranscript, ClearingMovesColoursAndTonesWriteNothing) {
  RunResult r = RunChild({"start", "w:A", "clear", "m:5,5", "fg:14", "bg:1", "mode", "tone:2000",
                          "stoptone", "sleep:0", "w:B"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "AB");
}

TEST(ScreenBreak, SigintDuringAWaitStopsAtTheNextWrite) {
  // The break only sets the flag: the wait runs on, the next write is shown, and the
  // break check at its end writes "^C" and stops.
  RunResult r = RunChild({"start", "w:before", "sleep:3000", "w:after"}, {}, 500);
  EXPECT_EQ(r.exitCode, 255) << r.err;
  EXPECT_EQ(r.out, "beforeafter^C");
}

TEST(ScreenKeys, PipedBytesAreTheKeys) {
  struct Case {
    std::string input;
    std::vector<int> keys;
  };
  // clang-format off
  const Case cases[] = {
      {"a\r\nb", {'a', 13, 'b'}},          // CR LF is one Enter
      {"a\nb", {'a', 13, 'b'}},            // LF is Enter
      {"a\rb", {'a', 13, 'b'}},            // CR is Enter
      {"\r\r\n\n", {13, 13, 13}},
      {"\n\r", {13, 13}},                  // LF CR: two
      {std::string("\x03\x1b[A\x7f\b", 6), {3, 27, '[', 'A', 127, 8}},  // bytes as they are
      {"\xe1Z", {0xE1, 'Z'}},
  };
  // clang-format on
  for (const Case& c : cases) {
    RunResult r = RunChild({"start", "keys:" + std::to_string(c.keys.size())}, c.input);
    std::string expected;
    for (int k : c.keys) expected += "key " + std::to_string(k) + "\n";
    EXPECT_EQ(r.exitCode, 0) << testing::PrintToString(c.input);
    EXPECT_EQ(r.err, expected) << testing::PrintToString(c.input);
    EXPECT_EQ(r.out, "") << testing::PrintToString(c.input);
  }
}

TEST(ScreenKeys, EndOfInputEndsAsCtrlBreak) {
  RunResult r = RunChild({"start", "w:Name: ", "keys:3", "w:never"}, "ab");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.err, "key 97\nkey 98\n");
  EXPECT_EQ(r.out, "Name: ^C");
}

TEST(ScreenKeys, EndOfInputAfterCrLfEndsAsCtrlBreak) {
  RunResult r = RunChild({"start", "keys:2"}, "\r\n");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.err, "key 13\n");
  EXPECT_EQ(r.out, "^C");
}

TEST(ScreenKeys, KeyWaitingForPipedKeysAndNeverTypedAhead) {
  RunResult r = RunChild(
      {"start", "sleep:300", "ahead", "waiting", "ahead", "keys:1", "waiting", "keys:1", "waiting"},
      "x\r\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // After the Enter, the LF of its CR LF is no key; the end of input counts as waiting.
  EXPECT_EQ(r.err, "ahead 0\nwaiting 1\nahead 0\nkey 120\nwaiting 1\nkey 13\nwaiting 1\n");
}

TEST(ScreenKeys, KeyWaitingDoesNotGiveTheLfOfCrLfAsAKey) {
  RunResult r = RunChild({"start", "sleep:300", "keys:1", "waiting", "keys:1"}, "\r\nq");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "key 13\nwaiting 1\nkey 113\n");
}

TEST(ScreenBreak, SigintStopsAtTheNextWrite) {
  RunResult r = RunChild({"start", "fg:14", "spin"}, {}, 300);
  EXPECT_EQ(r.exitCode, 255) << r.err;
  ASSERT_GE(r.out.size(), 3u);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "^C");
  EXPECT_EQ(r.out.find_first_not_of('.'), r.out.size() - 2) << r.out;
}

TEST(ScreenBreak, CtrlCAsAPipedByteIsAnOrdinaryKey) {
  RunResult r = RunChild({"start", "keys:1", "w:ok"}, "\x03");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "key 3\n");
  EXPECT_EQ(r.out, "ok");
}

// The address is the fault's, as four upper-case hexadecimal digits after "0000:".
TEST(ScreenStop, RunTimeErrorLineAndExitCode) {
  struct Case {
    const char* step;
    int code;
    const char* line;
  };
  const Case cases[] = {
      {"error:2,0019", 2, "Runtime error 2 at 0000:0019\n"},
      {"error:100,0", 100, "Runtime error 100 at 0000:0000\n"},
      {"error:101,a7", 101, "Runtime error 101 at 0000:00A7\n"},
      {"error:152,1234", 152, "Runtime error 152 at 0000:1234\n"},
      {"error:201,FFFF", 201, "Runtime error 201 at 0000:FFFF\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunChild({"start", "w:partial", c.step, "w:never"});
    EXPECT_EQ(r.exitCode, c.code) << c.step;
    EXPECT_EQ(r.out, std::string("partial") + c.line) << c.step;
    EXPECT_EQ(r.err, "") << c.step;
  }
}

TEST(ScreenStop, RunTimeErrorAfterAHeldCr) {
  RunResult r = RunChild({"start", "w:x\r", "error:5,6C"});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.out, "x\rRuntime error 5 at 0000:006C\n");
}

TEST(ScreenStop, FileFaultNamesOperationPathsAndReason) {
  RunResult r =
      RunChild({"start", "l:Reading",
                "io:open|C:\\TAG\\USER.LST|/srv/bbs/tag/user.lst|No such file or directory|2|19"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "petrel: cannot open C:\\TAG\\USER.LST (host path /srv/bbs/tag/user.lst): "
            "No such file or directory\n");
  EXPECT_EQ(r.out, "Reading\nRuntime error 2 at 0000:0019\n");
}

TEST(ScreenStop, FileFaultUsesTheProgramName) {
  RunResult r = RunChild(
      {"start", "name:petrelset", "io:write|QUICKCFG.DAT|/bbs/QUICKCFG.DAT|disk full|101|A7"});
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_EQ(r.err,
            "petrelset: cannot write QUICKCFG.DAT (host path /bbs/QUICKCFG.DAT): disk full\n");
  EXPECT_EQ(r.out, "Runtime error 101 at 0000:00A7\n");
}

}  // namespace
