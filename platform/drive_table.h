// The drive table: which native directory each DOS drive letter stands for, read
// from PETREL_DRIVES, and the current drive and directory on it.
//
// PETREL_DRIVES holds entries "X=HOSTDIR" separated by ";" (e.g. "C=/srv/bbs;D=/mnt/cd");
// unset or empty means "C=/". Letters are taken in either case. A native directory is
// made normal and, when it exists, free of symbolic links. An entry the table cannot
// take as given is left out of it and named among its problems (DriveTableProblems):
// garbage and a repeated entry are only named; a directory that is not absolute (it
// would mean another place for each directory a program runs in), a directory in
// quotes (they are part of the text, not of the shell) and a second directory for a
// letter are refused, and the programs do not run with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

struct DriveEntry {
  char letter;       // upper case
  std::string root;  // absolute host directory, no trailing "/" unless it is "/"
};

// The drive table, read from PETREL_DRIVES on first use.
const std::vector<DriveEntry>& DriveTable();
// Reads PETREL_DRIVES again (tests change it between cases).
void ReloadDriveTable();

// What is wrong with one entry of PETREL_DRIVES.
enum class DriveEntryFault {
  kMalformed,    // not "X=DIRECTORY" with X a letter from A to Z: named, left out
  kNoDirectory,  // nothing after "X=": named, left out
  kUnusable,     // a directory of which no directory can be made: named, left out
  kRepeated,     // a letter given again with the same directory: named, left out
  kSecondRoot,   // a letter given again with another directory: refused
  kQuoted,       // the directory in quotes: refused
  kNotAbsolute,  // a directory that is not absolute ("." or "bbs"; "E:" on Linux): refused
};

// A problem of one entry, with its words (each fault's from one table in
// drive_table.cpp).
struct DriveEntryProblem {
  std::string entry;  // as PETREL_DRIVES gives it
  DriveEntryFault fault;
  bool refused;        // a program does not run with a table that holds it
  std::string reason;  // in plain words: "its directory . is not absolute; ..."
};

// The problems of PETREL_DRIVES, one for each entry that has one, in the order of the
// entries; empty entries (";;", a ";" at the end) are none. Read with the table.
const std::vector<DriveEntryProblem>& DriveTableProblems();
// The diagnostic line of a problem, without the program's name:
// "PETREL_DRIVES entry 'C=.' refused: its directory . is not absolute; ...".
std::string DriveEntryProblemLine(const DriveEntryProblem& problem);
// PETREL_DRIVES as a diagnostic names it: its text, or "unset, C=/" (the default).
std::string DriveTableText();

// The current drive is the table entry whose root is the longest prefix of the
// host's current directory. When no entry covers it, or it no longer exists, there is
// no current drive, and a DOS path that needs the current drive or directory (one
// without a drive, or "X:NAME") is not found (error 3).

// The current directory as DOS reports it: drive letter, ":", then the rest of the
// host path with "\" separators, host case kept ("C:\QBBS", or "C:\" at the root).
// Fails (3) when there is no current drive, with the reason, naming the directory and
// PETREL_DRIVES, for the programs' start-up check ("the current directory /home/x is
// on no drive of PETREL_DRIVES (C=/srv/bbs)").
Result<std::string> CurrentDosDirectory();

}  // namespace platform
