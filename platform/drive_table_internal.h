// What the drive table (drive_table.cpp) gives the rest of platform/ beyond
// drive_table.h: the drive of a letter or of a native path, the current place on the
// table, and a directory's DOS text. Used inside platform/ only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/drive_table.h"

namespace platform {

// The drive of a letter (either case) in the table; null when the table lacks it.
const DriveEntry* FindDrive(char letter);
// The drive whose root is the longest that covers the native path; null when none does.
const DriveEntry* DriveCovering(const std::string& nativePath);

// The process's current drive and directory: the drive whose root is the longest that
// covers the native current directory, and the native components below that root.
struct CurrentPlace {
  char letter = 0;
  std::string root;
  std::vector<std::string> below;
};
// Nothing when there is no current drive (the directory is on no drive, or gone).
std::optional<CurrentPlace> FindCurrentPlace();

// "X:\" and the native components as DOS text, joined with "\".
std::string DosDirectoryText(char letter, const std::vector<std::string>& below);
// A native directory (absolute, free of links) as DOS text on the drive whose root is
// the longest that covers it ("C:\QBBS"); empty when it lies on no drive.
std::string DosDirectoryOnDrives(const std::string& nativePath);

}  // namespace platform
