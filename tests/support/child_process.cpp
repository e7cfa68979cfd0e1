#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/windows_programs.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void Drain(int fd, std::string& sink, bool& open) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0)
    sink.append(buf, static_cast<size_t>(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN))
    open = false;
}

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::vector<char*> Argv(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool DropTo(uid_t uid, gid_t gid) {
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

#ifdef PETREL_TEST_EMULATOR
// The ELF machine of a program file, 0 when it is none (a script, say). Plain calls
// only: it runs in the child, after fork.
unsigned ElfMachine(const char* path) {
  unsigned char head[20];
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n != sizeof head || head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F')
    return 0;
  return head[18] | unsigned{head[19]} << 8;
}
#endif

// Cross-built, the tests themselves run under an emulator, and the kernel cannot
// start a program of their machine: such a program (an installed one, say) is run
// through the emulator. The tree's own programs are run by scripts that do the same
// (emulated/ in the build), so that programs they are handed to can start them too.
void Exec(const std::string& binary, std::vector<char*>& argv) {
#ifdef PETREL_TEST_EMULATOR
  const unsigned machine = ElfMachine(binary.c_str());
  if (machine != 0 && machine == ElfMachine("/proc/self/exe")) {
    argv.insert(argv.begin(), const_cast<char*>(PETREL_TEST_EMULATOR));
    argv[1] = const_cast<char*>(binary.c_str());
    execv(PETREL_TEST_EMULATOR, argv.data());
    return;
  }
#endif
  execv(binary.c_str(), argv.data());
}

// In the child whose exec failed: says why on its standard error, then ends with 127.
[[noreturn]] void ExecFailed(const std::string& binary) {
  std::string line = "cannot start " + binary + ": " + std::strerror(errno) + "\n";
  ssize_t written = write(2, line.data(), line.size());
  (void)written;
  _exit(127);
}

// In the child, just before its exec (after any change of user, which would clear it):
// the child is killed when the test that started it ends, however it ends. A test
// killed at its time-out never runs the code that would end the child, and a DOSBox left
// behind runs on without end (DOSBox-X, asked to exit while a program runs, asks again
// and again on a standard input at its end, its log growing by gigabytes a minute).
void EndWithTheTest(pid_t test) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test) _exit(122);
}

// In the child, after its standard files are in place.
[[noreturn]] void ExecChild(const std::string& binary, const ChildOptions& options, pid_t test) {
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  if (options.removeCwd && rmdir(options.cwd.c_str()) != 0) _exit(124);
  // The dispositions the program starts with: the defaults, whatever the test runner
  // ignores itself.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (options.fileSizeLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                 static_cast<rlim_t>(options.fileSizeLimit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
  }
  for (const auto& name : options.unsetEnv) unsetenv(name.c_str());
  for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
  if (options.dropPrivileges && geteuid() == 0 && !DropTo(65534, 65534)) _exit(125);
  EndWithTheTest(test);
  ExecWindowsProgram(binary, options.args);
  std::vector<char*> argv = Argv(binary, options.args);
  Exec(binary, argv);
  ExecFailed(binary);
}

// A whole small file of /proc, read with plain calls (the process may end meanwhile).
std::string ReadProcFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool RunningAsRoot() { return geteuid() == 0; }

namespace {

// The directory of the copies, removed at exit by the process that made it.
struct ProgramCopies {
  std::string dir;
  pid_t owner = -1;
  std::map<std::string, std::string> copies;  // program -> its copy
  std::mutex lock;
  ~ProgramCopies() {
    if (!dir.empty() && getpid() == owner) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
};

ProgramCopies& Copies() {
  static ProgramCopies copies;
  return copies;
}

}  // namespace

std::string ReachableByAnyUser(const std::string& binary) {
  namespace fs = std::filesystem;
  ProgramCopies& c = Copies();
  std::lock_guard<std::mutex> hold(c.lock);
  auto found = c.copies.find(binary);
  if (found != c.copies.end()) return found->second;
  if (c.dir.empty()) {
    char tmpl[] = "/tmp/petrel-programs-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp /tmp/petrel-programs-XXXXXX");
    if (chmod(tmpl, 0755) != 0) throw std::runtime_error(std::string("chmod ") + tmpl);
    c.dir = tmpl;
    c.owner = getpid();
  }
  // Each copy in a directory of its own keeps the program's own name (argv[0]).
  const std::string sub = c.dir + "/" + std::to_string(c.copies.size());
  const std::string to = sub + "/" + fs::path(binary).filename().string();
  fs::create_directory(sub);
  fs::permissions(sub, fs::perms(0755));
  fs::copy_file(binary, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(0755));
  c.copies[binary] = to;
  return to;
}

bool WaitingInTheKernel(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string stat = ReadProcFile(proc + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
    return false;
  // The first field is the number of the system call the process sleeps in, or
  // "running". Where the file cannot be read (a kernel without it), asleep must do.
  std::string call = ReadProcFile(proc + "/syscall");
  if (call.empty()) return true;
  if (call[0] < '0' || call[0] > '9') return false;
  long number = std::strtol(call.c_str(), nullptr, 10);
#if defined(PETREL_TEST_EMULATOR) && defined(PETREL_TEST_HOST_X86_64)
  // Under the emulator the process that sleeps is the emulator, in the system calls of
  // the machine it runs on: read, poll, select, nanosleep, clock_nanosleep, pselect6
  // and ppoll of x86-64.
  static const std::set<long> kWaits = {0, 7, 23, 35, 230, 270, 271};
#else
  static const std::set<long> kWaits = {
      SYS_read,      SYS_pselect6, SYS_ppoll, SYS_clock_nanosleep,
#ifdef SYS_poll
      SYS_poll,
#endif
#ifdef SYS_select
      SYS_select,
#endif
#ifdef SYS_nanosleep
      SYS_nanosleep,
#endif
  };
#endif
  return kWaits.count(number) != 0;
}

ChildResult RunChild(const std::string& program, const ChildOptions& options) {
  ChildResult result;
  const std::string binary =
      options.dropPrivileges && RunningAsRoot() ? ReachableByAnyUser(program) : program;
  signal(SIGPIPE, SIG_IGN);
  const bool terminal = options.inputMode == Input::kTerminal;
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2];
  int master = -1, slave = -1;
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe");
  if (terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave, &result.terminalBefore);
  } else if (pipe(inPipe) != 0 || pipe(outPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  auto start = Clock::now();
  const pid_t test = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (terminal) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(master);
      close(slave);
    } else {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]}) close(fd);
    }
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    close(errPipe[1]);
    ExecChild(binary, options, test);
  }
  close(errPipe[1]);
  int outFd, inFd;
  if (terminal) {
    outFd = master;
    inFd = master;
  } else {
    close(inPipe[0]);
    close(outPipe[1]);
    outFd = outPipe[0];
    inFd = inPipe[1];
    fcntl(inFd, F_SETFL, O_NONBLOCK);  // a long input is written as the child reads it
  }
  // Standard input: `input` from the moment it is to be typed, as fast as it is taken,
  // then the keys with their pauses; then closed, or kept open.
  const bool nothingToType = options.input.empty() && options.keys.empty();
  bool typing = false, typed = false;
  Clock::time_point typingStart = start, nextKeyAt = start;
  size_t written = 0, nextKey = 0;
  auto writeSome = [&](const std::string& bytes, size_t& done) {
    while (done < bytes.size()) {
      ssize_t n = write(inFd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return false;  // the rest on a later turn
      } else {
        done = bytes.size();  // the child no longer reads
      }
    }
    return true;
  };
  size_t keyWritten = 0;
  auto type = [&] {
    if (!writeSome(options.input, written)) return;
    while (nextKey < options.keys.size()) {
      if (Clock::now() < nextKeyAt) return;
      if (!writeSome(options.keys[nextKey].bytes, keyWritten)) return;
      nextKeyAt = Clock::now() + std::chrono::milliseconds(options.keys[nextKey].pauseAfterMs);
      ++nextKey;
      keyWritten = 0;
    }
    if (Clock::now() < nextKeyAt) return;
    typed = true;
    if (!terminal && options.inputMode == Input::kPipeThenClose) {
      close(inFd);
      inFd = -1;
    }
  };
  bool outOpen = true, errOpen = true, killed = false;
  int status = 0;
  bool reaped = false;
  rusage usage{};
  while (!reaped) {
    if (!typing) {
      typing = result.out.find(options.inputWhenOutputHas) != std::string::npos &&
               result.err.find(options.inputWhenErrorHas) != std::string::npos &&
               (!terminal || nothingToType ||
                (options.inputWhenOutputHas.empty() && options.inputWhenErrorHas.empty()) ||
                WaitingInTheKernel(pid));
      if (typing) typingStart = Clock::now();
    }
    if (typing && !typed) type();
    pollfd fds[2];
    int n = 0;
    int outIdx = -1, errIdx = -1;
    if (outOpen) {
      fds[n] = {outFd, POLLIN, 0};
      outIdx = n++;
    }
    if (errOpen) {
      fds[n] = {errPipe[0], POLLIN, 0};
      errIdx = n++;
    }
    poll(fds, static_cast<nfds_t>(n), options.signalWhenOutputHas.empty() ? 5 : 1);
    if (outIdx >= 0 && fds[outIdx].revents) {
      Drain(outFd, result.out, outOpen);
      if (options.readOutputBytes >= 0 &&
          result.out.size() >= static_cast<size_t>(options.readOutputBytes)) {
        // The reader goes away, as `head -c N` does once it has its bytes.
        result.out.resize(static_cast<size_t>(options.readOutputBytes));
        close(outFd);
        outOpen = false;
        outFd = -1;
      }
    }
    if (errIdx >= 0 && fds[errIdx].revents) Drain(errPipe[0], result.err, errOpen);
    long elapsed = MsSince(start);
    if (!result.sigintSent &&
        ((typed && !options.sigintWhenOutputHas.empty() &&
          result.out.find(options.sigintWhenOutputHas) != std::string::npos) ||
         (typing && options.sigintAfterMs >= 0 && MsSince(typingStart) >= options.sigintAfterMs))) {
      kill(pid, SIGINT);
      result.sigintSent = true;
    }
    if (result.signalSentMs < 0 && !options.signalWhenOutputHas.empty() &&
        result.out.find(options.signalWhenOutputHas) != std::string::npos) {
      if (options.signalDelayUs > 0) usleep(static_cast<useconds_t>(options.signalDelayUs));
      kill(pid, options.signal);
      result.signalSentMs = MsSince(start);
    }
    if (!killed && elapsed > options.timeoutSeconds * 1000L) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << binary << " did not end in " << options.timeoutSeconds << " s";
    }
    // A pseudo-terminal's master side does not end when the child does: reap it.
    if (terminal || (!outOpen && !errOpen)) {
      pid_t done = wait4(pid, &status, terminal ? WNOHANG : 0, &usage);
      if (done == pid) reaped = true;
    }
  }
  result.elapsedMs = MsSince(start);
  if (terminal) {
    bool open = true;
    pollfd p{master, POLLIN, 0};
    while (open && poll(&p, 1, 50) > 0) Drain(master, result.out, open);
    tcgetattr(slave, &result.terminalAfter);
    close(master);
    close(slave);
  } else {
    if (outFd >= 0) close(outFd);
    if (inFd >= 0) close(inFd);
  }
  while (errOpen) Drain(errPipe[0], result.err, errOpen);
  close(errPipe[0]);
  result.maxRssKb = usage.ru_maxrss;
  result.exitCode = StatusCode(status);
  if (TestingWindowsPrograms()) {
    result.err = LinuxPathsIn(result.err);
    if (NamesNativePathsOnItsOutput(binary)) result.out = LinuxPathsIn(result.out);
  }
  return result;
}

BackgroundChild::~BackgroundChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void BackgroundChild::Start(const std::string& program, const Options& options) {
  const std::string binary =
      options.uid != static_cast<uid_t>(-1) ? ReachableByAnyUser(program) : program;
  std::vector<char*> argv = Argv(binary, options.args);
  const pid_t test = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    for (auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    int in = open("/dev/null", O_RDONLY);
    int log = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || log < 0) _exit(126);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    if (options.uid != static_cast<uid_t>(-1) && !DropTo(options.uid, options.gid)) _exit(125);
    EndWithTheTest(test);
    ExecWindowsProgram(binary, options.args);
    Exec(binary, argv);
    ExecFailed(binary);
  }
}

int BackgroundChild::WaitForExit(int ms) {
  if (pid_ <= 0) return -1;
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (Clock::now() < until) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return StatusCode(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

int BackgroundChild::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return StatusCode(status);
}

}  // namespace testing_support
