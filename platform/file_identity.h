// What a file or directory is on disk, whatever name it was reached by: its kind, its
// identity (device and inode on Linux), and where a directory really lies on the drive
// table once every link on the way is followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What stands at a name, as the system tells it.
enum class EntryKind { kNone, kRegular, kDirectory, kLink, kFifo, kDevice, kSocket, kUnknown };

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the directory that `nativePath` names, links followed; nothing when
// it names no directory.
std::optional<FileIdentity> DirectoryIdentity(const std::string& nativePath);

// A directory as it really lies, every link followed.
struct RealDirectory {
  std::string nativePath;  // free of links, no trailing "/" (but "/")
  std::string dosPath;     // on the drive whose root is the longest prefix ("C:\QBBS");
                           // empty when it lies on no drive of the table
  FileIdentity identity;   // the directory that lies there, at the moment it was looked at
};
// Nothing when `nativePath` names no directory (or what it names changed while it was
// looked at).
std::optional<RealDirectory> RealDirectoryOf(const std::string& nativePath);

}  // namespace platform
