#include "platform/child_process.h"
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

ChildProcess::~ChildProcess() {
  Kill();
  // Reaped when it has gone by now; else left to the system, never waited for.
  ChildOutcome ignored;
  Ended(ignored);
  if (output_ >= 0) close(static_cast<int>(output_));
  if (errors_ >= 0) close(static_cast<int>(errors_));
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDirectory,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         std::string& error, const FileIdentity* expectedDirectory) {
  int out[2], err[2], report[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return false;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return false;
  }
  // Everything the child needs is built before the fork.
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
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
    setpgid(0, 0);
    int in = RetryInterrupted([] { return open("/dev/null", O_RDONLY); });
    if (failure == 0 && (in < 0 || RetryInterrupted([&] { return dup2(in, 0); }) < 0 ||
                         RetryInterrupted([&] { return dup2(out[1], 1); }) < 0 ||
                         RetryInterrupted([&] { return dup2(err[1], 2); }) < 0))
      failure = errno;
    if (failure == 0 && chdir(workingDirectory.c_str()) != 0) failure = errno;
    struct stat here;
    if (failure == 0 && expectedDirectory != nullptr &&
        (RetryInterrupted([&] { return stat(".", &here); }) != 0 ||
         static_cast<uint64_t>(here.st_dev) != expectedDirectory->device ||
         static_cast<uint64_t>(here.st_ino) != expectedDirectory->inode))
      failure = ESTALE;
    if (failure == 0) {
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
    ssize_t ignored = RetryInterrupted([&] { return write(report[1], &failure, sizeof failure); });
    (void)ignored;
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  close(report[1]);
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    for (int fd : {out[0], err[0], report[0]}) close(fd);
    return false;
  }
  setpgid(pid, pid);
  for (int fd : {out[0], err[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int failure = 0;
  ssize_t n = RetryInterrupted([&] { return read(report[0], &failure, sizeof failure); });
  close(report[0]);
  if (n == sizeof failure) {
    RetryInterrupted([&] { return waitpid(pid, nullptr, 0); });
    close(out[0]);
    close(err[0]);
    error = failure == ESTALE && expectedDirectory != nullptr
                ? "the working directory " + workingDirectory + " was replaced before petrel ran"
                : "cannot run " + program + ": " + std::strerror(failure);
    return false;
  }
  pid_ = pid;
  output_ = out[0];
  errors_ = err[0];
  return true;
}

bool ChildProcess::ReadPipe(intptr_t& pipe, std::string& out, size_t limit) {
  if (pipe < 0) return false;
  char buf[4096];
  for (int reads = 0; reads < 16; ++reads) {
    ssize_t n = RetryInterrupted([&] { return read(static_cast<int>(pipe), buf, sizeof buf); });
    if (n > 0) {
      size_t room = out.size() < limit ? limit - out.size() : 0;
      out.append(buf, std::min(static_cast<size_t>(n), room));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    close(static_cast<int>(pipe));
    pipe = -1;
    return false;
  }
  return true;
}

void ChildProcess::ReadLast(intptr_t& pipe, std::string& out, size_t limit) {
  if (ReadPipe(pipe, out, limit)) {
    close(static_cast<int>(pipe));
    pipe = -1;
  }
}

bool ChildProcess::Ended(ChildOutcome& outcome) {
  if (pid_ <= 0) return false;
  // Seen ended but left unreaped, so that its process group cannot yet be another's:
  // what it left running there is ended first.
  siginfo_t info{};
  int w = RetryInterrupted(
      [&] { return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT); });
  if (w != 0 || info.si_pid != static_cast<pid_t>(pid_)) return false;
  kill(-static_cast<pid_t>(pid_), SIGKILL);
  int status = 0;
  pid_t r = RetryInterrupted([&] { return waitpid(static_cast<pid_t>(pid_), &status, WNOHANG); });
  if (r != pid_) return false;
  pid_ = -1;
  outcome = {};
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.code = WEXITSTATUS(status);
  } else {
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return true;
}

void ChildProcess::AskToEnd() {
  if (pid_ > 0) kill(-static_cast<pid_t>(pid_), SIGTERM);
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(-static_cast<pid_t>(pid_), SIGKILL);
  kill(static_cast<pid_t>(pid_), SIGKILL);
}

long ChildProcess::processId() const { return pid_ > 0 ? static_cast<long>(pid_) : 0; }

bool RunsAsRoot() { return geteuid() == 0; }

std::string ProgramBesideSelf(const std::string& name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + name;
}

std::string RunnableProgram(const std::string& program, std::string& reason) {
  std::string path = program.find('/') == std::string::npos ? "./" + program : program;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) {
    reason = std::strerror(errno);
    return {};
  }
  struct stat st;
  if (RetryInterrupted([&] { return stat(real, &st); }) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return {};
  }
  if (access(real, X_OK) != 0) {
    reason = std::strerror(errno);
    return {};
  }
  return real;
}

}  // namespace platform
