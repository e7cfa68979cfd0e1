// What the Linux input and output files share: the reason an entry that is not a
// regular file is refused, and the register of the files this run has read. Used by
// platform/dos_file.cpp and platform/output_file.cpp only.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// Why an entry that is not a regular file is refused, in the system's words.
std::string NotRegularReason(mode_t mode);

// A file this run has read, by what it is on the disk (device and inode), so that no
// output ever replaces it, under whatever name or link it is reached.
struct FileRead {
  dev_t device;
  ino_t inode;
  std::string dosPath, nativePath;
};
void NoteFileRead(const struct stat& st, std::string_view dosPath, const std::string& nativePath);
// The file read that `st` is, if any. One whose name no longer leads to it was
// removed since (its inode may be another file's now) and is no longer the run's.
const FileRead* FindFileRead(const struct stat& st);

// Empty, or when files are kept on the drives (KeepFilesOnDrives) and the open file
// `fd` lies on none, why it is refused: "it lies at /root/secret, on no drive of
// PETREL_DRIVES (C=/srv/bbs)...".
std::string OffTheDrives(int fd);

}  // namespace platform
