#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/petrel-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

SmallDisk::SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
  // The namespace is this process's own from the first disk on; its mounts are kept
  // from spreading back to the machine's.
  static bool privateNamespace = false;
  if (!privateNamespace) {
    if (unshare(CLONE_NEWNS) != 0) {
      error_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno) + " (needs root)";
      return;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      error_ = std::string("making / private: ") + std::strerror(errno);
      return;
    }
    privateNamespace = true;
  }
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    error_ = "mount -t tmpfs on " + dir + ": " + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  if (ok()) umount2(dir_.c_str(), MNT_DETACH);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable again so a test that removed write bits still cleans up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, const ByteVec& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, ByteVec(text.begin(), text.end()));
}

ByteVec ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  return ByteVec(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::map<std::string, ByteVec> SnapshotTree(const std::string& dir) {
  std::map<std::string, ByteVec> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file()) out[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
  }
  return out;
}

namespace {
void DrainInto(int fd, std::string& sink, bool& open) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) sink.append(buf, static_cast<size_t>(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
}
}  // namespace

RunResult RunProgram(const std::string& binary, const RunOptions& options) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    for (const auto& name : options.unsetEnv) unsetenv(name.c_str());
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);

  RunResult result;
  size_t written = 0;
  bool inOpen = true, outOpen = true, errOpen = true;
  if (options.input.empty()) {
    close(inPipe[1]);
    inOpen = false;
  }
  auto start = std::chrono::steady_clock::now();
  bool sigintSent = false, killed = false;
  while (outOpen || errOpen) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start).count();
    if (!sigintSent && options.sigintAfterMs >= 0 && elapsed >= options.sigintAfterMs) {
      kill(pid, SIGINT);
      sigintSent = true;
    }
    if (!killed && elapsed > options.timeoutSeconds * 1000LL) {
      kill(pid, SIGKILL);
      killed = true;
    }
    pollfd fds[3];
    int nfds = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { fds[nfds] = {outPipe[0], POLLIN, 0}; outIdx = nfds++; }
    if (errOpen) { fds[nfds] = {errPipe[0], POLLIN, 0}; errIdx = nfds++; }
    if (inOpen) { fds[nfds] = {inPipe[1], POLLOUT, 0}; inIdx = nfds++; }
    poll(fds, static_cast<nfds_t>(nfds), 20);
    if (outIdx >= 0 && fds[outIdx].revents) DrainInto(outPipe[0], result.out, outOpen);
    if (errIdx >= 0 && fds[errIdx].revents) DrainInto(errPipe[0], result.err, errOpen);
    if (inIdx >= 0 && fds[inIdx].revents) {
      if (fds[inIdx].revents & (POLLERR | POLLHUP)) {
        inOpen = false;
      } else {
        ssize_t n = write(inPipe[1], options.input.data() + written, options.input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) inOpen = false;
        if (written == options.input.size()) inOpen = false;
      }
      if (!inOpen) close(inPipe[1]);
    }
  }
  if (inOpen) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

}  // namespace testing_support
