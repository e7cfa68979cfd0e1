#include "tests/support/windows_programs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp437.h"

namespace testing_support {

namespace {

const char* WindowsBuild() {
  const char* dir = std::getenv("PETREL_WINDOWS_PROGRAMS");
  return dir != nullptr && dir[0] != '\0' ? dir : nullptr;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where each program lies in the Windows build.
std::string WindowsProgram(const std::string& binary) {
  std::string name = BaseName(binary);
  std::string dir = WindowsBuild();
  if (name == "petrel") return dir + "/generator/petrel.exe";
  if (name == "petrelset") return dir + "/converter/petrelset.exe";
  if (name == "petrel-inspect") return dir + "/tools/petrel-inspect.exe";
  if (name == "petrel-bridge") return dir + "/bridge/petrel-bridge.exe";
  return std::string();
}

// "X=/dir;Y=rel" with each Linux directory in Windows form. Unset, the Linux programs'
// table is C=/, which is given as C=Z:\ (the Windows programs' own meaning of unset
// is tested in their unit tests).
std::string WindowsDriveTable(const char* table) {
  if (table == nullptr || table[0] == '\0') return "C=Z:\\";
  std::string out, rest = table;
  for (;;) {
    size_t end = rest.find(';');
    std::string entry = rest.substr(0, end);
    if (entry.size() >= 3 && entry[1] == '=' && entry[2] == '/') {
      entry = entry.substr(0, 2) + WindowsPathOf(entry.substr(2));
    }
    out += entry;
    if (end == std::string::npos) break;
    out += ';';
    rest = rest.substr(end + 1);
  }
  return out;
}

std::string MountNamespace(const std::string& proc) {
  char buffer[128];
  ssize_t n = readlink((proc + "/ns/mnt").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The process that started the test process (this child's parent): ctest, or a shell.
std::string TestStarter() {
  std::string stat;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(getppid()) + "/stat").c_str(), "r")) {
    char buffer[512];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    stat.assign(buffer, n);
    std::fclose(f);
  }
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::string();
  // ") S PPID ..."
  long starter = std::strtol(stat.c_str() + close + 4, nullptr, 10);
  return starter > 0 ? "/proc/" + std::to_string(starter) : std::string();
}

// A test with a file system of its own (SmallDisk) runs in a mount namespace of its own;
// wine's server, which opens the files, must run in it too, or it would not see that
// file system. A wine prefix is served by one server, so such a test gets a prefix of
// its own: a copy of the shared one (hard links, made at once), beside it.
void UsePrefixOfThisNamespace() {
  std::string ns = MountNamespace("/proc/self");
  std::string starter = TestStarter();
  if (ns.empty() || starter.empty() || ns == MountNamespace(starter)) return;
  const char* shared = std::getenv("WINEPREFIX");
  if (shared == nullptr || shared[0] == '\0') return;
  std::string digits;
  for (char c : ns)
    if (c >= '0' && c <= '9') digits += c;
  std::string own = std::string(shared) + "-ns/" + digits;
  if (access(own.c_str(), F_OK) != 0) {
    std::string temp = own + "." + std::to_string(getpid());
    std::string command = "mkdir -p '" + std::string(shared) + "-ns' && cp -al '" + shared + "' '" +
                          temp + "' && { mv -T '" + temp + "' '" + own +
                          "' 2>/dev/null || rm -rf '" + temp + "'; }";
    if (std::system(command.c_str()) != 0 || access(own.c_str(), F_OK) != 0) return;
  }
  setenv("WINEPREFIX", own.c_str(), 1);
}

}  // namespace

bool TestingWindowsPrograms() { return WindowsBuild() != nullptr; }

std::string WineProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = std::min(dirs.find(':', at), dirs.size());
    std::string program = dirs.substr(at, end - at) + "/wine";
    if (access(program.c_str(), X_OK) == 0) return program;
    at = end + 1;
  }
  return "/usr/bin/wine";
}

std::string WindowsPathOf(const std::string& linuxPath) {
  std::string path = "Z:";
  for (char c : linuxPath) path += c == '/' ? '\\' : c;
  if (path == "Z:") path += '\\';
  return path;
}

bool NamesNativePathsOnItsOutput(const std::string& binary) {
  return BaseName(binary) == "petrel-inspect";
}

std::string LinuxPathsIn(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 3, "Z:\\") != 0) {
      out += text[i++];
      continue;
    }
    i += 2;
    while (i < text.size() && std::strchr(" )\"',\n", text[i]) == nullptr) {
      out += text[i] == '\\' ? '/' : text[i];
      ++i;
    }
  }
  return out;
}

namespace {

// A DOS text as a Windows user gives it: a byte above 127 is its code page 437
// character (82h is "é"), which the Windows program reads from its command line.
std::string AsTypedOnWindows(const std::string& dosText) {
  std::string out;
  for (char c : dosText) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      common::AppendCp437Glyph(out, static_cast<uint8_t>(c));
    }
  }
  return out;
}

}  // namespace

void ExecWindowsProgram(const std::string& binary, const std::vector<std::string>& args) {
  std::string exe = TestingWindowsPrograms() ? WindowsProgram(binary) : std::string();
  if (exe.empty()) return;
  setenv("PETREL_DRIVES", WindowsDriveTable(std::getenv("PETREL_DRIVES")).c_str(), 1);
  if (std::getenv("WINEDEBUG") == nullptr) setenv("WINEDEBUG", "-all", 1);
  UsePrefixOfThisNamespace();
  // petrel-inspect takes host paths: a Windows program is given them in Windows form.
  std::vector<std::string> given = args;
  if (BaseName(binary) == "petrel-inspect") {
    for (std::string& a : given)
      if (!a.empty() && a[0] == '/') a = WindowsPathOf(a);
  }
  // petrel-bridge is given the program it runs: petrel is the Windows petrel of the
  // same build, any other program its path in Windows form.
  if (BaseName(binary) == "petrel-bridge") {
    for (size_t i = 0; i + 1 < given.size(); ++i)
      if (given[i] == "--petrel" && !given[i + 1].empty() && given[i + 1][0] == '/') {
        std::string program = WindowsProgram(given[i + 1]);
        given[i + 1] = WindowsPathOf(program.empty() ? given[i + 1] : program);
      }
  }
  // The DOS texts of the command line: petrel's parameters, the bridge's nodes.
  for (size_t i = 0; i < given.size(); ++i) {
    if (BaseName(binary) == "petrel-bridge" && given[i] == "--petrel") {
      ++i;
    } else if (BaseName(binary) == "petrel" || BaseName(binary) == "petrel-bridge") {
      given[i] = AsTypedOnWindows(given[i]);
    }
  }
  // Linux names, the environment and the command line are UTF-8 to wine, which gives
  // them to the Windows program as UTF-16.
  setenv("LC_ALL", "C.UTF-8", 1);
  std::string wine = "wine";
  std::vector<char*> argv = {wine.data(), exe.data()};
  for (std::string& a : given) argv.push_back(a.data());
  argv.push_back(nullptr);
  execvp("wine", argv.data());
}

}  // namespace testing_support
