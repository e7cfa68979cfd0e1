// A real child under Windows (wine): every parameter arrives as given, the output is
// captured with the exit code, and the child ends with whoever started it.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/windows_child.h"
#include "platform/windows/windows_text.h"
#include "tests/windows/windows_fixture.h"

namespace windows_test {
namespace {

// child_helper.exe lies beside this test program.
std::string Helper() {
  // The buffer is cut to the n characters returned, then to the last "\" inclusive, so
  // C:\T\tests.exe gives C:\T\child_helper.exe. With no "\" at all, npos + 1 is 0 and the bare
  // helper name is left.
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string path = platform::Utf8FromWide(std::wstring_view(self, n));
  return path.substr(0, path.rfind('\\') + 1) + "child_helper.exe";
}

TEST(WindowsChildTest, QuotingFollowsTheRuntimeRules) {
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
  // Quotes appear only for an empty argument or one with a blank, a tab or a quote in it; the %,
  // ^, & and | case must come back untouched.
  for (const Case& c : cases) EXPECT_EQ(platform::QuoteWindowsArgument(c.argument), c.quoted);
}

TEST(WindowsChildTest, EveryParameterReachesARealChildExactly) {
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
  // The first word picks the helper's mode and is not echoed, so the expected text is built from
  // `arguments` alone.
  std::vector<std::string> all = {"args"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  platform::WindowsChild child;
  ASSERT_TRUE(child.Start(Helper(), all)) << child.error();
  // Output is taken before the wait, because a child blocked on a full output pipe could not exit.
  std::string out = child.ReadOutput();
  EXPECT_EQ(child.Wait(10000), 0);
  std::string expected;
  // The "|" marks where each argument ends: the empty one shows as a bare "|", and trailing blanks
  // stay visible.
  for (const std::string& a : arguments) expected += a + "|\n";
  EXPECT_EQ(out, expected);
}

TEST(WindowsChildTest, ExitCodesAndStartFailures) {
  for (int code : {0, 1, 3, 255}) {
    platform::WindowsChild child;
    ASSERT_TRUE(child.Start(Helper(), {"exit", std::to_string(code)})) << child.error();
    child.ReadOutput();
    EXPECT_EQ(child.Wait(10000), code);
  }
  platform::WindowsChild missing;
  EXPECT_FALSE(missing.Start("C:\\no\\such\\program.exe", {}));
  // Only the fixed words are checked, not the rest of the message.
  EXPECT_NE(missing.error().find("cannot start"), std::string::npos) << missing.error();
}

// The starter is ended as a crash or a kill would end it, without a word: its job's
// handle is closed by Windows, which then ends the child it started.
using ChildJobTest = WindowsDirFixture;

TEST_F(ChildJobTest, ChildEndsWithTheProcessThatStartedIt) {
  std::string pidFile = At("child.pid");
  platform::WindowsChild starter;
  ASSERT_TRUE(starter.Start(Helper(), {"starter", pidFile})) << starter.error();
  std::string pid;
  // Polls for up to 10 seconds (200 times 50 ms). ReadBytes gives an empty string for a missing
  // file as well as an empty one, so both mean "not yet".
  for (int i = 0; i < 200 && pid.empty(); ++i) {
    Sleep(50);
    pid = ReadBytes(pidFile);
  }
  ASSERT_FALSE(pid.empty());
  // Opened while the grandchild runs: the handle keeps naming that process after it ends, even if
  // Windows gives its id to another.
  HANDLE grandchild =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, std::stoul(pid));
  ASSERT_NE(grandchild, nullptr);
  // The timeout shows the grandchild still alive at this point; without it, one that had ended by
  // itself would satisfy the last wait too.
  EXPECT_EQ(WaitForSingleObject(grandchild, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE starterProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, starter.processId());
  ASSERT_NE(starterProcess, nullptr);
  // TerminateProcess runs no destructors in the starter, so no cleanup code there can be what ends
  // the grandchild.
  TerminateProcess(starterProcess, 9);
  // Termination is only requested by the call above; the wait lets the starter really go first.
  WaitForSingleObject(starterProcess, 5000);
  CloseHandle(starterProcess);
  EXPECT_EQ(WaitForSingleObject(grandchild, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(grandchild);
}

TEST(WindowsChildTest, DestroyingTheRunnerEndsTheChild) {
  DWORD pid = 0;
  {
    platform::WindowsChild child;
    ASSERT_TRUE(child.Start(Helper(), {"sleep", "60000"})) << child.error();
    // The id is copied out because `child` is destroyed at the end of this block.
    pid = child.processId();
  }
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // A null handle means the id could not be opened any more, which is accepted as ended; otherwise
  // the process must end within 5 seconds.
  if (h != nullptr) {
    EXPECT_EQ(WaitForSingleObject(h, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(h);
  }
}

}  // namespace
}  // namespace windows_test
