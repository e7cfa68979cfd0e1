// What the bridge's tests share: petrel-bridge as a child process (the tests' one
// runner) with its log in a file, request files written the way PETREL.COM writes them, and waiting
// for files.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace bridge_test {

class BridgeProcess {
 public:
  BridgeProcess() = default;
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // The next Start runs the bridge as this user and group, with no supplementary
  // groups (a dropped-privilege child; the caller must be root).
  void RunAs(uid_t uid, gid_t gid) {
    options_.uid = uid;
    options_.gid = gid;
  }
  // Starts petrel-bridge with `args`; PETREL_DRIVES and the rest of `env` are set on
  // top of the inherited environment. Its standard error goes to `logPath`.
  void Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& logPath, const std::string& binary = PETREL_BRIDGE_BIN);
  // Sends the signal and waits: the exit status, or 128 + signal. The Windows bridge
  // (PETREL_WINDOWS_PROGRAMS) is asked to stop by Ctrl-C, which wine makes of SIGINT:
  // SIGTERM is sent to it as SIGINT.
  int Stop(int signal = SIGTERM);
  // Waits for the bridge to end by itself (at most `ms`): the exit status, or -1.
  int WaitForExit(int ms) { return child_.WaitForExit(ms); }
  pid_t pid() const { return child_.pid(); }
  std::string Log() const;
  // Waits until the log holds `text` `count` times.
  bool WaitForLog(const std::string& text, int ms, int count = 1) const;

 private:
  testing_support::BackgroundChild child_;  // killed at the end if it still runs
  testing_support::BackgroundChild::Options options_;
};

// A request as PETREL.COM writes it: "PETREL 1", identity, wait, current directory,
// command tail, each line ending CR LF.
std::string RequestText(const std::string& identity, const std::string& currentDirectory,
                        const std::string& tail, const std::string& wait = "15");
// Writes the request under a temporary name and renames it into place; with
// `fileTimeOffset` its file's time is that many seconds off the host's clock (as a
// DOS clock behind or ahead stamps it).
void PutRequest(const std::string& dir, const std::string& text, int fileTimeOffset = 0);

bool WaitForFile(const std::string& path, int ms);
// The names in `dir` that begin "PETREL." (any case), PETREL.COM aside.
std::vector<std::string> ProtocolFilesIn(const std::string& dir);
// Children of the process (from /proc).
std::vector<pid_t> ChildrenOf(pid_t parent);
// Seconds of CPU the process has spent, from the scheduler's own count in /proc (to
// the nanosecond; the user and system times of /proc/PID/stat are counted in whole
// clock ticks, which a process that wakes briefly and often is charged unevenly); -1
// when the system does not tell.
double CpuSeconds(pid_t pid);
// Gone, or a zombie about to be reaped by whoever inherited it.
bool ProcessGone(pid_t pid);

// Drive C: is the temporary directory, with node directories NODE1 and NODE2 and a
// subdirectory SUB; the bridge serves NODE1 and NODE2 and runs the stand-in for
// petrel (fake_petrel).
struct Board {
  testing_support::TempDir dir;
  BridgeProcess bridge;
  std::map<std::string, std::string> env;
  Board();
  void Start(std::vector<std::string> nodes = {"C:\\NODE1", "c:\\node2"});
  // The answer in the node's directory, once there (10 s at most).
  std::string Answer(const std::string& node = "NODE1");
};

}  // namespace bridge_test
