// petrel-bridge.exe, the Windows bridge, under wine (tools/run-windows-tests sets
// PETREL_WINDOWS_PROGRAMS to the Windows build): the stand-in for petrel is that
// build's child_helper.exe, which shows the parameters, current directory and
// environment it was given. The board lies in a directory whose path holds a blank,
// as "C:\Users\Board Sysop\..." would on Windows.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "tests/bridge/bridge_support.h"
#include "tests/support/windows_programs.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::BridgeProcess;
using bridge_test::PutRequest;
using bridge_test::RequestText;
using bridge_test::WaitForFile;
using Clock = std::chrono::steady_clock;
using testing_support::ReadFile;
using testing_support::Text;
using testing_support::WriteFile;

#define NEEDS_WINDOWS_PROGRAMS()                                                    \
  if (!testing_support::TestingWindowsPrograms())                                   \
  GTEST_SKIP() << "the Windows bridge is tested by tools/run-windows-tests, which " \
                  "sets PETREL_WINDOWS_PROGRAMS"

// Linux processes whose command line holds `text`.
std::vector<pid_t> ProcessesWith(const std::string& text) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    std::string line = Text(ReadFile("/proc/" + std::string(e->d_name) + "/cmdline"));
    if (line.find(text) != std::string::npos) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// Drive C: is "<temp>/the board", with NODE1, NODE2 and SUB; child_helper.exe, copied
// into it under a name of its own, stands in for petrel.
struct WindowsBoard {
  testing_support::TempDir dir;
  std::string c = dir / "the board";
  std::string petrel = c + "/PETREL.EXE";
  std::map<std::string, std::string> env;
  WindowsBoard() {
    for (const char* d : {"NODE1", "NODE2", "SUB"}) testing_support::MakeDirs(c + "/" + d);
    if (testing_support::TestingWindowsPrograms()) {
      std::string helper =
          std::string(std::getenv("PETREL_WINDOWS_PROGRAMS")) + "/tests/windows/child_helper.exe";
      fs::copy_file(helper, petrel);
    }
    env["PETREL_DRIVES"] = "C=" + c;
    env["CHILD_HELPER_AS_PETREL"] = "1";
  }
  void Start(BridgeProcess& bridge, const std::string& log,
             std::vector<std::string> nodes = {"C:\\NODE1"}) {
    std::vector<std::string> args = {"--petrel", petrel};
    args.insert(args.end(), nodes.begin(), nodes.end());
    bridge.Start(args, env, dir / log);
    ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 30000)) << bridge.Log();
  }
  std::string Answer(const BridgeProcess& bridge, const std::string& node = "NODE1") {
    EXPECT_TRUE(WaitForFile(c + "/" + node + "/PETREL.ANS", 20000)) << bridge.Log();
    return Text(ReadFile(c + "/" + node + "/PETREL.ANS"));
  }
};

TEST(WindowsBridge, EveryParameterReachesPetrelExactly) {
  NEEDS_WINDOWS_PROGRAMS();
  WindowsBoard b;
  BridgeProcess bridge;
  b.Start(bridge, "bridge.log", {"C:\\NODE1", "C:\\NODE2"});
  // A command tail is split at blanks: none of its parameters holds one, but every
  // other byte a shell or the C runtime would act on.
  const std::vector<std::string> params = {"-x",        "say\"hi\"", "a\\\"b",    "%PATH%", "^&|<>",
                                           "trail\\\\", "\"",        "C:\\NODE1", "50%",    "\\"};
  std::string tail;
  for (const std::string& p : params) tail += (tail.empty() ? "" : "  ") + p;
  PutRequest(b.c + "/NODE1", RequestText("0000ABCD", "C:\\SUB", tail));
  // Built here: the answer's lines, the screen with CR LF line ends.
  std::string screen = "cwd=" + testing_support::WindowsPathOf(b.c + "/SUB") + "|\r\npause=0|\r\n";
  for (const std::string& p : params) screen += p + "|\r\n";
  EXPECT_EQ(b.Answer(bridge), "PETREL 1\r\n0000ABCD\r\n007\r\n" + screen);
  EXPECT_TRUE(bridge.WaitForLog("C:\\NODE1\\ call 0000ABCD user a\\\"b: exit 7 in ", 5000))
      << bridge.Log();

  // The other node, at the same time as a call on the first.
  fs::remove(b.c + "/NODE1/PETREL.ANS");
  fs::remove(b.c + "/NODE1/PETREL.REQ");
  PutRequest(b.c + "/NODE2", RequestText("00000002", "C:\\", "1 2 3 4 5 6 7 NODE2"));
  std::string two = b.Answer(bridge, "NODE2");
  EXPECT_EQ(two, "PETREL 1\r\n00000002\r\n007\r\ncwd=" + testing_support::WindowsPathOf(b.c) +
                     "|\r\npause=0|\r\n1|\r\n2|\r\n3|\r\n4|\r\n5|\r\n6|\r\n7|\r\nNODE2|\r\n");
  EXPECT_EQ(bridge.Stop(), 0);
  EXPECT_NE(bridge.Log().find("petrel-bridge: stopped"), std::string::npos) << bridge.Log();
}

TEST(WindowsBridge, ASecondBridgeIsRefusedAndTakesOverOnceTheFirstEndsHoweverItEnds) {
  NEEDS_WINDOWS_PROGRAMS();
  WindowsBoard b;
  BridgeProcess first, second;
  b.Start(first, "first.log");
  ASSERT_TRUE(first.WaitForLog("serving C:\\NODE1\\", 5000)) << first.Log();
  b.Start(second, "second.log");
  EXPECT_TRUE(
      second.WaitForLog("C:\\NODE1\\: another petrel-bridge of this user already serves ", 5000))
      << second.Log();
  PutRequest(b.c + "/NODE1", RequestText("00000001", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1"));
  EXPECT_NE(b.Answer(first).find("\r\n007\r\n"), std::string::npos);
  EXPECT_TRUE(first.WaitForLog("call 00000001 user 3: exit 7", 5000)) << first.Log();
  fs::remove(b.c + "/NODE1/PETREL.ANS");
  fs::remove(b.c + "/NODE1/PETREL.REQ");

  // Killed outright: its hold ends with it, and the second serves the node.
  EXPECT_EQ(first.Stop(SIGKILL), 128 + SIGKILL);
  EXPECT_TRUE(second.WaitForLog("serving C:\\NODE1\\", 10000)) << second.Log();
  PutRequest(b.c + "/NODE1", RequestText("00000002", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1"));
  EXPECT_NE(b.Answer(second).find("00000002\r\n007\r\n"), std::string::npos);
  EXPECT_TRUE(second.WaitForLog("call 00000002 user 3: exit 7", 5000)) << second.Log();
  EXPECT_EQ(second.Stop(), 0);
}

// A file that another program holds open with no sharing in the node directory (the
// name a bridge once kept its lock under, which anyone who can write there may hold)
// is no bridge: the node is served, and its calls answered.
TEST(WindowsBridge, AFileHeldInTheNodeDirectoryIsNoBridge) {
  NEEDS_WINDOWS_PROGRAMS();
  WindowsBoard b;
  testing_support::BackgroundChild holder;
  testing_support::BackgroundChild::Options o;
  o.args = {std::string(std::getenv("PETREL_WINDOWS_PROGRAMS")) + "/tests/windows/child_helper.exe",
            "hold", testing_support::WindowsPathOf(b.c + "/NODE1/PETRELBR.LCK")};
  o.logPath = b.dir / "holder.log";
  holder.Start(testing_support::WineProgram(), o);
  auto until = Clock::now() + std::chrono::seconds(30);
  while (Text(ReadFile(o.logPath)).find("held") == std::string::npos && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(Text(ReadFile(o.logPath)).find("held"), std::string::npos) << Text(ReadFile(o.logPath));
  BridgeProcess bridge;
  b.Start(bridge, "bridge.log");
  EXPECT_TRUE(bridge.WaitForLog("serving C:\\NODE1\\", 5000)) << bridge.Log();
  EXPECT_EQ(bridge.Log().find("another petrel-bridge"), std::string::npos) << bridge.Log();
  PutRequest(b.c + "/NODE1", RequestText("0000000A", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1"));
  EXPECT_NE(b.Answer(bridge).find("0000000A\r\n007\r\n"), std::string::npos);
  EXPECT_EQ(bridge.Stop(), 0);
  holder.Stop(SIGKILL);
}

TEST(WindowsBridge, WhatIsNoRegularFileAtTheNamesIsNeverOpened) {
  NEEDS_WINDOWS_PROGRAMS();
  WindowsBoard b;
  const std::string node = b.c + "/NODE1";
  const std::string good = RequestText("00000009", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1");
  // Outside the node: a request that a link would lead to, and a file a link at the
  // answer's name would lead to.
  WriteFile(b.dir / "elsewhere.req", good);
  WriteFile(b.dir / "elsewhere.ans", "untouched");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"a link", [&](const std::string& p) { fs::create_symlink(b.dir / "elsewhere.req", p); }},
      {"a directory", [](const std::string& p) { fs::create_directory(p); }},
  };
  BridgeProcess bridge;
  b.Start(bridge, "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("serving C:\\NODE1\\", 5000)) << bridge.Log();
  // The log gives a node at most one line of a cause a second (the rest only counted),
  // so each case comes more than a second after the line of the one before.
  auto nextLineSecond = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); };
  for (const Case& c : cases) {
    nextLineSecond();
    c.make(node + "/PETREL.REQ");
    EXPECT_TRUE(bridge.WaitForLog(
        std::string("C:\\NODE1\\: PETREL.REQ is ") + c.what + ", not a regular file: not read",
        10000))
        << c.what << "\n"
        << bridge.Log();
    EXPECT_FALSE(testing_support::PathExists(node + "/PETREL.ANS")) << c.what;
    fs::remove(node + "/PETREL.REQ");
    usleep(1100 * 1000);  // a line of one cause comes at most once a second
  }
  // A link at the answer's temporary name, to a file elsewhere: neither written
  // through nor followed to what it leads to, which stays as it was (wine follows a
  // Linux link by itself, so the link cannot be told from that file and is left
  // alone; the call is not answered, and the log says so).
  fs::create_symlink(b.dir / "elsewhere.ans", node + "/PETREL.ATM");
  nextLineSecond();
  PutRequest(node, good);
  EXPECT_TRUE(bridge.WaitForLog("call 00000009 user 3: exit 7 in ", 20000)) << bridge.Log();
  EXPECT_TRUE(bridge.WaitForLog("the answer could not be written: PETREL.ATM: ", 5000))
      << bridge.Log();
  EXPECT_EQ(Text(ReadFile(b.dir / "elsewhere.ans")), "untouched");
  EXPECT_TRUE(fs::is_symlink(node + "/PETREL.ATM"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(node + "/PETREL.ANS")));
  fs::remove(node + "/PETREL.ATM");
  fs::remove(node + "/PETREL.REQ");
  usleep(1100 * 1000);
  // A left-over file at the temporary name and a pipe at the final one. The left-over
  // is replaced; the pipe is never opened, but wine can neither remove nor replace a
  // Linux FIFO: the call is not answered, and the log says so.
  WriteFile(node + "/PETREL.ATM", "left over");
  ASSERT_EQ(mkfifo((node + "/PETREL.ANS").c_str(), 0644), 0);
  nextLineSecond();
  PutRequest(node, RequestText("0000000A", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1"));
  EXPECT_TRUE(bridge.WaitForLog("call 0000000A user 3: exit 7 in ", 20000)) << bridge.Log();
  EXPECT_TRUE(bridge.WaitForLog("the answer could not be written: PETREL.ANS: ", 5000))
      << bridge.Log();
  EXPECT_FALSE(fs::exists(fs::symlink_status(node + "/PETREL.ATM")));
  fs::remove(node + "/PETREL.ANS");
  fs::remove(node + "/PETREL.REQ");
  usleep(1100 * 1000);
  // Served as before once the odd entries are gone.
  nextLineSecond();
  PutRequest(node, RequestText("0000000B", "C:\\", "1 2 3 4 5 6 7 C:\\NODE1"));
  EXPECT_TRUE(bridge.WaitForLog("call 0000000B user 3: exit 7 in ", 20000)) << bridge.Log();
  // (Never read unless a regular file: a pipe would hold the read for ever.)
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(node + "/PETREL.ANS"))) << bridge.Log();
  EXPECT_NE(Text(ReadFile(node + "/PETREL.ANS")).find("0000000B\r\n007\r\n"), std::string::npos);
  EXPECT_EQ(Text(ReadFile(b.dir / "elsewhere.ans")), "untouched");
  EXPECT_EQ(bridge.Stop(), 0);
  std::string log = bridge.Log();
  size_t call = log.find("call 0000000B");
  ASSERT_NE(call, std::string::npos) << log;
  EXPECT_NE(log.substr(call, log.find('\n', call) - call).find("; answered"), std::string::npos)
      << log;
}

struct EndCase {
  const char* name;
  int signal;  // 0: petrel-bridge.exe --stop, as BOARD.BAT runs it once DOSBox has ended
  int exitStatus;
  bool answered;  // the call under way finishes and is answered
};

class WindowsBridgeEnd : public testing::TestWithParam<EndCase> {};

TEST_P(WindowsBridgeEnd, ACallUnderWayAndTheBridgesEnd) {
  NEEDS_WINDOWS_PROGRAMS();
  const EndCase& e = GetParam();
  WindowsBoard b;
  b.env["CHILD_HELPER_SLEEP_MS"] = e.answered ? "1500" : "60000";
  BridgeProcess bridge;
  b.Start(bridge, "bridge.log");
  ASSERT_TRUE(bridge.WaitForLog("serving C:\\NODE1\\", 5000)) << bridge.Log();
  // The stand-in runs, found by a parameter of this test's own.
  const std::string mark = "call" + std::to_string(getpid()) + e.name;
  PutRequest(b.c + "/NODE1", RequestText("0000000E", "C:\\", mark + " 2 3 4 5 6 7 C:\\NODE1"));
  auto until = Clock::now() + std::chrono::seconds(20);
  while (ProcessesWith(mark).empty() && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(ProcessesWith(mark).empty()) << bridge.Log();
  if (e.signal == 0) {
    testing_support::RunOptions o;
    o.args = {"--stop", "C:\\NODE1"};
    o.env = b.env;
    o.timeoutSeconds = 120;
    testing_support::RunResult r = testing_support::RunProgram(PETREL_BRIDGE_BIN, o);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("): its bridge has stopped\n"), std::string::npos) << r.out;
    EXPECT_EQ(bridge.WaitForExit(10000), e.exitStatus) << bridge.Log();
    EXPECT_NE(bridge.Log().find("asked to stop (PETRELBR.STP in C:\\NODE1\\)"), std::string::npos)
        << bridge.Log();
    EXPECT_FALSE(testing_support::PathExists(b.c + "/NODE1/PETRELBR.STP"));
  } else {
    EXPECT_EQ(bridge.Stop(e.signal), e.exitStatus);
  }
  // Once the bridge has ended, its petrel has too.
  until = Clock::now() + std::chrono::seconds(10);
  while (!ProcessesWith(mark).empty() && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(ProcessesWith(mark).empty());
  EXPECT_EQ(testing_support::PathExists(b.c + "/NODE1/PETREL.ANS"), e.answered) << bridge.Log();
  if (e.answered) {
    EXPECT_NE(bridge.Log().find("call 0000000E user 3: exit 7 in "), std::string::npos)
        << bridge.Log();
    EXPECT_NE(bridge.Log().find("petrel-bridge: stopped"), std::string::npos) << bridge.Log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WindowsBridgeEnd,
    testing::Values(EndCase{"CtrlCFinishesTheCallFirst", SIGINT, 0, true},
                    EndCase{"StopFinishesTheCallFirst", 0, 0, true},
                    EndCase{"KilledItsPetrelEndsToo", SIGKILL, 128 + SIGKILL, false}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
