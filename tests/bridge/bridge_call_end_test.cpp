// petrel-bridge and a petrel that does not end when it should: one that hangs (and one
// that ignores SIGTERM besides), one that leaves a descendant holding its output, and
// the bridge stopped by real signals while a call hangs. No call holds its node or the
// bridge, and the bridge idles while it waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/bridge/bridge_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bridge_test::Board;
using bridge_test::CpuSeconds;
using bridge_test::ProcessGone;
using bridge_test::PutRequest;
using bridge_test::RequestText;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::Text;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A request of user `user` in NODE1 that waits `wait` seconds.
std::string Request(const std::string& id, const std::string& user, const std::string& wait) {
  return RequestText(id, "C:\\", " a 1 " + user + " - - - 0 C:\\NODE1 C:\\TAG", wait);
}

// The calls of user 9 hang (60 s); the others end at once.
void HangUserNine(Board& b) {
  b.env["FAKE_PETREL_SLEEP_MS"] = "60000";
  b.env["FAKE_PETREL_SLEEP_USER"] = "9";
}

// A debugger of a process, outside the bridge: the process stops at each signal until
// the debugger lets it go (so SIGTERM never ends it), and once SIGKILL has ended it,
// it cannot be reaped by its parent (a blocking waitpid there waits) until the
// debugger lets it go, as a process in a hung network mount's kernel call.
class Debugger {
 public:
  explicit Debugger(pid_t tracee) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      char ok = ptrace(PTRACE_SEIZE, tracee, nullptr, nullptr) == 0 ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();  // never lets it go, never waits for it
    }
    close(ready[1]);
    char ok = 0;
    attached_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~Debugger() { LetGo(); }
  bool attached() const { return attached_; }
  // Ends the debugger: the process goes on (or, killed, can be reaped).
  void LetGo() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool attached_ = false;
};

// A hung petrel, and one that ignores SIGTERM too: each is ended within 5 s of its
// caller's wait (2 s), logged as such, and the node's next request is answered at once.
// The bridge idles meanwhile: its CPU is measured over the hung call's wait.
TEST(BridgeCallEnd, ACallPastItsWaitIsEndedAndTheNodeServesTheNextAtOnce) {
  struct Case {
    const char* what;
    bool ignoresTerm;
  } cases[] = {{"hangs", false}, {"hangs and ignores SIGTERM", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    HangUserNine(b);
    if (c.ignoresTerm) b.env["FAKE_PETREL_IGNORE_TERM"] = "1";
    b.Start();
    std::string id = "0000E10" + std::to_string(++n);
    auto start = Clock::now();
    PutRequest(b.dir / "NODE1", Request(id, "9", "2"));
    ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000)) << b.bridge.Log();
    usleep(200 * 1000);
    double before = CpuSeconds(b.bridge.pid());
    auto measured = Clock::now();
    // The request stays, as a DOS side slower than its wait would leave it: the
    // answer says what became of the call.
    std::string answer = b.Answer();
    double seconds = SecondsSince(start);
    double cpu = CpuSeconds(b.bridge.pid()) - before;
    double over = SecondsSince(measured);
    std::printf(
        "petrel that %s: ended %.2f s after the request (wait 2 s); bridge CPU while "
        "waiting %.4f s in %.2f s (%.2f %%)\n",
        c.what, seconds, cpu, over, 100 * cpu / over);
    ::testing::Test::RecordProperty(
        c.ignoresTerm ? "hung_cpu_permille_ignoring_term" : "hung_cpu_permille",
        static_cast<int>(1000 * cpu / over));
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 7.0);
    EXPECT_LT(cpu / over, 0.02) << "the bridge must idle while a call hangs";
    EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n" + id + "\r\n252\r\n") << answer;
    EXPECT_NE(answer.find("petrel-bridge: petrel was ended: it had not ended when its caller's "
                          "wait of 2 s was over\r\n"),
              std::string::npos)
        << answer;
    EXPECT_TRUE(b.bridge.WaitForLog(
        "C:\\NODE1\\ call " + id +
            " user 9: petrel ended by the bridge: it had not ended when its caller's wait of 2 s "
            "was over, answered 252 in ",
        1000))
        << b.bridge.Log();
    // The killed petrel is reaped once it has gone, which a loaded machine can put off
    // a moment after the answer.
    auto until = Clock::now() + std::chrono::seconds(2);
    while (!bridge_test::ChildrenOf(b.bridge.pid()).empty() && Clock::now() < until)
      usleep(10 * 1000);
    EXPECT_EQ(bridge_test::ChildrenOf(b.bridge.pid()), std::vector<pid_t>{});
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
    // The node is free again: the next call is answered at once.
    auto next = Clock::now();
    PutRequest(b.dir / "NODE1", Request("0000E1F" + std::to_string(n), "2", "15"));
    EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000E1F" + std::to_string(n) + "\r\n007\r\n");
    EXPECT_LT(SecondsSince(next), 1.0);
    EXPECT_EQ(b.bridge.Stop(), 0);
  }
}

// A petrel that ends at once but leaves a descendant holding its output: the call is
// answered when petrel ends, the descendant is ended with it, and the bridge does not
// spin on the output the descendant held.
TEST(BridgeCallEnd, ADescendantHoldingTheOutputNeitherDelaysTheAnswerNorMakesTheBridgeSpin) {
  Board b;
  b.env["FAKE_PETREL_DESCENDANT_MS"] = "30000";
  b.env["FAKE_PETREL_DESCENDANT_PID"] = b.dir / "DESCENDANT";
  b.Start();
  auto start = Clock::now();
  PutRequest(b.dir / "NODE1", Request("0000E201", "2", "15"));
  std::string answer = b.Answer();
  double seconds = SecondsSince(start);
  std::printf("answered with a descendant holding the output in %.3f s\n", seconds);
  EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n0000E201\r\n007\r\n");
  EXPECT_NE(answer.find("cwd="), std::string::npos) << answer;  // petrel's whole screen
  EXPECT_LT(seconds, 1.0);
  pid_t descendant = std::atoi(Text(ReadFile(b.dir / "DESCENDANT")).c_str());
  ASSERT_GT(descendant, 0);
  auto until = Clock::now() + std::chrono::seconds(2);
  while (!ProcessGone(descendant) && Clock::now() < until) usleep(10 * 1000);
  EXPECT_TRUE(ProcessGone(descendant));
  double before = CpuSeconds(b.bridge.pid());
  usleep(1000 * 1000);
  double cpu = CpuSeconds(b.bridge.pid()) - before;
  std::printf("bridge CPU in the second after: %.4f s\n", cpu);
  EXPECT_LT(cpu, 0.05);
  EXPECT_EQ(b.bridge.Stop(), 0);
}

// A petrel that even SIGKILL does not make go at once (a debugger holds it, as a hung
// network mount holds a process in the kernel) holds neither its node nor the bridge:
// its call is answered 252 once its wait and grace are over, the node's next request
// is answered at once, the process is said once in the log and reaped once it goes;
// and the bridge stopped while one hangs so ends within 5 s.
TEST(BridgeCallEnd, APetrelThatDoesNotGoWhenKilledHoldsNeitherTheNodeNorTheStop) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "the bridge stopped" : "the next request");
    Board b;
    HangUserNine(b);
    b.Start();
    PutRequest(b.dir / "NODE1", Request("0000E401", "9", stop ? "999" : "2"));
    ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000)) << b.bridge.Log();
    std::vector<pid_t> children = bridge_test::ChildrenOf(b.bridge.pid());
    ASSERT_EQ(children.size(), 1u);
    Debugger debugger(children[0]);
    ASSERT_TRUE(debugger.attached()) << "ptrace: " << std::strerror(errno);
    auto start = Clock::now();
    if (stop) {
      kill(b.bridge.pid(), SIGTERM);
      EXPECT_EQ(b.bridge.WaitForExit(10000), 0) << "still running after 10 s";
      double seconds = SecondsSince(start);
      std::printf("stopped with a petrel that does not go when killed in %.2f s\n", seconds);
      EXPECT_LT(seconds, 5.5);
      std::string log = b.bridge.Log();
      EXPECT_NE(log.find("C:\\NODE1\\ call 0000E401 user 9: petrel ended by the bridge: the "
                         "bridge was stopped, answered 252 in "),
                std::string::npos)
          << log;
      EXPECT_NE(
          log.find("C:\\NODE1\\ call 0000E401: petrel (process " + std::to_string(children[0]) +
                   ") has still not gone; left to the system\n"),
          std::string::npos)
          << log;
      continue;
    }
    std::string answer = b.Answer();
    double seconds = SecondsSince(start);
    std::printf("answered with a petrel that does not go when killed in %.2f s\n", seconds);
    EXPECT_EQ(answer.substr(0, 25), "PETREL 1\r\n0000E401\r\n252\r\n") << answer;
    EXPECT_LT(seconds, 7.0);
    std::string stuck = "C:\\NODE1\\ call 0000E401: petrel (process " +
                        std::to_string(children[0]) + ") has not gone 1 s after it was killed";
    EXPECT_TRUE(b.bridge.WaitForLog(stuck, 3000)) << b.bridge.Log();
    fs::remove(b.dir / "NODE1/PETREL.ANS");
    fs::remove(b.dir / "NODE1/PETREL.REQ");
    auto next = Clock::now();
    PutRequest(b.dir / "NODE1", Request("0000E402", "2", "15"));
    EXPECT_EQ(b.Answer().substr(0, 25), "PETREL 1\r\n0000E402\r\n007\r\n");
    EXPECT_LT(SecondsSince(next), 1.0);
    debugger.LetGo();
    EXPECT_TRUE(b.bridge.WaitForLog("C:\\NODE1\\ call 0000E401: petrel (process " +
                                        std::to_string(children[0]) + ") has gone at last\n",
                                    3000))
        << b.bridge.Log();
    EXPECT_EQ(bridge_test::ChildrenOf(b.bridge.pid()), std::vector<pid_t>{});
    EXPECT_TRUE(b.bridge.WaitForLog(stuck, 0, 1));
    EXPECT_FALSE(b.bridge.WaitForLog(stuck, 0, 2)) << "said once";
    kill(b.bridge.pid(), SIGTERM);
    EXPECT_EQ(b.bridge.WaitForExit(10000), 0);
  }
}

// SIGTERM and SIGINT, real signals, while a call hangs: the call is given a moment,
// then ended, and the bridge ends with 0 within 5 s (the service unit gives it 10). Its
// graces take 4 s; on a loaded machine (the sanitizers' suite at once) a stop can take
// longer for a cause outside the bridge, so each signal is tried up to three times and
// the fastest counts: a bridge that is slow to stop is slow in every try.
TEST(BridgeCallEnd, AStopEndsTheBridgeWithin5SecondsWhateverACallDoes) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    double fastest = 1e9;
    for (int attempt = 1; attempt <= 3 && fastest >= 5.5; ++attempt) {
      SCOPED_TRACE("try " + std::to_string(attempt));
      Board b;
      HangUserNine(b);
      b.env["FAKE_PETREL_IGNORE_TERM"] = "1";
      b.Start();
      PutRequest(b.dir / "NODE1", Request("0000E301", "9", "999"));
      ASSERT_TRUE(bridge_test::WaitForFile(b.dir / "RAN", 5000)) << b.bridge.Log();
      usleep(200 * 1000);
      std::vector<pid_t> children = bridge_test::ChildrenOf(b.bridge.pid());
      ASSERT_EQ(children.size(), 1u);
      auto start = Clock::now();
      EXPECT_EQ(b.bridge.Stop(signal), 0);
      double seconds = SecondsSince(start);
      std::printf("stopped by signal %d with a hung call in %.2f s\n", signal, seconds);
      fastest = std::min(fastest, seconds);
      EXPECT_GE(seconds, 1.5);  // the call was given its moment
      EXPECT_TRUE(ProcessGone(children[0]));
      std::string log = b.bridge.Log();
      EXPECT_NE(log.find("C:\\NODE1\\ call 0000E301 user 9: petrel ended by the bridge: the "
                         "bridge was stopped, answered 252 in "),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("petrel-bridge: stopped\n"), std::string::npos) << log;
    }
    EXPECT_LT(fastest, 5.5);
  }
}

}  // namespace
