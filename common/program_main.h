// The one shape of a program's main. Each program (petrel, petrelset, petrel-bridge,
// petrel-inspect) says who it is and what it needs in a ProgramShape and gives its own
// run as the body; the runner does the rest in the same order for all of them: the
// console's wait for a key (a program started by a double click on Windows), --help
// and --version as the whole command line, the text screen's start, the program's
// name at the head of its diagnostics, the check that the current directory lies on a
// drive, the body, and the one stop: a fault from the drive check or the body shown
// by the run-time error stop, and the process ended with the exit code.
#pragma once

#include <functional>
#include <string_view>

#include "common/error_or.h"

namespace common {

// Who the program is and what it needs before its body runs.
struct ProgramShape {
  // At the head of its diagnostics and in --version's line.
  std::string_view name;
  // What --help prints.
  std::string_view usage;
  // The program draws the text screen: it is started before the drive check, and
  // cleaned up by the stop.
  bool screen = false;
  // The program runs only from a current directory on a drive of PETREL_DRIVES (and
  // stops with run-time error 3 elsewhere, or when the table refuses an entry).
  bool onDrive = false;
  // Written on standard error before a stop shows its fault, when set (petrel: the
  // parameters that were missing, since that is most likely why it failed).
  std::function<void()> noteBeforeTheStop;
};

// The program's own run: its exit code, or the fault that the stop shows.
using ProgramBody = std::function<ErrorOr<int>()>;

// The run after the conventional options: the screen started, the name set, the
// drive checked, the body run; a fault of the check or of the body goes to the stop.
// Answers the exit code (the fault's number after a stop). Ends nothing itself, so
// that a program's run can be tried in process too.
int RunToTheStop(const ProgramShape& program, const ProgramBody& body);

// A program's main: the console's wait, --help or --version as the only argument
// (printed, exit code 0), else the run above; then the process ends with the exit
// code (platform::ExitProcess).
[[noreturn]] void RunProgramMain(int argc, char** argv, const ProgramShape& program,
                                 const ProgramBody& body);

}  // namespace common
