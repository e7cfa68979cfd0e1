// petrel: writes the QuickBBS drop files for the caller the TAG board names on the
// command line, then ends with the exit code the board acts on.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cli_conventions.h"
#include "common/drive_check.h"
#include "common/run_time_error.h"
#include "common/screen.h"
#include "generator/generator_driver.h"
#include "generator/petrel_usage.h"
#include "platform/console.h"
#include "platform/program_arguments.h"

using namespace common;
using namespace generator;

int main(int argc, char** argv) {
  // Started by a double click on Windows, its window stays until a key is pressed.
  platform::WaitForAKeyAtTheEndIfTheConsoleIsOwn();
  // --help or --version as the only argument print and end; nothing else changes.
  if (HandleConventionalOptions(argc, argv, "petrel", PetrelUsage())) return 0;
  StartScreen();
  SetProgramName("petrel");
  if (ErrorOr<void> onDrive = RequireCurrentDrive("petrel"); !onDrive.ok()) {
    NoteMissingParameters(static_cast<size_t>(argc - 1));
    platform::ExitProcess(RunTimeErrorStop(onDrive.fault()));
  }
  SetColourTextMode();
  // PETREL_PAUSE=0: whoever runs petrel keeps its screen up (petrel-bridge sets it,
  // since PETREL.COM shows the screen for the three seconds on the board's side).
  const char* pause = std::getenv("PETREL_PAUSE");
  if (pause != nullptr && std::string(pause) == "0") SetPauses(false);
  // The parameters are DOS texts, as TAG gives them (on Windows read as the command
  // line holds them, never through the ANSI code page).
  platform::ExitProcess(RunGenerator(platform::DosArguments(argc, argv)));
}
