#include "bridge/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "bridge/protocol.h"
#include "platform/dos_path.h"

extern char** environ;

namespace bridge {

namespace {

using Clock = std::chrono::steady_clock;

// How often each node directory is looked at for a request.
constexpr int kPollMilliseconds = 50;
// More screen than this from petrel is not kept (it shows a screenful).
constexpr size_t kMaxScreenBytes = 64 * 1024;
// A request whose file is older than its wait and this margin is a call long gone.
constexpr int kStaleMarginSeconds = 2;
// The wait of a request too malformed to say its own: PETREL.COM's default.
constexpr int kDefaultWaitSeconds = 15;

volatile sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }

// What tells one request file from another with the same name.
struct FileKey {
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  off_t size = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const struct stat& st) {
  return {st.st_ino, int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, st.st_size};
}

struct Node {
  std::string dos;                // "C:\QBBS\NODE1\"
  std::string host;               // its host directory, no trailing "/"
  std::optional<FileKey> served;  // the request file last taken
  // The call under way.
  bool busy = false;
  pid_t pid = -1;
  int outFd = -1;
  std::string screen;
  std::string identity, user;
  FileKey key;
  Clock::time_point start;
};

// Bytes of untrusted text made safe for one log line.
std::string Printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void Log(const std::string& line) {
  std::string out = "petrel-bridge: " + line + "\n";
  ssize_t ignored = write(2, out.data(), out.size());
  (void)ignored;
}

std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string NativeOf(const std::string& dosPath, int* dosError = nullptr) {
  platform::ResolvedPath r = platform::ResolveDosPath(dosPath);
  if (dosError) *dosError = r.dosError;
  return StripSlash(r.nativePath);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The request file of the node: its host path and key, when there is one.
bool FindRequest(const Node& node, std::string& path, FileKey& key) {
  int dosError = 0;
  path = NativeOf(node.dos + kRequestName, &dosError);
  struct stat st;
  if (dosError != 0 || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  key = KeyOf(st);
  return true;
}

// The request is still there, the same file that was taken.
bool StillRequested(const Node& node) {
  std::string path;
  FileKey key;
  return FindRequest(node, path, key) && key == node.key;
}

bool ReadSmallFile(const std::string& path, size_t limit, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > limit) break;
  }
  close(fd);
  return true;
}

// Writes the answer whole: a temporary name first, then renamed over PETREL.ANS, so
// the DOS side never opens half an answer. Nothing is written once the caller has
// withdrawn the request.
bool Answer(Node& node, int exitCode, const std::string& screen) {
  if (!StillRequested(node)) return false;
  std::string bytes = FormatAnswer(node.identity, exitCode, screen);
  std::string temp = node.host + "/" + kAnswerTempName;
  std::string final = node.host + "/" + kAnswerName;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log(node.dos + ": cannot write " + temp + ": " + std::strerror(errno));
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (!ok || rename(temp.c_str(), final.c_str()) != 0) {
    Log(node.dos + ": cannot write " + final + ": " + std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  return true;
}

void Refuse(Node& node, const std::string& reason) {
  std::string screen = "petrel-bridge: request refused: " + reason + "\r\n";
  bool answered = Answer(node, kExitRefused, screen);
  Log(node.dos + " call " + node.identity + ": refused: " + reason +
      (answered ? "" : " (request withdrawn, no answer)"));
}

// Starts petrel for the request; false (with `error`) when it cannot be started.
bool StartPetrel(Node& node, const std::string& petrel, const std::vector<std::string>& params,
                 const std::string& cwd, std::string& error) {
  int out[2], report[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return false;
  }
  std::vector<std::string> args;
  args.push_back(petrel);
  args.insert(args.end(), params.begin(), params.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    int failure = 0;
    if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0)
      failure = errno;
    else if (chdir(cwd.c_str()) != 0)
      failure = errno;
    if (failure == 0) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGINT, &dfl, nullptr);
      sigaction(SIGTERM, &dfl, nullptr);
      sigaction(SIGPIPE, &dfl, nullptr);
      execve(argv[0], argv.data(), environ);
      failure = errno;
    }
    ssize_t ignored = write(report[1], &failure, sizeof failure);
    (void)ignored;
    _exit(127);
  }
  close(out[1]);
  close(report[1]);
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(out[0]);
    close(report[0]);
    return false;
  }
  setpgid(pid, pid);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  int failure = 0;
  ssize_t n;
  do n = read(report[0], &failure, sizeof failure);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == sizeof failure) {
    waitpid(pid, nullptr, 0);
    close(out[0]);
    error = "cannot run " + petrel + ": " + std::strerror(failure);
    return false;
  }
  node.busy = true;
  node.pid = pid;
  node.outFd = out[0];
  node.screen.clear();
  return true;
}

void TakeRequest(Node& node, const std::string& petrel) {
  // Looked up again each time: the directory may have been made since the start.
  node.host = NativeOf(node.dos);
  std::string path;
  FileKey key;
  if (!FindRequest(node, path, key) || (node.served && *node.served == key)) return;
  std::string file;
  if (!ReadSmallFile(path, kMaxRequestBytes, file)) return;
  node.served = key;
  node.key = key;
  std::optional<std::string> identity = RequestIdentity(file);
  if (!identity) {
    unlink(path.c_str());
    Log(node.dos + ": removed " + kRequestName + ", which is no request (it holds no identity)");
    return;
  }
  node.identity = *identity;
  node.user.clear();

  // An answer to this very request, from an earlier run of the bridge.
  std::string earlier;
  if (ReadSmallFile(node.host + "/" + kAnswerName, 64, earlier) &&
      RequestIdentity(earlier) == identity)
    return;

  std::string error;
  std::optional<Request> request = ParseRequest(file, error);
  // A call long gone (the DOS side was stopped before it could take its request
  // back) is neither run nor answered, malformed or not.
  int wait = request ? request->waitSeconds : kDefaultWaitSeconds;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 &&
      time(nullptr) - st.st_mtim.tv_sec > wait + kStaleMarginSeconds) {
    unlink(path.c_str());
    Log(node.dos + " call " + node.identity + ": removed, older than its wait of " +
        std::to_string(wait) + " s (a call long gone)");
    return;
  }
  if (!request) {
    Refuse(node, error);
    return;
  }

  int dosError = 0;
  std::string cwd = NativeOf(request->currentDirectory, &dosError);
  if (dosError != 0 || !IsDirectory(cwd)) {
    Refuse(node, "the current directory " + Printable(request->currentDirectory) +
                     " is no directory of the drives in PETREL_DRIVES");
    return;
  }
  std::vector<std::string> params = SplitTail(request->tail);
  std::string configDir = AbsoluteDosPath(DirectoryText(params.size() >= 8 ? params[7] : ""),
                                          request->currentDirectory);
  std::string configNative = NativeOf(configDir, &dosError);
  if (dosError != 0 || configNative != node.host) {
    Refuse(node, "the configuration directory " + Printable(configDir) + " is not " + node.dos +
                     ", where the request lies");
    return;
  }
  node.user = params.size() >= 3 ? params[2] : "";
  node.start = Clock::now();
  if (!StartPetrel(node, petrel, params, cwd, error)) {
    std::string screen = "petrel-bridge: " + error + "\r\n";
    bool answered = Answer(node, kExitNotRun, screen);
    Log(node.dos + " call " + node.identity + " user " + Printable(node.user) + ": " + error +
        (answered ? "" : " (request withdrawn, no answer)"));
  }
}

void FinishCall(Node& node, int status) {
  int exitCode;
  std::string outcome;
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
    outcome = "exit " + std::to_string(exitCode);
  } else {
    exitCode = kExitNotRun;
    outcome = "petrel ended by signal " + std::to_string(WTERMSIG(status)) + ", answered " +
              std::to_string(exitCode);
  }
  std::string screen = TranscriptToCp437(node.screen);
  bool answered = Answer(node, exitCode, screen);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", SecondsSince(node.start));
  Log(node.dos + " call " + node.identity + " user " + Printable(node.user) + ": " + outcome +
      " in " + seconds + (answered ? "" : " (request withdrawn, no answer)"));
  node.busy = false;
  node.pid = -1;
}

void StartUpCheck(Node& node) {
  std::string temp = node.host + "/" + kAnswerTempName;
  unlink(temp.c_str());  // a half answer of an earlier run
  if (!IsDirectory(node.host)) {
    Log(node.dos + ": no such directory (" + node.host + "); served once it exists");
  } else if (access(node.host.c_str(), W_OK) != 0) {
    Log(node.dos + ": directory not writable (" + node.host + "): " + std::strerror(errno));
  } else {
    Log("serving " + node.dos + " (" + node.host + ")");
  }
}

}  // namespace

int Serve(const ServeOptions& options) {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::vector<Node> nodes;
  for (const std::string& dir : options.nodeDirs) {
    Node node;
    std::string spelled = dir;
    for (char& c : spelled)
      if (c == '/') c = '\\';
    node.dos = DirectoryText(spelled);
    int dosError = 0;
    node.host = NativeOf(node.dos, &dosError);
    if (dosError != 0 || node.dos.size() < 3 || node.dos[1] != ':' || node.dos[2] != '\\') {
      Log(node.dos + ": not a full DOS path on a drive of PETREL_DRIVES; not served");
      continue;
    }
    StartUpCheck(node);
    nodes.push_back(std::move(node));
  }
  Log("running " + options.petrel + "; SIGTERM or SIGINT ends the service");

  for (;;) {
    bool anyBusy = false;
    for (Node& node : nodes) anyBusy = anyBusy || node.busy;
    if (gStop && !anyBusy) break;
    if (!gStop)
      for (Node& node : nodes)
        if (!node.busy) TakeRequest(node, options.petrel);

    std::vector<pollfd> fds;
    std::vector<Node*> owners;
    for (Node& node : nodes)
      if (node.busy && node.outFd >= 0) {
        fds.push_back({node.outFd, POLLIN, 0});
        owners.push_back(&node);
      }
    if (fds.empty()) {
      usleep(kPollMilliseconds * 1000);
    } else if (poll(fds.data(), fds.size(), kPollMilliseconds) > 0) {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Node& node = *owners[i];
        char buf[4096];
        ssize_t n = read(node.outFd, buf, sizeof buf);
        if (n > 0) {
          if (node.screen.size() < kMaxScreenBytes)
            node.screen.append(
                buf, std::min(static_cast<size_t>(n), kMaxScreenBytes - node.screen.size()));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          close(node.outFd);
          node.outFd = -1;
        }
      }
    }
    for (Node& node : nodes) {
      if (!node.busy) continue;
      int status = 0;
      // Reaped once its screen is read to the end (or it closed it and ended).
      if (node.outFd >= 0) {
        if (waitpid(node.pid, &status, WNOHANG) != node.pid) continue;
        // Ended: what is left in the pipe belongs to the screen.
        char buf[4096];
        ssize_t n;
        while ((n = read(node.outFd, buf, sizeof buf)) > 0)
          if (node.screen.size() < kMaxScreenBytes)
            node.screen.append(
                buf, std::min(static_cast<size_t>(n), kMaxScreenBytes - node.screen.size()));
        close(node.outFd);
        node.outFd = -1;
        FinishCall(node, status);
      } else if (waitpid(node.pid, &status, WNOHANG) == node.pid) {
        FinishCall(node, status);
      }
    }
  }
  Log("stopped");
  return 0;
}

}  // namespace bridge
