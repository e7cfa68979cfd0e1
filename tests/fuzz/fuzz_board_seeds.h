// The boards the program-run fuzz targets start from, in the parts form of
// tests/support/board_parts.h; the differential runner starts from them too.
#pragma once

#include <string>
#include <vector>

namespace fuzz_seeds {

struct BoardSeed {
  std::string target;  // fuzz_petrel_run or fuzz_petrelset_run
  std::string name;
  std::string bytes;  // the parts joined
};
std::vector<BoardSeed> ProgramRunSeeds();

// The seeds' Callers.Log (the caller-log search starts from it too).
const std::string& SeedCallersLog();

}  // namespace fuzz_seeds
