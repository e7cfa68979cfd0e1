// The Windows programs under test in place of the Linux ones: with
// PETREL_WINDOWS_PROGRAMS naming a Windows build directory (tools/run-tests --windows),
// every run of petrel, petrelset, petrel-inspect and petrel-bridge starts the .exe of that build
// under wine instead, with the drive table in Windows form ("C=/tmp/b" is given as
// "C=Z:\tmp\b"; wine's drive Z: is the Linux root), so that the same tests with the
// same expected bytes judge the Windows programs.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// True when the programs under test are the Windows ones.
bool TestingWindowsPrograms();

// In a child process about to start `binary`: when the Windows programs are under test
// and `binary` is one of them, starts its Windows program under wine with `args`.
// Returns when it does not (or the start failed): the caller starts `binary` itself.
// petrel-bridge's --petrel is then the Windows petrel (or the program in Windows form).
void ExecWindowsProgram(const std::string& binary, const std::vector<std::string>& args);

// wine's own program, found on PATH (/usr/bin/wine when it is not there).
std::string WineProgram();

// "/tmp/b" as wine's Windows program sees it: "Z:\tmp\b".
std::string WindowsPathOf(const std::string& linuxPath);

// A diagnostic of a Windows program with the paths it names on wine's drive Z: in
// Linux form ("Z:\tmp\b\X.BBS" as "/tmp/b/X.BBS"), so that it is compared with what
// the Linux program says. A path ends at a blank, ")", a quote, "," or the line's end.
std::string LinuxPathsIn(const std::string& text);
// True for petrel-inspect, whose standard output names the host paths it was given.
bool NamesNativePathsOnItsOutput(const std::string& binary);

}  // namespace testing_support
