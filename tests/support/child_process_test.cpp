// The suite's own children: a program a test starts ends when the test ends, however
// the test ends. A test killed at its time-out runs none of its clean-up, and what it
// started (a DOSBox above all) must not run on without end.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace ts = testing_support;
namespace fs = std::filesystem;

namespace {

// Whether the process runs still (a zombie has ended: only its parent's wait is left).
bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return false;
  return state != "Z" && state != "X";
}

enum class Started { kInTheBackground, kWaitedFor };

class TestChildren : public testing::TestWithParam<Started> {};

TEST_P(TestChildren, AProgramATestStartedEndsWhenTheTestIsKilled) {
  ts::TempDir dir;
  const std::string pidFile = dir / "pid";
  // sh writes its process number, then becomes the long sleep in the same process.
  const std::vector<std::string> args = {"-c", "echo $$ > '" + pidFile + "'; exec sleep 60"};
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    if (GetParam() == Started::kInTheBackground) {
      ts::BackgroundChild child;
      ts::BackgroundChild::Options o;
      o.args = args;
      o.logPath = "/dev/null";
      child.Start("/bin/sh", o);
      pause();
    } else {
      ts::ChildOptions o;
      o.args = args;
      o.timeoutSeconds = 120;
      ts::RunChild("/bin/sh", o);
    }
    _exit(0);
  }
  pid_t sleeper = 0;
  for (int i = 0; i < 500 && sleeper == 0; ++i) {
    std::ifstream in(pidFile);
    if (!(in >> sleeper)) sleeper = 0;
    if (sleeper == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(sleeper, 0) << "the program never started";
  ASSERT_TRUE(Runs(sleeper));
  // The test is killed as ctest kills one at its time-out: no destructor runs.
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = !Runs(sleeper);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended) << "process " << sleeper << " runs on after the test that started it";
  if (!ended) kill(sleeper, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Both, TestChildren,
                         testing::Values(Started::kInTheBackground, Started::kWaitedFor));

}  // namespace
