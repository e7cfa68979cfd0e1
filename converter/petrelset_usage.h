// petrelset's usage text, which --help prints.
#pragma once

#include <string>

namespace converter {

// What petrelset does, the two questions, its exit codes and the files it reads and
// writes.
std::string PetrelsetUsage();

}  // namespace converter
