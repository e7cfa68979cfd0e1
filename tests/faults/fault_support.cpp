#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

namespace faults {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::SnapshotTree;
using testing_support::WriteFile;

bool RunningAsRoot() { return geteuid() == 0; }

void OpenUpTree(const std::string& dir) {
  chmod(dir.c_str(), 0777);
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_symlink()) continue;
    chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
  }
}

namespace {

void Drain(int fd, std::string& sink, bool& open) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) sink.append(buf, static_cast<size_t>(n));
  else if (n == 0 || (errno != EINTR && errno != EAGAIN)) open = false;
}

[[noreturn]] void ExecChild(const std::string& binary, const ChildOptions& options) {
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
  for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
  if (options.dropPrivileges && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ChildResult RunChild(const std::string& binary, const ChildOptions& options) {
  ChildResult result;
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
  auto start = std::chrono::steady_clock::now();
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
    ExecChild(binary, options);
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
  }
  // Standard input: all of `input` at once (it is short), then closed or kept.
  bool typed = false;
  auto type = [&] {
    typed = true;
    if (!options.input.empty()) {
      ssize_t n = write(inFd, options.input.data(), options.input.size());
      EXPECT_EQ(n, static_cast<ssize_t>(options.input.size()));
    }
    if (!terminal && options.inputMode == Input::kPipeThenClose) {
      close(inFd);
      inFd = -1;
    }
  };
  if (options.inputWhenOutputHas.empty()) type();
  bool outOpen = true, errOpen = true, killed = false;
  int status = 0;
  bool reaped = false;
  rusage usage{};
  while (!reaped) {
    pollfd fds[2];
    int n = 0;
    int outIdx = -1, errIdx = -1;
    if (outOpen) { fds[n] = {outFd, POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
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
    if (!typed && result.out.find(options.inputWhenOutputHas) != std::string::npos) type();
    if (typed && !result.sigintSent && !options.sigintWhenOutputHas.empty() &&
        result.out.find(options.sigintWhenOutputHas) != std::string::npos) {
      kill(pid, SIGINT);
      result.sigintSent = true;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start).count();
    if (result.signalSentMs < 0 && !options.signalWhenOutputHas.empty() &&
        result.out.find(options.signalWhenOutputHas) != std::string::npos) {
      if (options.signalDelayUs > 0) usleep(static_cast<useconds_t>(options.signalDelayUs));
      kill(pid, options.signal);
      result.signalSentMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now() - start).count());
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
  result.elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start).count());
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
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  return result;
}

// ---- boards -----------------------------------------------------------------------

PetrelBoard::PetrelBoard() {
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.dataDir2 = "C:\\TAG\\NONE\\";
}

void PetrelBoard::Write() {
  WriteFile(dir / "qbbs/quickcfg.dat", generator_fixtures::BoardConfigBytes(messageBasePath));
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  ByteVec users;
  for (size_t n = 0; n < 8; ++n) {
    generator_fixtures::UserFixture other;
    other.userName = "Other User " + std::to_string(n);
    ByteVec record = generator_fixtures::UserBytes(n == 2 ? user : other);
    users.insert(users.end(), record.begin(), record.end());
  }
  WriteFile(dir / "tag/data/user.lst", users);
  WriteFile(dir / "tag/data/callers.log", callersLog);
  // MZSCAN.DAT: the caller's record (USER.LST user number 5) switches areas 1 and 3.
  ByteVec scan(8 * 128, 0xFF);
  for (size_t i = 0; i < 128; ++i) scan[user.userNumber * 128 + i] = 0;
  scan[user.userNumber * 128] = 0x05;
  WriteFile(dir / "tag/data/mzscan.dat", scan);
  testing_support::MakeDirs(dir / "hudson");
}

std::vector<std::string> PetrelBoard::Args() {
  return {"-x", "45", "2", "-", "-", "-", "2400", "c:\\qbbs", "c:\\tag"};
}

ChildOptions PetrelBoard::Options() const {
  ChildOptions o;
  o.args = Args();
  o.env["PETREL_DRIVES"] = "C=" + dir.path();
  o.cwd = dir.path();
  return o;
}

Tree PetrelBoard::Inputs() const {
  Tree inputs;
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name == "qbbs/quickcfg.dat") inputs[name] = bytes;
  return inputs;
}

namespace {
void PutText(ByteVec& b, size_t off, const std::string& s) {
  b[off] = static_cast<uint8_t>(s.size());
  for (size_t i = 0; i < s.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(s[i]);
}
}  // namespace

ConverterBoard::ConverterBoard() = default;

void ConverterBoard::Write() {
  generator_fixtures::StatusFixture status;
  status.dataDir1 = "C:\\TAG\\DATA\\";
  status.filler = 0;  // MODEM.DAT record 0; every level limit 0
  WriteFile(dir / "tag/status.dat", generator_fixtures::StatusBytes(status));
  // MODEM.DAT record 0: byte 66, texts at 3466 and 3596, long at 4116.
  ByteVec modem(4372, 0);
  modem[66] = 2;
  PutText(modem, 3466, "ATZ");
  PutText(modem, 3596, "ATH0");
  testing_support::PutLong(modem, 4116, 19200);
  WriteFile(dir / "tag/data/modem.dat", modem);
  // MBOARDS.DAT: two boards of the Hudson base (kind 2 at 66, number at 67, directory
  // at 68), the first of type 3 (offset 65).
  ByteVec boards;
  for (int n = 1; n <= 2; ++n) {
    ByteVec b(505, 0);
    PutText(b, 0, "Board " + std::to_string(n));
    b[65] = n == 1 ? 3 : 0;
    b[66] = 2;
    b[67] = static_cast<uint8_t>(n);
    PutText(b, 68, "C:\\HUDSON\\");
    PutText(b, 133, "About board " + std::to_string(n));
    b[199] = 'C';
    b[201] = 20;
    boards.insert(boards.end(), b.begin(), b.end());
  }
  WriteFile(dir / "tag/data/mboards.dat", boards);
  // FBOARDS.DAT: one file board (name 0, directory 49, level 128, letter 130).
  ByteVec files(132, 0);
  PutText(files, 0, "Uploads");
  PutText(files, 49, "C:\\FILES\\UP\\");
  files[128] = 10;
  files[130] = 'B';
  WriteFile(dir / "tag/data/fboards.dat", files);
  ByteVec users;
  for (int n = 0; n < 2; ++n) {
    generator_fixtures::UserFixture u;
    u.userName = n == 0 ? "Sysop" : "New User";
    ByteVec r = generator_fixtures::UserBytes(u);
    users.insert(users.end(), r.begin(), r.end());
  }
  WriteFile(dir / "tag/data/user.lst", users);
  WriteFile(dir / "hudson/msginfo.bbs", ByteVec(12, 0));
  testing_support::MakeDirs(dir / "qbbs");
}

ChildOptions ConverterBoard::Options() const {
  ChildOptions o;
  o.env["PETREL_DRIVES"] = "C=" + dir.path();
  o.cwd = dir / "qbbs";
  o.input = "C:\\TAG\nC:\\HUDSON\n";
  return o;
}

Tree ConverterBoard::Inputs() const {
  Tree inputs;
  for (auto& [name, bytes] : SnapshotTree(dir.path()))
    if (name.rfind("tag/", 0) == 0 || name.rfind("hudson/", 0) == 0) inputs[name] = bytes;
  return inputs;
}

// ---- expected bytes ---------------------------------------------------------------

ByteVec ExpectedAlias(const std::string& alias) {
  ByteVec b(72, 0);
  testing_support::PutString(b, 0, 35, alias);
  testing_support::PutString(b, 36, 35, alias);
  return b;
}

ByteVec ExpectedCombined(const std::vector<int>& areas) {
  ByteVec one(200, 0);
  for (int k : areas) one[k - 1] = 1;
  one[199] = 1;  // area 200 is always on
  ByteVec b = one;
  b.insert(b.end(), one.begin(), one.end());
  return b;
}

void ExpectExitInfo(const ByteVec& got, generator_fixtures::ExpectedExitInfo want) {
  ASSERT_EQ(got.size(), 644u);
  want.loginTime = std::string(got.begin() + 421, got.begin() + 421 + std::min<uint8_t>(got[420], 5));
  want.loginDate = std::string(got.begin() + 427, got.begin() + 427 + std::min<uint8_t>(got[426], 8));
  ByteVec expected = generator_fixtures::ExitInfoBytes(want);
  EXPECT_EQ(got, expected);
}

Tree FilesNamed(const std::string& dir, const std::vector<std::string>& names) {
  Tree out;
  for (auto& [name, bytes] : SnapshotTree(dir)) {
    std::string base = fs::path(name).filename().string();
    for (const auto& n : names)
      if (base == n) out[name] = bytes;
  }
  return out;
}

std::vector<std::string> LeftoverTemporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".petrel-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

void ExpectRunTimeError(const ChildResult& r, int number) {
  EXPECT_EQ(r.exitCode, number);
  std::string prefix = "Runtime error " + std::to_string(number) + " at 0000:";
  size_t at = r.out.rfind(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.size(), at + prefix.size() + 5) << r.out.substr(at);  // YYYY and "\n"
  EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace faults
