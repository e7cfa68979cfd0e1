// Shared pieces of the fuzz targets: splitting one input into several files, a
// scratch board directory made once per process, and the in-process run of a whole
// program (its exit taken back from platform::ExitProcess, its output captured, no
// descriptor left open, the screen and drive table put back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/board_parts.h"

namespace fuzz_support {

// A fuzz input is a board in parts (tests/support/board_parts.h): the input cut at
// each marker, at most `count` parts.
using board_parts::kPartMarker;
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
  return board_parts::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size),
                                 count);
}

// A directory under $TMPDIR made once for this process (kept; each run empties it).
const std::string& ScratchDir(const std::string& name);
using board_parts::EmptyDirectory;
using board_parts::ReadBytes;
using board_parts::WriteBytes;

struct ProgramRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `body` as a whole program: fuzzing mode on (ExitProcess throws, waits return
// at once), standard input from `input` through a pipe (closed after it), standard
// output and error captured, PETREL_DRIVES set to `drives` and the drive table read
// again, the current directory `cwd`. A descriptor the run left open is a finding;
// afterwards the screen state is reset. The exit code is body's result or the
// code given to ExitProcess.
ProgramRun RunInProcess(const std::function<int()>& body, const std::string& input,
                        const std::string& drives, const std::string& cwd);

// The run ended with the run-time error stop (its line is in the output).
bool StoppedByRunTimeError(const ProgramRun& run);

// Checks the end of a run against the programs' promises and aborts (a finding) when
// one is broken: the exit code one of `normalCodes`, 255 with "^C" at the end of the
// output, or a run-time error number with its "Runtime error N at XXXX:YYYY" line last.
void CheckEnding(const ProgramRun& run, const std::vector<int>& normalCodes);

// Aborts with a message (libFuzzer records the input).
[[noreturn]] void Finding(const std::string& what);

}  // namespace fuzz_support
