// The one way the tests run a program as a child process: its standard input and
// output on pipes or on a pseudo-terminal, standard error captured, optionally as an
// unprivileged user, under a file-size limit or in a removed directory; input typed
// and signals sent when a given text appears on standard output; a time-out. Programs
// that run beside the test (a server, an emulator) use BackgroundChild.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <map>
#include <string>
#include <vector>

namespace testing_support {

enum class Input {
  kPipeThenClose,  // `input` is written, then standard input ends
  kPipeKeptOpen,   // `input` is written; standard input stays open until the end
  kTerminal,       // standard input and output on a pseudo-terminal; `input` typed
};

struct ChildOptions {
  std::vector<std::string> args;           // without argv[0]
  std::map<std::string, std::string> env;  // set on top of the inherited environment
  std::vector<std::string> unsetEnv;       // removed from it
  std::string cwd;                         // empty: inherited
  std::string input;
  // When set, `input` is typed only once standard output holds this text. At a
  // terminal it is typed once the child is, besides, waiting for a key (asleep in a
  // read, poll, select or sleep after the text): bytes typed before raw mode would be
  // echoed by the terminal itself, and a key typed ahead of a prompt is thrown away.
  std::string inputWhenOutputHas;
  // The same for standard error (both must hold their texts when both are set).
  std::string inputWhenErrorHas;
  // Typed after `input`, each followed by its pause.
  struct Keys {
    std::string bytes;
    int pauseAfterMs = 0;
  };
  std::vector<Keys> keys;
  Input inputMode = Input::kPipeThenClose;
  // Runs as nobody (uid and gid 65534) when the tests run as root, so that
  // permission bits count; as any other user the bits already count.
  bool dropPrivileges = false;
  // Ctrl-Break (SIGINT) as soon as standard output holds this text (after the input
  // is typed), or this many milliseconds after the input began to be typed (from the
  // start when there is nothing to wait for).
  std::string sigintWhenOutputHas;
  int sigintAfterMs = -1;
  // `signal` once standard output holds this text (and `signalDelayUs` more).
  std::string signalWhenOutputHas;
  int signal = SIGTERM;
  int signalDelayUs = 0;
  // A file-size limit for the child (setrlimit RLIMIT_FSIZE), in bytes; -1: none.
  long fileSizeLimit = -1;
  // The child enters `cwd` and removes it before the program starts.
  bool removeCwd = false;
  // Standard output is read for this many bytes, then its reading end is closed (as
  // `| head -c N` does); -1: read to the end.
  long readOutputBytes = -1;
  // Killed after that, which fails the test.
  int timeoutSeconds = 120;
};

struct ChildResult {
  int exitCode = -1;  // exit status, or 128 + signal
  std::string out;    // standard output (the terminal's bytes with kTerminal)
  std::string err;    // standard error
  bool sigintSent = false;
  long signalSentMs = -1;  // when `signal` was sent, from the start
  long maxRssKb = 0;
  long elapsedMs = 0;
  termios terminalBefore{}, terminalAfter{};  // kTerminal only
};

ChildResult RunChild(const std::string& binary, const ChildOptions& options);

// The names the tests of the programs' command lines have always used.
using RunOptions = ChildOptions;
using RunResult = ChildResult;
inline RunResult RunProgram(const std::string& binary, const RunOptions& options) {
  return RunChild(binary, options);
}

// True when the tests run as root (CI), which ignores permission bits.
bool RunningAsRoot();

// A copy of the program `binary` that any user can run: the build may lie in a
// directory no other user can enter (a clone in /root or in a 0700 home), so a child
// that drops to user 65534 runs the copy instead. The copies live in one directory of
// their own under /tmp (mode 0755), made at the first call and removed when the test
// process ends; a program is copied once per process.
std::string ReachableByAnyUser(const std::string& binary);

// True while the process sleeps waiting for input or time: in a read, poll, select or
// sleep (from /proc/PID/stat and /proc/PID/syscall; asleep at all where the kernel
// offers no syscall file).
bool WaitingInTheKernel(pid_t pid);

// A program running beside the test: standard input from /dev/null, standard output
// and error into a log file. Killed at the end if it still runs.
class BackgroundChild {
 public:
  struct Options {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // on top of the inherited environment
    std::string cwd;                         // empty: inherited
    std::string logPath;                     // standard output and error
    // Runs as this user and group with no supplementary groups (the test must be
    // root); -1: as the test.
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
  };
  BackgroundChild() = default;
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;
  ~BackgroundChild();

  void Start(const std::string& binary, const Options& options);
  // Sends the signal and waits: the exit status, or 128 + signal; -1 when none runs.
  int Stop(int signal = SIGTERM);
  // Waits for the child to end by itself (at most `ms`): the exit status, or -1.
  int WaitForExit(int ms);
  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support
