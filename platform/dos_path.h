// DOS paths resolved on the native file system without regard to case, through the
// drive table (platform/drive_table.h). Both "\" and "/" separate components.
//
// "." and ".." are handled as DOS does, and ".." at a drive's root stays at the root:
// a DOS path never leads outside its drive's host directory. Empty components
// (doubled separators) are skipped.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_errors.h"

namespace platform {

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

}  // namespace platform
