// DOS paths resolved on the native file system without regard to case, through the
// drive table (platform/drive_table.h). Both "\" and "/" separate components.
//
// "." and ".." are handled as DOS does, and ".." at a drive's root stays at the root:
// a DOS path never leads outside its drive's native directory. Empty components
// (doubled separators) are skipped.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// A DOS path resolved to a native path. Every component that exists is matched
// ignoring ASCII case: the exact name when it exists, otherwise the first entry in
// byte order that matches. Components that do not exist keep the spelling given.
struct ResolvedPath {
  std::string nativePath;
  bool parentExists = false;  // the directory that would hold the last component exists
};

// Against the process's current directory (its place on the drive table). A path
// that leads nowhere fails: 3 for an invalid drive, no current drive, or a component
// that names no file; 5 for a device name or a directory that may not be listed. The
// failure names the path as given (`dosPath`), where it led as far as it got
// (`nativePath`, empty when it led nowhere) and why; its operation is empty, for the
// caller to name.
Result<ResolvedPath> ResolveDosPath(std::string_view dosPath);
// Against `currentDosDirectory`, an absolute DOS directory such as "C:\NODE1": a path
// without a drive is on its drive, one without a leading "\" on that drive starts
// there. A current directory without a drive of the table is no current drive.
Result<ResolvedPath> ResolveDosPath(std::string_view dosPath, std::string_view currentDosDirectory);

// The path made absolute as DOS text, before "." and ".." are applied and whether it
// leads anywhere or not: its drive (upper case; the current drive when it names none),
// then, when it does not begin at the root, the current directory as given with a "\"
// after it (only on the current drive: "D:X" on another drive is "D:\X"), then the
// path as given up to its first NUL. "C:\TAG" and "..\QBBS\" give "C:\TAG\..\QBBS\".
// Empty when there is no current drive and the path is not "X:\..." itself. Against
// the process's current directory, and against one given as DOS text.
std::string AbsoluteDosPath(std::string_view dosPath);
std::string AbsoluteDosPath(std::string_view dosPath, std::string_view currentDosDirectory);

// Where a DOS path leads, in the words of a diagnostic line that names it first:
// "leads to host path /srv/bbs/TAG/STATUS.DAT", with what is missing when something
// is (", which does not exist", ", and there is no directory /srv/bbs/TAG" for the
// first directory missing on the way, ", an empty directory"); or "leads nowhere: "
// and why ("invalid drive D: (PETREL_DRIVES C=/srv/bbs)", the table's text or
// "unset, C=/").
std::string WhereDosPathLeads(std::string_view dosPath);

}  // namespace platform
