// The fuzzed board of the two in-process program targets: which part of the input
// becomes which file, and the checks that hold after any run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Every entry below `root`, by its path relative to it: a regular file's bytes, "<dir>"
// for a directory, "<other>" for anything else.
std::map<std::string, std::string> SnapshotTree(const std::string& root);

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
