// What the DOSBox tests share: the emulator a test runs in (DOSBox 0.74 or DOSBox-X)
// and how it is started headless, the batch files a board's door step runs (CR LF
// lines, the errorlevel written to a file), the environment and the configuration of
// a headless emulator that runs one of them on drive C:, and reading the errorlevel
// back.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dosbox_test {

// The emulators the DOSBox tests run in. CTest runs each test once for each: DOSBox
// 0.74 (Debian 12's dosbox) under the test's own name, DOSBox-X (Debian 13's
// dosbox-x) with $PETREL_TEST_EMULATOR set to dosbox-x and "/DOSBox-X" after the name.
enum class Emulator { kDosBox074, kDosBoxX };

// The emulator this run of the test is for ($PETREL_TEST_EMULATOR: dosbox-x, else
// DOSBox 0.74).
Emulator TestEmulator();
const char* EmulatorName(Emulator emulator);

// DOSBox 0.74: $PETREL_DOSBOX, else dosbox on the PATH; empty when there is none.
std::string FindDosBox();

// How to start an emulator headless: the program and its arguments, to which the
// caller adds "-conf FILE". `missing` is empty, or says why the emulator cannot be
// run and what to do about it.
struct EmulatorCommand {
  std::string program;
  std::vector<std::string> args;
  std::string missing;
};

// The command for `emulator`, the directories it must reach at their own paths in
// `dirs` (its drives, its HOME, the configuration's directory). DOSBox 0.74 runs on
// the host; DOSBox-X is $PETREL_DOSBOX_X where that names one (a Debian 13 host's
// dosbox-x), else the one in the Debian 13 root that tools/dosbox-x-root keeps, with
// `dirs` bound into it.
EmulatorCommand HeadlessCommand(Emulator emulator, const std::vector<std::string>& dirs);

// The directories of a batch file's or an [autoexec]'s mount lines (`mount d "/dir"`).
std::vector<std::string> MountedDirectories(const std::vector<std::string>& lines);

// Lines of a batch file, CR LF.
std::string Batch(const std::vector<std::string>& lines);

// The errorlevel written to C:\<file>: one branch per value, highest first, so that a
// line's redirection is only opened for the value that holds (DOSBox opens it before
// it tests the IF). The labels are the file's name before the dot plus the value.
std::vector<std::string> CaptureErrorlevel(const std::string& file);

// The environment of a headless DOSBox: its HOME (where it keeps its own settings) in
// `home`, no window and no sound.
std::map<std::string, std::string> HeadlessEnvironment(const std::string& home);

// A headless emulator's configuration: `driveC` mounted as C:, C:\<batch> called, and
// DOSBox ended.
std::string DosBoxConf(const std::string& driveC, const std::string& batch);

// The errorlevel a CaptureErrorlevel line wrote to `path`, without the line's end.
std::string Errorlevel(const std::string& path);

}  // namespace dosbox_test
