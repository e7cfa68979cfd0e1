// The fuzzed board of the two in-process program targets: which part of the input
// becomes which file, and the checks that hold after any run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fuzz_boards {

// Part 0 is the command line (petrel) or the answers (petrelset); the parts after it
// are TAG's files, in this order, at these places below the board's root (drive C:).
struct BoardFile {
  const char* nativePath;
};
extern const std::vector<BoardFile> kTagFiles;
// STATUS.DAT, USER.LST, QUICKCFG.DAT, MZSCAN.DAT, Callers.Log, MODEM.DAT,
// MBOARDS.DAT, FBOARDS.DAT: the board's files that the programs must leave alone
// (QUICKCFG.DAT is petrel's input).

// Writes the parts into a fresh board at `root` (an absent part: no such file) and
// answers the bytes written, host path -> content.
std::map<std::string, std::string> WriteBoard(const std::string& root,
                                              const std::vector<std::string>& parts,
                                              bool withBoardConfig);

// Aborts when a board file is missing or changed, or a file appeared among them.
void CheckBoardUntouched(const std::string& root, const std::map<std::string, std::string>& before);

}  // namespace fuzz_boards
