// Petrelset: converts a TAG board's configuration into the QuickBBS 2.75
// configuration files in the directory it is started from.
#include <string>

#include "common/program_main.h"
#include "converter/converter_driver.h"
#include "converter/petrelset_usage.h"

using namespace common;
using namespace converter;

int main(int argc, char** argv) {
  const std::string usage = PetrelsetUsage();
  RunProgramMain(argc, argv,
                 {.name = "petrelset",
                  .usage = usage,
                  .screen = true,
                  .onDrive = true,
                  .noteBeforeTheStop = nullptr},
                 RunConverter);
}
