// Petrelset: converts a TAG board's configuration into the QuickBBS 2.75
// configuration files in the directory it is started from.
#include "common/cli_conventions.h"
#include "converter/converter_driver.h"
#include "converter/petrelset_usage.h"
#include "platform/console.h"

using namespace records;
using namespace common;
using namespace converter;

int main(int argc, char** argv) {
  // Started by a double click on Windows, its window stays until a key is pressed.
  platform::WaitForAKeyAtTheEndIfTheConsoleIsOwn();
  // --help or --version as the only argument print and end; nothing else changes.
  if (HandleConventionalOptions(argc, argv, "petrelset", PetrelsetUsage())) return 0;
  platform::ExitProcess(RunConverter());
}
