// The fuzzed board of the two in-process program targets: which part of the input
// becomes which file, and the checks that hold after any run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/board_parts.h"

namespace fuzz_boards {

// The board is written by board_parts::WriteBoard (tests/support/board_parts.h):
// part 0 is the command line (petrel) or the answers (petrelset), the parts after it
// TAG's files, which the programs must leave alone (QUICKCFG.DAT is petrel's input).
using board_parts::SnapshotTree;
using board_parts::WriteBoard;

// Aborts when a board file is missing or changed, or a file appeared among them.
void CheckBoardUntouched(const std::string& root, const std::map<std::string, std::string>& before);

// Aborts when an entry below `root` changed, appeared or went away, unless `isOutput`
// takes its host path (absolute, below root) for one of the run's expected outputs:
// TAG's files, the message base, every other file and every directory stay as they
// were, and no temporary file is left behind.
void CheckOnlyOutputsChanged(const std::string& root,
                             const std::map<std::string, std::string>& before,
                             const std::function<bool(const std::string&)>& isOutput);

// The host directory a directory text leads to, as the programs take it (cut to 255
// characters, up to its first NUL, upper-cased, with a trailing "\" added when it
// lacks one and has room), resolved on the drive table
// C=root from the current directory `cwd`; empty when it leads to no directory.
std::string DirectoryOnBoard(const std::string& root, const std::string& cwd, std::string text);

}  // namespace fuzz_boards
