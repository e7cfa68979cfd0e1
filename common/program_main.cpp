#include "common/program_main.h"

#include "common/cli_conventions.h"
#include "common/drive_check.h"
#include "common/run_time_error.h"
#include "common/screen.h"
#include "platform/console.h"

namespace common {

namespace {

int Stop(const ProgramShape& program, const RunTimeFault& fault) {
  if (program.noteBeforeTheStop) program.noteBeforeTheStop();
  return RunTimeErrorStop(fault);
}

}  // namespace

int RunToTheStop(const ProgramShape& program, const ProgramBody& body) {
  if (program.screen) StartScreen();
  SetProgramName(program.name);
  if (program.onDrive) {
    if (ErrorOr<void> onDrive = RequireCurrentDrive(program.name); !onDrive.ok())
      return Stop(program, onDrive.fault());
  }
  ErrorOr<int> ran = body();
  if (!ran.ok()) return Stop(program, ran.fault());
  return ran.value();
}

void RunProgramMain(int argc, char** argv, const ProgramShape& program, const ProgramBody& body) {
  // Started by a double click on Windows, its window stays until a key is pressed.
  platform::WaitForAKeyAtTheEndIfTheConsoleIsOwn();
  // --help or --version as the only argument print and end; nothing else changes.
  if (HandleConventionalOptions(argc, argv, program.name, program.usage)) platform::ExitProcess(0);
  platform::ExitProcess(RunToTheStop(program, body));
}

}  // namespace common
