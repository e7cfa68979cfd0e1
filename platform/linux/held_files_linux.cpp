/*
 * Works on the entries of a held directory through calls relative to its descriptor, so a rename
 * of the directory does not lead them elsewhere. Input is looked at, opened and read in pieces.
 * Output goes into a temporary made by CreateHeldTemporary, which MoveHeldTemporary puts in place
 * or RemoveHeldTemporary drops. Two further checks judge the directory itself: whether this
 * process may write there, and whether others may.
 */
#include "platform/held_files.h"

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/file_identity_internal.h"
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
#include <cstring>

namespace platform {

namespace {

int Fd(const DirectoryHold& dir) { return static_cast<int>(dir.nativeHandle()); }

EntryFacts FactsOf(const struct stat& st) {
  EntryFacts f;
  f.kind = KindOf(st.st_mode);
  f.identity = IdentityOf(st);
  // The seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
  f.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  f.size = static_cast<uint64_t>(st.st_size);
  // The change time also moves on a chmod or when the modification time is set back, so it shows
  // changes that modifiedNs can miss.
  f.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return f;
}

}  // namespace

const char* const kLinkKindName = "a symbolic link";
const char* const kFifoKindName = "a FIFO";

// A directory not held, a missing name and a failed look all give default facts. A link is
// described as itself.
EntryFacts LookAtEntry(const DirectoryHold& dir, const std::string& name) {
  struct stat st;
  if (!dir.held() || RetryInterrupted([&] {
                       return fstatat(Fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
                     }) != 0)
    return {};
  return FactsOf(st);
}

// Looks, opens, then checks again on the descriptor. O_NOFOLLOW guards only the last component, so
// name has to be a plain entry name.
Result<FileDescriptor> OpenRegularEntry(const DirectoryHold& dir, const std::string& name,
                                        EntryFacts& facts) {
  // The look comes first because merely opening a FIFO or a device can have an effect.
  facts = LookAtEntry(dir, name);
  if (facts.kind != EntryKind::kRegular)
    return Failure{kAccessDenied, "open", name, name, name + " is " + EntryKindName(facts.kind)};
  // O_NONBLOCK and O_NOCTTY: should the name be swapped for a FIFO or a device after
  // the look, the open still returns at once and takes no terminal; the fstat below
  // then refuses it.
  FileDescriptor fd(RetryInterrupted([&] {
    return openat(Fd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd.isOpen()) {
    int err = errno;
    return Failure{DosErrorFromOpenErrno(err), "open", name, name, name + ": " + NativeReason(err)};
  }
  // Zeroed because the refusal below reads st_mode even when fstat failed; a mode of 0 then gives
  // kUnknown.
  struct stat st {};
  if (RetryInterrupted([&] { return fstat(fd.get(), &st); }) != 0 || !S_ISREG(st.st_mode))
    return Failure{kAccessDenied, "open", name, name,
                   name + " is " + EntryKindName(KindOf(st.st_mode))};
  // Replaces the facts of the look, since another regular file may have taken the name in between.
  facts = FactsOf(st);
  return fd;
}

// Reads on from the descriptor's own position, and may give less than size before the end of the
// file; 0 marks the end.
Result<size_t> ReadEntrySome(const FileDescriptor& fd, const std::string& name, char* data,
                             size_t size) {
  ssize_t n = RetryInterrupted([&] { return read(fd.get(), data, size); });
  if (n < 0) {
    int err = errno;
    return Failure{DosErrorFromErrno(err, false), "read", name, name,
                   name + ": " + NativeReason(err)};
  }
  return static_cast<size_t>(n);
}

// With flags 0 a directory is refused, and a link is removed itself, not its target.
Result<void> RemoveEntry(const DirectoryHold& dir, const std::string& name) {
  if (RetryInterrupted([&] { return unlinkat(Fd(dir), name.c_str(), 0); }) != 0) {
    int err = errno;
    return Failure{DosErrorFromOpenErrno(err), "remove", name, name, NativeReason(err)};
  }
  return {};
}

Result<void> CreateHeldTemporary(const DirectoryHold& dir, const std::string& name,
                                 const std::string& tempName, FileDescriptor& fd) {
  // Whatever stands at the temporary name (a left-over, a hard link to another file,
  // a FIFO) is removed, never opened: the output goes into a new inode.
  RetryInterrupted([&] { return unlinkat(Fd(dir), tempName.c_str(), 0); });
  // O_EXCL makes the open fail if something takes the name again after the removal, which is also
  // how a failed removal shows up.
  int opened = RetryInterrupted([&] {
    return openat(Fd(dir), tempName.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  });
  if (opened < 0) {
    int err = errno;
    return Failed(DosErrorFromOpenErrno(err), "create", name, tempName, NativeReason(err));
  }
  fd.reset(opened);
  return {};
}

// The rename replaces name in one step, so a reader finds either the old file or the new one. Only
// the directory is synced here; syncing the file's content is left to the writer.
Result<void> MoveHeldTemporary(const DirectoryHold& dir, const std::string& name,
                               const std::string& tempName) {
  if (RetryInterrupted(
          [&] { return renameat(Fd(dir), tempName.c_str(), Fd(dir), name.c_str()); }) != 0) {
    int err = errno;
    return Failed(DosErrorFromOpenErrno(err), "replace", name, name, NativeReason(err));
  }
  // The directory's entries to the disk as well; a failure is not the output's.
  RetryInterrupted([&] { return fsync(Fd(dir)); });
  return {};
}

void RemoveHeldTemporary(const DirectoryHold& dir, const std::string& tempName) {
  if (dir.held()) RetryInterrupted([&] { return unlinkat(Fd(dir), tempName.c_str(), 0); });
}

// The exact spelling wins; otherwise the smallest match in byte order, so the answer does not hang
// on listing order. For "readme.txt" with "README.TXT" and "Readme.txt" present it is
// "README.TXT". An empty optional means no match, a Failure that the listing could not be
// finished.
Result<std::optional<std::string>> FindEntryIgnoringCase(const DirectoryHold& dir,
                                                         const std::string& name) {
  struct stat st;
  if (RetryInterrupted([&] { return fstatat(Fd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW); }) ==
      0)
    return std::optional<std::string>(name);
  auto cannotList = [&](int err) {
    return Failure{DosErrorFromOpenErrno(err), "list", name, ".", NativeReason(err)};
  };
  // A fresh open of "." has its own listing position, and closedir can close it without touching
  // the hold.
  int fd =
      RetryInterrupted([&] { return openat(Fd(dir), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return cannotList(errno);
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    int err = errno;
    // A failed fdopendir does not take over the descriptor; errno is saved first because close may
    // change it.
    close(fd);
    return cannotList(err);
  }
  std::optional<std::string> best;
  for (;;) {
    // readdir gives null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    dirent* e = readdir(d);
    if (e == nullptr) break;
    if (EqualIgnoringCase(e->d_name, name) && (!best || std::string(e->d_name) < *best))
      best = std::string(e->d_name);
  }
  int err = errno;
  closedir(d);
  if (err != 0) return cannotList(err);
  return best;
}

Result<void> CheckWritable(const DirectoryHold& dir) {
  // Creating an entry needs search permission as well as write. AT_EACCESS asks for the effective
  // user, the one the later calls run as.
  if (faccessat(Fd(dir), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    int err = errno;
    return Failure{DosErrorFromOpenErrno(err), "create", ".", ".", NativeReason(err)};
  }
  return {};
}

// Only a process running as root is held to this; others get success at once. The first finding is
// reported, in the order owner, every user, group: a root-owned 0777 directory gives kEveryUser
// whatever its group, and 0775 gives kGroup unless the group is 0.
Result<void, OtherWriters> CheckNoOtherWriters(const DirectoryHold& dir) {
  if (geteuid() != 0) return {};
  struct stat st;
  if (RetryInterrupted([&] { return fstat(Fd(dir), &st); }) != 0)
    return OtherWriters{OtherWriter::kOwnerUnknown, "", 0};
  unsigned mode = static_cast<unsigned>(st.st_mode);
  if (st.st_uid != 0) {
    const passwd* pw = getpwuid(st.st_uid);
    // An owner without an entry in the user database is named by number.
    return OtherWriters{OtherWriter::kOwner,
                        pw ? std::string(pw->pw_name) : std::to_string(st.st_uid), mode};
  }
  if ((st.st_mode & S_IWOTH) != 0) return OtherWriters{OtherWriter::kEveryUser, "", mode};
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0) {
    const group* gr = getgrgid(st.st_gid);
    return OtherWriters{OtherWriter::kGroup,
                        gr ? std::string(gr->gr_name) : std::to_string(st.st_gid), mode};
  }
  return {};
}

}  // namespace platform
