// DOS find-first on the native file system, with the DOS wildcards of
// platform/dos_wildcard.h.
#pragma once

#include <string_view>

namespace platform {

// DOS find-first (attribute mask 3Fh): true when an entry matches. Wildcards "*" and
// "?" in the last component, matched ignoring case; "*.*" matches every name. "." and
// ".." are entries of every directory except a drive's root. Where DOS would find
// nothing (invalid drive, missing path, no entry) it answers false; a path that
// cannot be looked at (a directory that may not be listed, a device name on Windows)
// answers true, so that the open that follows reports why.
bool FindFirst(std::string_view dosPattern);

}  // namespace platform
