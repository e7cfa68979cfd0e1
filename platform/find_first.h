// DOS find-first on the native file system, and the DOS wildcard match it uses
// (dos_wildcard.cpp, the same on every side).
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

// True when the text holds a DOS wildcard, "*" or "?".
bool HasWildcard(std::string_view text);
// DOS wildcard match of one name against one pattern, ignoring ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
