#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "common/screen_fuzz_hooks.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/drive_table.h"
#include "platform/fuzz_hooks.h"

using namespace common;

// The sanitizer keeps freed memory from reuse for a while, to catch a use after the
// free: by default 256 MB of it, which a target running ten thousand inputs a second,
// each allocating and freeing its texts, fills in minutes; with the allocator's own
// share the process then holds some 650 MB that no leak explains. A quarter of that
// still catches a use soon after the free (the inputs of these targets are small),
// and keeps each target's memory well below libFuzzer's limit.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

namespace fuzz_support {

namespace fs = std::filesystem;

void Finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

const std::string& ScratchDir(const std::string& name) {
  static std::map<std::string, std::string> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base && *base ? base : "/tmp") + "/petrel-fuzz-" + name + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) Finding("mkdtemp failed");
  return made[name] = std::string(buf.data());
}

namespace {

std::set<int> OpenDescriptors() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return fds;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.insert(fd);
  }
  closedir(d);
  return fds;
}

std::string ReadAllFrom(int fd) {
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

ProgramRun RunInProcess(const std::function<int()>& body, const std::string& input,
                        const std::string& drives, const std::string& cwd) {
  ProgramRun run;
  std::fflush(nullptr);
  int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
  int outCapture = memfd_create("petrel-fuzz-out", 0);
  int errCapture = memfd_create("petrel-fuzz-err", 0);
  int pipeFds[2];
  if (savedIn < 0 || savedOut < 0 || savedErr < 0 || outCapture < 0 || errCapture < 0 ||
      pipe(pipeFds) != 0) {
    Finding("cannot set up the in-process run");
  }
  // The answers fit the pipe: the harness cuts them to well under its capacity.
  std::string_view feed(input);
  if (feed.size() > 32768) feed = feed.substr(0, 32768);
  if (!feed.empty() &&
      write(pipeFds[1], feed.data(), feed.size()) != static_cast<ssize_t>(feed.size())) {
    Finding("cannot feed standard input");
  }
  close(pipeFds[1]);
  dup2(pipeFds[0], 0);
  close(pipeFds[0]);
  dup2(outCapture, 1);
  dup2(errCapture, 2);

  std::string oldCwd = fs::current_path().string();
  if (chdir(cwd.c_str()) != 0) Finding("cannot enter " + cwd);
  setenv("PETREL_DRIVES", drives.c_str(), 1);
  platform::ReloadDriveTable();
  // Each run is a new process to the programs: the board was written afresh (its
  // files may have the inodes of the last run's), and nothing of it has been read yet.
  platform::ForgetFilesRead();
  ResetScreenForFuzzing();
  platform::SetFuzzingMode(true);

  std::set<int> before = OpenDescriptors();
  try {
    run.exitCode = body();
  } catch (const platform::ProcessExitForFuzzing& exit) {
    run.exitCode = exit.code;
  }
  platform::SetFuzzingMode(false);
  // The program's files close themselves on every path, a stop in the middle of a
  // step included: a descriptor left open is a finding.
  for (int fd : OpenDescriptors()) {
    if (before.count(fd) == 0)
      Finding("descriptor " + std::to_string(fd) + " left open by the run");
  }
  ResetScreenForFuzzing();
  platform::RestoreConsole();
  if (chdir(oldCwd.c_str()) != 0) Finding("cannot go back to " + oldCwd);

  dup2(savedIn, 0);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedOut);
  close(savedErr);
  run.out = ReadAllFrom(outCapture);
  run.err = ReadAllFrom(errCapture);
  close(outCapture);
  close(errCapture);
  return run;
}

bool StoppedByRunTimeError(const ProgramRun& run) {
  return run.out.find("Runtime error ") != std::string::npos;
}

void CheckEnding(const ProgramRun& run, const std::vector<int>& normalCodes) {
  // petrel's codes 2 and 3 are also DOS error numbers: the run-time error line tells
  // a stop from a tested failure.
  if (!StoppedByRunTimeError(run)) {
    for (int code : normalCodes)
      if (run.exitCode == code) return;
  }
  auto endsWith = [&](std::string_view tail) {
    return run.out.size() >= tail.size() &&
           run.out.compare(run.out.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (run.exitCode == 255) {
    if (!endsWith("^C"))
      Finding("exit code 255 without ^C; output ends: " +
              run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0));
    return;
  }
  static const std::set<int> kRunTimeErrors = {2, 3, 4, 5, 100, 101, 103, 150, 152, 160, 161, 201};
  if (kRunTimeErrors.count(run.exitCode) == 0) {
    Finding("exit code " + std::to_string(run.exitCode) + " is none the program defines");
  }
  std::string prefix = "Runtime error " + std::to_string(run.exitCode) + " at 0000:";
  size_t at = run.out.rfind(prefix);
  if (at == std::string::npos || run.out.size() != at + prefix.size() + 4 + 1 ||
      run.out.back() != '\n') {
    Finding("exit code " + std::to_string(run.exitCode) + " without its run-time error line");
  }
  // A stop caused by a file names the file on standard error; 201 (a value out of
  // range) has no file to name.
  if (run.exitCode != 201 && run.err.find(": cannot ") == std::string::npos) {
    Finding("run-time error " + std::to_string(run.exitCode) + " without a diagnostic");
  }
}

}  // namespace fuzz_support
