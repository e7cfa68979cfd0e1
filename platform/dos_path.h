// DOS paths on the host: the drive table, case-insensitive resolution, find-first and
// the current directory as DOS reports it.
//
// PETREL_DRIVES holds entries "X=HOSTDIR" separated by ";" (e.g. "C=/srv/bbs;D=/mnt/cd");
// unset or empty means "C=/". Both "\" and "/" separate components.
// Letters are taken in either case; an entry without "X=" and a directory, or with a
// letter already given, is ignored. A host directory is made absolute (relative to the
// host's current directory) and, when it exists, free of symbolic links.
//
// "." and ".." are handled as DOS does, and ".." at a drive's root stays at the root:
// a DOS path never leads outside its drive's host directory. Empty components
// (doubled separators) are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace platform {

struct DriveEntry {
  char letter;       // upper case
  std::string root;  // absolute host directory, no trailing "/" unless it is "/"
};

// The drive table, read from PETREL_DRIVES on first use.
const std::vector<DriveEntry>& DriveTable();
// Reads PETREL_DRIVES again (tests change it between cases).
void ReloadDriveTable();

// The current drive: the table entry whose root is the longest prefix of the host's
// current directory. When no entry covers it, or it no longer exists, there is no
// current drive: CurrentDrive answers 0, and a DOS path that needs the current drive
// or directory (one without a drive, or "X:NAME") is not found (error 3).
char CurrentDrive();

// The current directory as DOS reports it: drive letter, ":", then the rest of the
// host path with "\" separators, host case kept ("C:\QBBS", or "C:\" at the root).
// Empty when there is no current drive.
std::string CurrentDosDirectory();

// Empty when the host's current directory lies on a drive of the table; otherwise the
// reason, naming the directory and PETREL_DRIVES, for the programs' start-up check
// ("the current directory /home/x is on no drive of PETREL_DRIVES (C=/srv/bbs)").
std::string CurrentDirectoryProblem();

// A DOS path resolved to a host path. Every component that exists is matched
// ignoring ASCII case: the exact name when it exists, otherwise the first entry in
// byte order that matches. Components that do not exist keep the spelling given.
struct ResolvedPath {
  int dosError = 0;    // 3 for an invalid drive or no current drive
  std::string reason;  // why, when dosError is set
  std::string nativePath;
  bool parentExists = false;  // the directory that would hold the last component exists
};
ResolvedPath ResolveDosPath(std::string_view dosPath);

// DOS find-first (attribute mask 3Fh): true when an entry matches. Wildcards "*" and
// "?" in the last component, matched ignoring case; "*.*" matches every name. "." and
// ".." are entries of every directory except a drive's root. Any failure (invalid
// drive, missing path, no entry) answers false.
bool FindFirst(std::string_view dosPattern);

// DOS wildcard match of one name against one pattern, ignoring ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
