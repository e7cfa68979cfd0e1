// The drive table: which native directory each DOS drive letter stands for, read
// from PETREL_DRIVES, and the current drive and directory on it.
//
// PETREL_DRIVES holds entries "X=HOSTDIR" separated by ";" (e.g. "C=/srv/bbs;D=/mnt/cd");
// unset or empty means "C=/". Letters are taken in either case; an entry without "X="
// and a directory, or with a letter already given, is ignored. A native directory is
// made absolute (relative to the native current directory) and, when it exists, free
// of symbolic links.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DriveEntry {
  char letter;       // upper case
  std::string root;  // absolute host directory, no trailing "/" unless it is "/"
};

// The drive table, read from PETREL_DRIVES on first use.
const std::vector<DriveEntry>& DriveTable();
// Reads PETREL_DRIVES again (tests change it between cases).
void ReloadDriveTable();

// The current drive is the table entry whose root is the longest prefix of the
// host's current directory. When no entry covers it, or it no longer exists, there is
// no current drive, and a DOS path that needs the current drive or directory (one
// without a drive, or "X:NAME") is not found (error 3).

// The current directory as DOS reports it: drive letter, ":", then the rest of the
// host path with "\" separators, host case kept ("C:\QBBS", or "C:\" at the root).
// Empty when there is no current drive.
std::string CurrentDosDirectory();

// Empty when the host's current directory lies on a drive of the table; otherwise the
// reason, naming the directory and PETREL_DRIVES, for the programs' start-up check
// ("the current directory /home/x is on no drive of PETREL_DRIVES (C=/srv/bbs)").
std::string CurrentDirectoryProblem();

}  // namespace platform
