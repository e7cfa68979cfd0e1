/*
 * Identifies files by device and inode number and sorts mode bits into entry kinds. IdentityOf and
 * KindOf work on a stat result already taken, and the two lookups by path end in IdentityOf.
 * RealDirectoryOf resolves links first and then checks the opened directory against the resolved
 * path.
 */
#include "platform/file_identity.h"
#include "platform/file_identity_internal.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drive_table_internal.h"
#include "platform/retry_interrupted.h"

namespace platform {

// Both numbers are needed, as an inode number is unique only within its file system.
FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// kLink can only come from a stat that did not follow links.
EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kUnknown;
}

std::optional<FileIdentity> DirectoryIdentity(const std::string& nativePath) {
  struct stat st;
  if (RetryInterrupted([&] { return stat(nativePath.c_str(), &st); }) != 0 || !S_ISDIR(st.st_mode))
    return std::nullopt;
  return IdentityOf(st);
}

std::optional<RealDirectory> RealDirectoryOf(const std::string& nativePath) {
  char buffer[PATH_MAX];
  if (realpath(nativePath.c_str(), buffer) == nullptr) return std::nullopt;
  RealDirectory real;
  real.nativePath = buffer;
  // The identity of what is really there: the directory opened, and the system's own
  // name for what was opened still the link-free path (so no link was put in its way
  // in the meantime).
  int fd = RetryInterrupted([&] {
    return open(real.nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  });
  if (fd < 0) return std::nullopt;
  struct stat st;
  char opened[PATH_MAX];
  // The kernel adds " (deleted)" to the path of a removed directory, so that case fails the
  // comparison too.
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), opened, sizeof opened - 1);
  bool same = RetryInterrupted([&] { return fstat(fd, &st); }) == 0 && S_ISDIR(st.st_mode) &&
              n > 0 && std::string(opened, static_cast<size_t>(n)) == real.nativePath;
  close(fd);
  if (!same) return std::nullopt;
  real.identity = IdentityOf(st);
  real.dosPath = DosDirectoryOnDrives(real.nativePath);
  return real;
}

}  // namespace platform
