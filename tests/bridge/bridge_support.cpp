/*
 * Starts the bridge as a child process, feeds it request files and watches the results from
 * outside, through its log file, the files in a node directory and /proc. Board ties these
 * together: its constructor lays out the directories and environment, Start launches the bridge
 * and holds until the log shows it is ready, and Answer waits for the reply to a request placed
 * with PutRequest. The waiting helpers poll against a steady clock, so a change of the system time
 * does not alter their limits.
 */
#include "tests/bridge/bridge_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/support/windows_programs.h"

namespace bridge_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void BridgeProcess::Start(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const std::string& logPath,
                          const std::string& binary) {
  // Only these three fields are replaced, so a user and group set earlier by RunAs stay in force;
  // logPath is kept because Log reads the file back by it.
  options_.args = args;
  options_.env = env;
  options_.logPath = logPath;
  child_.Start(binary, options_);
}

int BridgeProcess::Stop(int signal) {
  if (signal == SIGTERM && testing_support::TestingWindowsPrograms()) signal = SIGINT;
  return child_.Stop(signal);
}

std::string BridgeProcess::Log() const {
  return testing_support::Text(testing_support::ReadFile(options_.logPath));
}

bool BridgeProcess::WaitForLog(const std::string& text, int ms, int count) const {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::string log = Log();
    int found = 0;
    // The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    if (found >= count) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string RequestText(const std::string& identity, const std::string& currentDirectory,
                        const std::string& tail, const std::string& wait) {
  return "PETREL 1\r\n" + identity + "\r\n" + wait + "\r\n" + currentDirectory + "\r\n" + tail +
         "\r\n";
}

void PutRequest(const std::string& dir, const std::string& text, int fileTimeOffset) {
  testing_support::WriteFile(dir + "/PETREL.RQT", text);
  // The time is set before the rename, so PETREL.REQ never appears with partial text or the wrong
  // time. An offset of -3600 stamps the file one hour back.
  if (fileTimeOffset != 0) {
    struct utimbuf t = {time(nullptr) + fileTimeOffset, time(nullptr) + fileTimeOffset};
    utime((dir + "/PETREL.RQT").c_str(), &t);
  }
  fs::rename(dir + "/PETREL.RQT", dir + "/PETREL.REQ");
}

bool WaitForFile(const std::string& path, int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!testing_support::PathExists(path)) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<std::string> ProtocolFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code given, a directory that cannot be opened yields an empty list instead of
  // an exception.
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string(), upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("PETREL.", 0) == 0 && upper != "PETREL.COM") names.push_back(name);
  }
  return names;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (dirent* e = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    // Entries of /proc that are not processes, such as "meminfo", convert to 0 and are skipped.
    if (pid <= 0) continue;
    // Read with plain calls: the process may end while it is read.
    int fd = open(("/proc/" + std::string(e->d_name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) continue;
    std::string text(buf, static_cast<size_t>(n));
    // The program name stands in parentheses and may itself hold blanks or ")", so fields are
    // counted from the last one: "42 (a) b) S 7" leaves "S 7", giving parent 7.
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  // Stays -1 if the file cannot be opened, as extraction from a failed stream leaves it untouched.
  long long ns = -1;
  in >> ns;
  return ns < 0 ? -1 : static_cast<double>(ns) / 1e9;
}

bool ProcessGone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  // Text without ")" means that the process ended between the open and the read.
  return close == std::string::npos || text.substr(close + 2, 1) == "Z" ||
         text.substr(close + 2, 1) == "X";
}

Board::Board() {
  for (const char* d : {"NODE1", "NODE2", "SUB", "TAG"}) testing_support::MakeDirs(dir / d);
  env["PETREL_DRIVES"] = "C=" + dir.path();
  env["FAKE_PETREL_MARK"] = dir / "RAN";
}

void Board::Start(std::vector<std::string> nodes) {
  std::vector<std::string> args = {"--petrel", FAKE_PETREL_BIN};
  args.insert(args.end(), nodes.begin(), nodes.end());
  bridge.Start(args, env, dir / "bridge.log");
  // A failed ASSERT returns from this function only; the calling test goes on unless it checks for
  // the failure.
  ASSERT_TRUE(bridge.WaitForLog("SIGTERM or SIGINT ends the service", 10000)) << bridge.Log();
}

std::string Board::Answer(const std::string& node) {
  // An answer left from an earlier call satisfies this at once, so remove it before the next
  // request.
  EXPECT_TRUE(WaitForFile(dir / (node + "/PETREL.ANS"), 10000)) << bridge.Log();
  return testing_support::Text(testing_support::ReadFile(dir / (node + "/PETREL.ANS")));
}

}  // namespace bridge_test
