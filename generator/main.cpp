// petrel: writes the QuickBBS drop files for the caller the TAG board names on the
// command line, then ends with the exit code the board acts on.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/program_main.h"
#include "common/screen.h"
#include "generator/generator_driver.h"
#include "generator/petrel_usage.h"
#include "platform/program_arguments.h"

using namespace common;
using namespace generator;

int main(int argc, char** argv) {
  // The parameters are DOS texts, as TAG gives them (on Windows read as the command
  // line holds them, never through the ANSI code page).
  const std::vector<std::string> params = platform::DosArguments(argc, argv);
  const std::string usage = PetrelUsage();
  const ProgramShape petrel{
      .name = "petrel",
      .usage = usage,
      .screen = true,
      .onDrive = true,
      // A run that fails with fewer than the 9 parameters says so before its stop.
      .noteBeforeTheStop = [&] { NoteMissingParameters(params.size()); },
  };
  RunProgramMain(argc, argv, petrel, [&]() -> ErrorOr<int> {
    SetColourTextMode();
    // PETREL_PAUSE=0: whoever runs petrel keeps its screen up (petrel-bridge sets it,
    // since PETREL.COM shows the screen for the three seconds on the board's side).
    const char* pause = std::getenv("PETREL_PAUSE");
    if (pause != nullptr && std::string(pause) == "0") SetPauses(false);
    return RunGenerator(params);
  });
}
