// The bridge's child on Windows (platform::ChildProcess) with a real child whose C
// runtime takes its command line apart: every parameter arrives as given, the output
// is captured past the pipe's size and up to the limit, the exit code comes back, and
// the child ends with its ChildProcess and with whoever started it, however that ends.
// (The working directory, the environment and waiting on the output are
// windows_bridge_platform_test's.)
#include <windows.h>

#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/windows/windows_command_line.h"
#include "tests/windows/windows_fixture.h"

namespace windows_test {
namespace {

// child_helper.exe lies beside this test program.
std::string Helper() { return platform::ProgramBesideSelf("child_helper"); }

struct Finished {
  std::string out;
  platform::ChildOutcome outcome;
  bool ended = false;
};

// Reads the child's output (at most `limit` bytes kept) until it has ended and its
// output is closed, for at most 20 seconds.
Finished ReadToTheEnd(platform::ChildProcess& child, size_t limit = 1 << 20) {
  Finished f;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 20000) {
    bool open = child.ReadOutput(f.out, limit);
    if (!f.ended) f.ended = child.Ended(f.outcome);
    if (f.ended && !open) break;
    Sleep(5);
  }
  return f;
}

// The process id the helper wrote into `file`, once it is there (0 if it never is).
DWORD ProcessIdIn(const std::string& file) {
  for (int i = 0; i < 400; ++i) {
    std::string pid = ReadBytes(file);
    if (!pid.empty()) return static_cast<DWORD>(std::stoul(pid));
    Sleep(25);
  }
  return 0;
}

TEST(WindowsCommandLineTest, QuotingFollowsTheRuntimeRules) {
  struct Case {
    const wchar_t* argument;
    const wchar_t* quoted;
  } cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\TAG\\", L"C:\\TAG\\"},              // no blank: backslashes stand
      {L"C:\\MY TAG\\", L"\"C:\\MY TAG\\\\\""},  // doubled before the closing quote
      {L"a\\\"b", L"\"a\\\\\\\"b\""},            // a\"b: 2n+1 backslashes before a quote
      {L"%PATH%^&|<>", L"%PATH%^&|<>"},          // never a shell's
      {L"tab\there", L"\"tab\there\""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::QuoteWindowsArgument(c.argument), c.quoted);
}

using ChildProcessTest = WindowsDirFixture;

TEST_F(ChildProcessTest, EveryParameterReachesARealChildExactly) {
  std::vector<std::string> arguments = {"1",
                                        "60",
                                        "",
                                        "two words",
                                        "say \"hi\"",
                                        "\"",
                                        "\\",
                                        "\\\\",
                                        "C:\\QBBS\\",
                                        "C:\\MY QBBS\\",
                                        "a\\\"b",
                                        "a\\\\\"b c",
                                        "trail\\\\",
                                        "%PATH%",
                                        "%%",
                                        "^",
                                        "a^b",
                                        "a&b",
                                        "a|b",
                                        "<in >out",
                                        "&& echo hacked",
                                        "tab\there",
                                        "new\nline",
                                        "caf\xc3\xa9",
                                        "  lead and trail  "};
  std::vector<std::string> all = {"args"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto child = platform::ChildProcess::Start(Helper(), all, base_, {});
  ASSERT_TRUE(child.ok()) << child.failure().reason;
  Finished f = ReadToTheEnd(child.value());
  ASSERT_TRUE(f.ended);
  EXPECT_TRUE(f.outcome.exited);
  EXPECT_EQ(f.outcome.code, 0);
  std::string expected;
  for (const std::string& a : arguments) expected += a + "|\n";
  EXPECT_EQ(f.out, expected);
}

TEST_F(ChildProcessTest, ExitCodesAndStartFailures) {
  for (int code : {0, 1, 3, 255, 256, 70000}) {
    auto child = platform::ChildProcess::Start(Helper(), {"exit", std::to_string(code)}, base_, {});
    ASSERT_TRUE(child.ok()) << child.failure().reason;
    Finished f = ReadToTheEnd(child.value());
    ASSERT_TRUE(f.ended) << code;
    EXPECT_TRUE(f.outcome.exited) << code;
    EXPECT_EQ(f.outcome.code, code);
    EXPECT_FALSE(child.value().running());
  }
  struct Failure {
    std::string program;
    std::string directory;
    std::string error;  // how the message starts
  } failures[] = {
      {"C:\\no\\such\\program.exe", base_, "cannot run C:\\no\\such\\program.exe: "},
      {base_ + "\\say\"hi\".exe", base_, "cannot run " + base_ + "\\say\"hi\".exe: a program path"},
      {Helper(), At("missing"), "cannot run " + Helper() + " in " + At("missing") + ": "},
  };
  for (const Failure& c : failures) {
    auto child = platform::ChildProcess::Start(c.program, {"exit", "0"}, c.directory, {});
    ASSERT_FALSE(child.ok()) << c.program;
    EXPECT_EQ(child.failure().reason.rfind(c.error, 0), 0u) << child.failure().reason;
    EXPECT_NE(child.failure().dosError, 0);
  }
}

// Far more than the pipe holds: the child is read while it writes, so it never waits
// for ever, and what goes beyond the limit is read and dropped.
TEST_F(ChildProcessTest, OutputBeyondThePipeIsReadUpToTheLimit) {
  const size_t written = 300000, limit = 200001;
  std::string expected;
  for (size_t i = 0; i < limit; ++i) expected += static_cast<char>('A' + i % 26);
  auto child =
      platform::ChildProcess::Start(Helper(), {"fill", std::to_string(written)}, base_, {});
  ASSERT_TRUE(child.ok()) << child.failure().reason;
  Finished f = ReadToTheEnd(child.value(), limit);
  ASSERT_TRUE(f.ended);
  EXPECT_EQ(f.outcome.code, 0);
  EXPECT_FALSE(child.value().outputOpen());
  EXPECT_EQ(f.out.size(), limit);
  EXPECT_TRUE(f.out == expected);  // (not printed: 200 KB)
}

// The child of a ChildProcess that goes, and the child of a process ended as a crash
// or a kill ends it, without a word: Windows closes that process's job then, which
// ends the child it started. Each child writes its own process id into a file.
TEST_F(ChildProcessTest, AChildEndsWithItsChildProcessAndWithTheProcessThatStartedIt) {
  DWORD pid = 0;
  HANDLE child = nullptr;
  {
    auto started = platform::ChildProcess::Start(Helper(), {"pid", At("child.pid")}, base_, {});
    ASSERT_TRUE(started.ok()) << started.failure().reason;
    // Moved, it is still the one child.
    platform::ChildProcess running = std::move(started).value();
    pid = ProcessIdIn(At("child.pid"));
    ASSERT_NE(pid, 0u);
    child = OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(WaitForSingleObject(child, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  EXPECT_EQ(WaitForSingleObject(child, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(child);

  // The starter runs its child with a ChildProcess of its own, then is terminated.
  auto started =
      platform::ChildProcess::Start(Helper(), {"starter", At("grandchild.pid")}, base_, {});
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  platform::ChildProcess& starter = started.value();
  pid = ProcessIdIn(At("grandchild.pid"));
  ASSERT_NE(pid, 0u);
  HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(WaitForSingleObject(grandchild, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  starter.Kill();
  EXPECT_EQ(WaitForSingleObject(grandchild, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(grandchild);
}

}  // namespace
}  // namespace windows_test
