// petrel's usage text, which --help prints.
#pragma once

#include <string>

namespace generator {

// What petrel does, its parameters, its exit codes and the files it reads and writes.
std::string PetrelUsage();

}  // namespace generator
