/*
 * Starts a program in a process group of its own, reads what it prints, and ends it along with
 * whatever still runs in that group. Start forks and waits on a third pipe until the program runs
 * or the child reports why it cannot; a ChildProcess then owns the process and the two read ends.
 * From there ReadPipe and Ended are polled, and neither waits for the child. Ended gives up the
 * process number once it is reaped, so later signals cannot reach a process that reuses it.
 */
#include "platform/child_process.h"
#include "platform/dos_errors.h"
#include "platform/file_identity_internal.h"
#include "platform/retry_interrupted.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// A failure to start, its reason the whole sentence.
Failure NotStarted(int err, const std::string& program, std::string sentence) {
  return Failure{DosErrorFromOpenErrno(err), "run", "", program, std::move(sentence)};
}

// The two ends of a new pipe, each owned, or nothing with errno.
bool MakePipe(OwnedHandle<>& readEnd, OwnedHandle<>& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

// True once the child `pid` has ended, with how: what it left running in its process
// group is ended first, while it is seen ended but left unreaped, so that its group
// cannot yet be another's; then it is reaped.
bool ReapIfEnded(pid_t pid, ChildOutcome& outcome) {
  siginfo_t info{};
  int w = RetryInterrupted(
      [&] { return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT); });
  // With WNOHANG a child still running also gives 0, but leaves si_pid at the zero set above.
  if (w != 0 || info.si_pid != pid) return false;
  kill(-pid, SIGKILL);
  int status = 0;
  pid_t r = RetryInterrupted([&] { return waitpid(pid, &status, WNOHANG); });
  if (r != pid) return false;
  outcome = {};
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.code = WEXITSTATUS(status);
  } else {
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return true;
}

// The child is also signalled by its own number, which reaches it even when it is not yet in the
// group of that number.
void KillGroup(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace

// Reaped when it has gone by now; else left to the system, never waited for.
void ChildProcess::EndChild::operator()(intptr_t process) const {
  pid_t pid = static_cast<pid_t>(process);
  KillGroup(pid);
  ChildOutcome ignored;
  ReapIfEnded(pid, ignored);
}

// The child sends its errno as one int through the report pipe when a step fails. When execve
// succeeds, O_CLOEXEC closes that pipe and the parent reads 0 bytes, which means started.
Result<ChildProcess> ChildProcess::Start(
    const std::string& program, const std::vector<std::string>& args,
    const std::string& workingDirectory,
    const std::vector<std::pair<std::string, std::string>>& environment,
    const FileIdentity* expectedDirectory) {
  OwnedHandle<> outRead, outWrite, errRead, errWrite, reportRead, reportWrite;
  if (!MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite) ||
      !MakePipe(reportRead, reportWrite))
    return NotStarted(errno, program, std::string("pipe: ") + std::strerror(errno));
  int out1 = static_cast<int>(outWrite.get()), err1 = static_cast<int>(errWrite.get());
  int report1 = static_cast<int>(reportWrite.get());
  // Everything the child needs is built before the fork.
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once argStore is complete, since a later push_back could move the
  // strings.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : environment)
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) envStore.push_back(entry);
  }
  for (const auto& [name, value] : environment) envStore.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int failure = 0;
    // Ended with SIGKILL when the parent ends; a parent already gone by now is seen
    // in getppid, and the child stops at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failure = errno;
    if (failure == 0 && getppid() != parent) _exit(127);
    // Parent and child both make this call, so the group exists whichever of them runs first.
    setpgid(0, 0);
    int in = RetryInterrupted([] { return open("/dev/null", O_RDONLY); });
    if (failure == 0 && (in < 0 || RetryInterrupted([&] { return dup2(in, 0); }) < 0 ||
                         RetryInterrupted([&] { return dup2(out1, 1); }) < 0 ||
                         RetryInterrupted([&] { return dup2(err1, 2); }) < 0))
      failure = errno;
    if (failure == 0 && chdir(workingDirectory.c_str()) != 0) failure = errno;
    struct stat here;
    // The directory entered is checked, not the path, so a directory swapped in under the same
    // name before chdir is noticed.
    if (failure == 0 && expectedDirectory != nullptr &&
        (RetryInterrupted([&] { return stat(".", &here); }) != 0 ||
         IdentityOf(here) != *expectedDirectory))
      failure = ESTALE;
    if (failure == 0) {
      // Ignored signals and the signal mask outlast execve; without this the program would start
      // with SIGPIPE ignored wherever InstallSignalHandlers has run.
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGINT, &dfl, nullptr);
      sigaction(SIGTERM, &dfl, nullptr);
      sigaction(SIGPIPE, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(argv[0], argv.data(), envp.data());
      failure = errno;
    }
    ssize_t ignored = RetryInterrupted([&] { return write(report1, &failure, sizeof failure); });
    (void)ignored;
    // _exit skips the exit handlers and buffered output copied from the parent, which are the
    // parent's to run and flush.
    _exit(127);
  }
  // Saved first, because closing the pipe ends may change errno.
  int forkError = errno;
  outWrite.reset();
  errWrite.reset();
  // The read below ends only when no write end is left open, so the parent's copy has to go first.
  reportWrite.reset();
  if (pid < 0)
    return NotStarted(forkError, program, std::string("fork: ") + std::strerror(forkError));
  setpgid(pid, pid);
  // The report pipe is left blocking, as Start has to wait for its answer.
  for (const OwnedHandle<>* end : {&outRead, &errRead}) {
    int fd = static_cast<int>(end->get());
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  int failure = 0;
  ssize_t n = RetryInterrupted(
      [&] { return read(static_cast<int>(reportRead.get()), &failure, sizeof failure); });
  reportRead.reset();
  if (n == sizeof failure) {
    // The child exits right after its report, so this wait is short and leaves no zombie.
    RetryInterrupted([&] { return waitpid(pid, nullptr, 0); });
    return NotStarted(
        failure, program,
        failure == ESTALE && expectedDirectory != nullptr
            ? "the working directory " + workingDirectory + " was replaced before petrel ran"
            : "cannot run " + program + ": " + std::strerror(failure));
  }
  ChildProcess child;
  child.output_ = std::move(outRead);
  child.errors_ = std::move(errRead);
  child.process_.reset(pid);
  return child;
}

// True while the pipe may bring more, false once it is closed, at its end or on a read error. One
// call takes at most 16 reads of 4096 bytes (65536), so a busy child cannot keep the caller here.
bool ChildProcess::ReadPipe(OwnedHandle<>& pipe, std::string& out, size_t limit) {
  if (!pipe.owns()) return false;
  char buf[4096];
  for (int reads = 0; reads < 16; ++reads) {
    ssize_t n =
        RetryInterrupted([&] { return read(static_cast<int>(pipe.get()), buf, sizeof buf); });
    if (n > 0) {
      // Bytes past the limit are read and dropped, so the child does not block on a full pipe.
      // With a limit of 5000 and 4096 bytes held, the next 4096 add 904.
      size_t room = out.size() < limit ? limit - out.size() : 0;
      out.append(buf, std::min(static_cast<size_t>(n), room));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    pipe.reset();
    return false;
  }
  return true;
}

bool ChildProcess::Ended(ChildOutcome& outcome) {
  if (!process_.owns() || !ReapIfEnded(static_cast<pid_t>(process_.get()), outcome)) return false;
  // Released, not reset: a reset would run EndChild on a number that may already belong to another
  // process. Ended therefore answers true once, and false from then on.
  process_.release();
  return true;
}

void ChildProcess::AskToEnd() {
  if (process_.owns()) kill(-static_cast<pid_t>(process_.get()), SIGTERM);
}

// The process stays owned, so Ended still has to reap it and tell how it ended.
void ChildProcess::Kill() {
  if (process_.owns()) KillGroup(static_cast<pid_t>(process_.get()));
}

long ChildProcess::processId() const {
  return process_.owns() ? static_cast<long>(process_.get()) : 0;
}

bool RunsAsRoot() { return geteuid() == 0; }

std::string ProgramBesideSelf(const std::string& name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  // readlink writes no terminating NUL, so the length comes from n. From "/opt/b/run" the last
  // slash is at 6, and the first 7 characters, "/opt/b/", are kept.
  std::string path(self, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + name;
}

Result<std::string> RunnableProgram(const std::string& program) {
  // A bare name means the current directory; PATH is not searched.
  std::string path = program.find('/') == std::string::npos ? "./" + program : program;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) {
    int err = errno;
    return Failure{DosErrorFromOpenErrno(err), "run", "", program, std::strerror(err)};
  }
  struct stat st;
  if (RetryInterrupted([&] { return stat(real, &st); }) != 0 || !S_ISREG(st.st_mode))
    return Failure{kAccessDenied, "run", "", real, "not a regular file"};
  if (access(real, X_OK) != 0) {
    int err = errno;
    return Failure{DosErrorFromOpenErrno(err), "run", "", real, std::strerror(err)};
  }
  return std::string(real);
}

}  // namespace platform
