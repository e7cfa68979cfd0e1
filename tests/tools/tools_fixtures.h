// Shared by the tool tests: a sample board made in a temporary directory, and the
// two programs run on it as a board and its sysop run them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tools_test {

// make_sample_board DIR; true when it ended 0.
bool MakeSampleBoard(const std::string& dir);

// petrelset in DIR/QBBS with the answers "C:\TAG" and "c:\qbbs\msgbase".
testing_support::RunResult RunPetrelset(const std::string& dir);

// petrel 1 60 2 x x x 14400 C:\QBBS C:\TAG in DIR/QBBS.
testing_support::RunResult RunPetrel(const std::string& dir);

// petrel-inspect with the given arguments.
testing_support::RunResult RunInspect(const std::vector<std::string>& args);

// Debian's name for the machine the programs are built for, and its ELF machine
// number: the package is made for it.
struct Machine {
  const char* debian;
  unsigned elf;
};
#if defined(__x86_64__)
constexpr Machine kMachine{"amd64", 62};
#elif defined(__aarch64__)
constexpr Machine kMachine{"arm64", 183};
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
constexpr Machine kMachine{"armhf", 40};
#else
constexpr Machine kMachine{"", 0};
#endif

}  // namespace tools_test
