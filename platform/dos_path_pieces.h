// The pieces that the Linux files of the DOS path layer (drive_table, dos_path,
// find_first) share: the separators, the ASCII case rules, the component splitter, the
// native joins and matches, and the current place on the drive table. Used inside
// platform/ only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path_internal.h"
#include "platform/drive_table.h"

namespace platform {

// DOS takes "\\" and "/" alike between components; a native path has "/".
constexpr std::string_view kDosSeparators = "\\/";
constexpr std::string_view kNativeSeparators = "/";
bool IsSeparator(char c);  // a DOS separator

// Splits a text into its components at any of `separators`, skipping empty ones:
// a DOS path at kDosSeparators, a native path at kNativeSeparators.
std::vector<std::string> SplitComponents(std::string_view text, std::string_view separators);
// Applies components to a stack of components below a root: "." stays, ".." goes up
// but never above the root.
void ApplyComponents(std::vector<std::string>& stack, const std::vector<std::string>& parts);
// root + "/" + the first `count` parts ("/" for nothing at all).
std::string JoinNative(const std::string& root, const std::vector<std::string>& parts,
                       size_t count);
// The spelling of `name` in native directory `dir`: the exact name when that entry
// exists, otherwise the first entry in byte order that matches ignoring ASCII case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name);
bool IsDirectory(const std::string& nativePath);

// The native current directory; empty when the host no longer names it.
std::string NativeCurrentDirectory();
// The drive of a letter (either case) in the table; null when the table lacks it.
const DriveEntry* FindDrive(char letter);
// True when the native path is the drive root or lies below it.
bool RootCovers(const std::string& root, const std::string& nativePath);
// The drive whose root is the longest that covers the native path; null when none does.
const DriveEntry* DriveCovering(const std::string& nativePath);

// The current drive and the current directory below its root. `known` is false when
// no drive covers the host's current directory or it no longer exists.
struct CurrentPlace {
  bool known = false;
  char letter = 0;
  std::string root;
  std::vector<std::string> below;  // host components below root
};

CurrentPlace FindCurrentPlace();

// A DOS path ends at its first NUL.
std::string_view UpToNul(std::string_view dosPath);

}  // namespace platform
