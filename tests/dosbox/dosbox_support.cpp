/*
 * Builds the batch file and configuration a headless DOSBox runs, and reads its result back.
 * CaptureErrorlevel's lines follow the door step, Batch joins them into the file that DosBoxConf
 * calls, and Errorlevel reads the value after DOSBox ends.
 */
#include "tests/dosbox/dosbox_support.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/test_support.h"

namespace dosbox_test {

std::string FindDosBox() {
  // An empty PETREL_DOSBOX counts as unset, so the PATH is searched.
  if (const char* e = std::getenv("PETREL_DOSBOX"); e && *e) return e;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (access((dir + "/dosbox").c_str(), X_OK) == 0) return dir + "/dosbox";
  return {};
}

std::string Batch(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> CaptureErrorlevel(const std::string& file) {
  std::vector<std::string> lines;
  std::string tag = file.substr(0, file.find('.'));
  // IF ERRORLEVEL n holds for n and anything above it, so counting down makes the first match
  // exact: with 7, the tests for 255 to 8 fail and 7 jumps to EL7.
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
  // CALL returns here when the batch file ends; without it, exit would not be reached and DOSBox
  // would stay open.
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
