#include "platform/held_files.h"

#include "platform/ascii_case.h"
#include "platform/dos_file_internal.h"
#include "platform/held_files_internal.h"
#include "platform/retry_interrupted.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

int Fd(const DirectoryHold& dir) { return static_cast<int>(dir.nativeHandle()); }

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kUnknown;
}

EntryFacts FactsOf(const struct stat& st) {
  EntryFacts f;
  f.kind = KindOf(st.st_mode);
  f.inode = static_cast<uint64_t>(st.st_ino);
  f.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  f.size = static_cast<uint64_t>(st.st_size);
  f.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

}  // namespace

const char* const kLinkKindName = "a symbolic link";
const char* const kFifoKindName = "a FIFO";

EntryFacts LookAtEntry(const DirectoryHold& dir, const std::string& name) {
  struct stat st;
  if (!dir.held() || RetryInterrupted([&] {
                       return fstatat(Fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                     }) != 0)
    return {};
  return FactsOf(st);
}

bool OpenRegularEntry(const DirectoryHold& dir, const std::string& name, FileDescriptor& fd,
                      EntryFacts& facts, std::string& reason) {
  facts = LookAtEntry(dir, name);
  if (facts.kind != EntryKind::kRegular) {
    reason = name + " is " + EntryKindName(facts.kind);
    return false;
  }
  // O_NONBLOCK and O_NOCTTY: should the name be swapped for a FIFO or a device after
  // the look, the open still returns at once and takes no terminal; the fstat below
  // then refuses it.
  int opened = RetryInterrupted([&] {
    return openat(Fd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (opened < 0) {
    reason = name + ": " + std::strerror(errno);
    return false;
  }
  fd.reset(opened);
  struct stat st {};
  if (RetryInterrupted([&] { return fstat(opened, &st); }) != 0 || !S_ISREG(st.st_mode)) {
    reason = name + " is " + EntryKindName(KindOf(st.st_mode));
    fd.reset();
    return false;
  }
  facts = FactsOf(st);
  return true;
}

bool ReadEntrySome(const FileDescriptor& fd, const std::string& name, char* data, size_t size,
                   size_t& got, std::string& reason) {
  ssize_t n = RetryInterrupted([&] { return read(fd.get(), data, size); });
  if (n < 0) {
    reason = name + ": " + std::strerror(errno);
    return false;
  }
  got = static_cast<size_t>(n);
  return true;
}

bool RemoveEntry(const DirectoryHold& dir, const std::string& name) {
  return dir.held() && RetryInterrupted([&] { return unlinkat(Fd(dir), name.c_str(), 0); }) == 0;
}

IoResult CreateHeldTemporary(const DirectoryHold& dir, const std::string& name,
                             const std::string& tempName, FileDescriptor& fd) {
  // Whatever stands at the temporary name (a left-over, a hard link to another file,
  // a FIFO) is removed, never opened: the output goes into a new inode.
  RetryInterrupted([&] { return unlinkat(Fd(dir), tempName.c_str(), 0); });
  int opened = RetryInterrupted([&] {
    return openat(Fd(dir), tempName.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  });
  if (opened < 0) {
    int err = errno;
    return Failure(DosErrorFromOpenErrno(err), "create", name, tempName, NativeReason(err));
  }
  fd.reset(opened);
  return IoResult{};
}

IoResult MoveHeldTemporary(const DirectoryHold& dir, const std::string& name,
                           const std::string& tempName) {
  if (RetryInterrupted(
          [&] { return renameat(Fd(dir), tempName.c_str(), Fd(dir), name.c_str()); }) != 0) {
    int err = errno;
    return Failure(DosErrorFromOpenErrno(err), "replace", name, name, NativeReason(err));
  }
  // The directory's entries to the disk as well; a failure is not the output's.
  RetryInterrupted([&] { return fsync(Fd(dir)); });
  return IoResult{};
}

void RemoveHeldTemporary(const DirectoryHold& dir, const std::string& tempName) {
  if (dir.held()) RetryInterrupted([&] { return unlinkat(Fd(dir), tempName.c_str(), 0); });
}

std::optional<std::string> FindEntryIgnoringCase(const DirectoryHold& dir,
                                                 const std::string& name) {
  if (!dir.held()) return std::nullopt;
  struct stat st;
  if (RetryInterrupted([&] { return fstatat(Fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) ==
      0)
    return name;
  int fd =
      RetryInterrupted([&] { return openat(Fd(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return std::nullopt;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (dirent* e = readdir(d))
    if (EqualIgnoringCase(e->d_name, name) && (!best || std::string(e->d_name) < *best))
      best = std::string(e->d_name);
  closedir(d);
  return best;
}

std::string WritableProblem(const DirectoryHold& dir) {
  if (!dir.held()) return "the directory is not held";
  if (faccessat(Fd(dir), ".", W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return {};
}

namespace {

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string OtherWritersProblem(const DirectoryHold& dir) {
  if (geteuid() != 0) return {};
  struct stat st;
  if (!dir.held() || RetryInterrupted([&] { return fstat(Fd(dir), &st); }) != 0)
    return "its owner cannot be told";
  if (st.st_uid != 0) {
    const passwd* pw = getpwuid(st.st_uid);
    return "it belongs to user " + (pw ? std::string(pw->pw_name) : std::to_string(st.st_uid));
  }
  if ((st.st_mode & S_IWOTH) != 0)
    return "every user may write it (mode " + Octal(st.st_mode) + ")";
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0) {
    const group* gr = getgrgid(st.st_gid);
    return "group " + (gr ? std::string(gr->gr_name) : std::to_string(st.st_gid)) +
           " may write it (mode " + Octal(st.st_mode) + ")";
  }
  return {};
}

}  // namespace platform
