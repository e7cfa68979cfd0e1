/*
 * Chooses the emulator from the environment, builds the command that starts it headless, and makes
 * the texts it runs on: batch lines, configuration and environment variables. CaptureErrorlevel
 * and Errorlevel are two halves of one exchange, the first writing a number from inside DOS and
 * the second reading it on the host once the batch has run.
 */
#include "tests/dosbox/dosbox_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "tests/support/test_support.h"

namespace dosbox_test {

Emulator TestEmulator() {
  const char* e = std::getenv("PETREL_TEST_EMULATOR");
  return e && std::string(e) == "dosbox-x" ? Emulator::kDosBoxX : Emulator::kDosBox074;
}

const char* EmulatorName(Emulator emulator) {
  return emulator == Emulator::kDosBoxX ? "DOSBox-X" : "DOSBox 0.74";
}

std::string FindDosBox() {
  // A variable set to nothing counts as unset; a value is returned as it stands, without the X_OK
  // test that the PATH search makes.
  if (const char* e = std::getenv("PETREL_DOSBOX"); e && *e) return e;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (access((dir + "/dosbox").c_str(), X_OK) == 0) return dir + "/dosbox";
  return {};
}

namespace {

// Why the root of tools/dosbox-x-root cannot be used (what the tool says), or empty;
// asked once per test process.
const std::string& DosBoxXRootMissing() {
  // The static's initialiser runs the tool on the first call, and later calls return the stored
  // answer.
  static const std::string missing = [] {
    testing_support::RunOptions o;
    o.args = {"path"};
    testing_support::RunResult r = testing_support::RunProgram(PETREL_DOSBOX_X_ROOT_TOOL, o);
    if (r.exitCode == 0) return std::string();
    return r.err.empty() ? std::string(PETREL_DOSBOX_X_ROOT_TOOL " path failed") : r.err;
  }();
  return missing;
}

}  // namespace

EmulatorCommand HeadlessCommand(Emulator emulator, const std::vector<std::string>& dirs) {
  EmulatorCommand c;
  if (emulator == Emulator::kDosBox074) {
    c.program = FindDosBox();
    c.args = {"-noconsole"};
    if (c.program.empty())
      c.missing = "DOSBox not found: install Debian's dosbox (or set PETREL_DOSBOX)";
    return c;
  }
  const std::vector<std::string> headless = {"-nogui", "-nomenu", "-fastlaunch", "-exit"};
  // An emulator named here is started directly, so dirs is not used.
  if (const char* e = std::getenv("PETREL_DOSBOX_X"); e && *e) {
    c.program = e;
    c.args = headless;
    return c;
  }
  c.program = PETREL_DOSBOX_X_ROOT_TOOL;
  c.args = {"run"};
  for (const std::string& d : dirs) {
    c.args.push_back("--bind");
    c.args.push_back(d);
  }
  // Whatever follows "--" is for the emulator, so the "-conf FILE" a caller appends reaches it and
  // not the tool. For dirs /a and /b the arguments are run --bind /a --bind /b -- -nogui and so
  // on.
  c.args.push_back("--");
  c.args.insert(c.args.end(), headless.begin(), headless.end());
  c.missing = DosBoxXRootMissing();
  return c;
}

std::vector<std::string> MountedDirectories(const std::vector<std::string>& lines) {
  std::vector<std::string> dirs;
  for (const std::string& l : lines) {
    std::istringstream words(l);
    std::string command, drive;
    words >> command >> drive;
    for (char& ch : command) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // In mount d "/dir" the quotes are at 8 and 13, which gives the 4 characters from 9, /dir. A
    // path without both quotes leaves close at npos and is skipped.
    size_t open = l.find('"'), close = open == std::string::npos ? open : l.find('"', open + 1);
    if (command == "mount" && close != std::string::npos)
      dirs.push_back(l.substr(open + 1, close - open - 1));
  }
  return dirs;
}

std::string Batch(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> CaptureErrorlevel(const std::string& file) {
  std::vector<std::string> lines;
  std::string tag = file.substr(0, file.find('.'));
  // IF ERRORLEVEL n holds for n and above, so counting down makes the first match the exact value:
  // for 3 in EL.TXT, the tests from 255 to 4 fail and the next one goes to EL3.
  for (int n = 255; n >= 0; --n)
    lines.push_back("if errorlevel " + std::to_string(n) + " goto " + tag + std::to_string(n));
  for (int n = 255; n >= 0; --n) {
    lines.push_back(":" + tag + std::to_string(n));
    lines.push_back("echo " + std::to_string(n) + "> C:\\" + file);
    lines.push_back("goto " + tag + "done");
  }
  lines.push_back(":" + tag + "done");
  return lines;
}

std::map<std::string, std::string> HeadlessEnvironment(const std::string& home) {
  return {{"HOME", home}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
}

std::string DosBoxConf(const std::string& driveC, const std::string& batch) {
  // call brings control back to the exit line after the batch file; without it the emulator would
  // not end by itself.
  return "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\n"
         "mount c \"" +
         driveC + "\"\nc:\ncall " + batch + "\nexit\n";
}

std::string Errorlevel(const std::string& path) {
  std::string s = testing_support::Text(testing_support::ReadFile(path));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace dosbox_test
