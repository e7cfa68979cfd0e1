// What the bridge and --check tell a sysop about the set-up, in words that say what
// to do: the drive table (PETREL_DRIVES unset, or an entry it refuses) and a node
// directory that leads to no directory.
#pragma once

#include <string>
#include <vector>

namespace bridge {

// A line about PETREL_DRIVES: one for each entry the table cannot take, and one when
// it is not set at all (drive C: is then the host's whole /, which is seldom what the
// emulator mounts).
struct DriveTableLine {
  std::string text;
  bool refused = false;  // an entry the programs do not run with
  bool unset = false;    // PETREL_DRIVES not set
};
std::vector<DriveTableLine> DriveTableAdvice();

// Why the node directory `dos` (its host path `native`, which names no directory) is
// not there, and what is to be done: the drive table's entry it lies on, how far the
// host path exists, and what the emulator must mount for DOS to write there. Never
// "make it": a directory made where DOS does not look would never get a call.
std::string MissingNodeAdvice(const std::string& dos, const std::string& native);

// Why a bridge that runs as root does not serve the node directory at `native`, which
// another user may write (`others` says who), and what to do.
std::string RootRefusal(const std::string& native, const std::string& others);

}  // namespace bridge
