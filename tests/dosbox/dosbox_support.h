// What the DOSBox tests share: finding DOSBox, the batch files a board's door step
// runs (CR LF lines, the errorlevel written to a file), the environment and the
// configuration of a headless DOSBox that runs one of them on drive C:, and reading the
// errorlevel back.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dosbox_test {

// DOSBox: $PETREL_DOSBOX, else dosbox on the PATH; empty when there is none.
std::string FindDosBox();

// Lines of a batch file, CR LF.
std::string Batch(const std::vector<std::string>& lines);

// The errorlevel written to C:\<file>: one branch per value, highest first, so that a
// line's redirection is only opened for the value that holds (DOSBox opens it before
// it tests the IF). The labels are the file's name before the dot plus the value.
std::vector<std::string> CaptureErrorlevel(const std::string& file);

// The environment of a headless DOSBox: its HOME (where it keeps its own settings) in
// `home`, no window and no sound.
std::map<std::string, std::string> HeadlessEnvironment(const std::string& home);

// A headless DOSBox's configuration: `driveC` mounted as C:, C:\<batch> called, and
// DOSBox ended.
std::string DosBoxConf(const std::string& driveC, const std::string& batch);

// The errorlevel a CaptureErrorlevel line wrote to `path`, without the line's end.
std::string Errorlevel(const std::string& path);

}  // namespace dosbox_test
