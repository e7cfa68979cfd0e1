// Output files named by DOS paths, written whole to a new file beside the output,
// which then replaces it.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_file_internal.h"
#include "platform/dos_file_linux.h"
#include "platform/dos_path.h"
#include "platform/held_files_internal.h"
#include "platform/output_file_internal.h"
#include "platform/pending_outputs.h"
#include "platform/retry_interrupted.h"

namespace platform {

// An output's new content goes to a temporary file beside it (same directory, so the
// rename stays on one file system), which is renamed over the name once it is whole.
// The temporary files of outputs not yet closed are kept in a fixed table that a
// signal handler or the exit can walk without allocating: they are removed however
// the run ends.

namespace {

PendingOutputs<char, int, 4096> gPending(-1);
unsigned gTemporaryCounter = 0;

// The directory whose renames are not yet on the disk ("" for none), kept in a fixed
// place so that a signal handler can sync it.
char gUnsyncedDirectory[4096] = "";

// Flushes a directory's entries to the disk (the renames made in it); a failure is
// not the outputs': their content is on the disk already. Safe in a signal handler.
void SyncDirectory(const char* dir) {
  int fd = RetryInterrupted([&] { return open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  RetryInterrupted([&] { return fsync(fd); });
  close(fd);
}

}  // namespace

void ReleasePendingSlot(int slot) { gPending.Release(slot); }

// The temporary file of an output that will not be finished: closed and removed.
void Abandon(OutputFile& file) {
  file.fd.reset();
  if (!file.tempPath.empty()) {
    if (file.heldDirectory != nullptr)
      RemoveHeldTemporary(*file.heldDirectory, file.tempPath);
    else
      RetryInterrupted([&] { return unlink(file.tempPath.c_str()); });
  }
  file.tempPath.clear();
  ReleasePendingSlot(file.pendingSlot);
  file.pendingSlot = -1;
  file.heldDirectory = nullptr;
}

void RemoveUnfinishedOutputs() {
  gPending.RemoveAll([](int fd) { close(fd); },
                     [](const char* path) { RetryInterrupted([&] { return unlink(path); }); });
}

void SyncOutputDirectory() {
  if (gUnsyncedDirectory[0] != '\0') SyncDirectory(gUnsyncedDirectory);
  gUnsyncedDirectory[0] = '\0';
}

IoResult CreateFileBeside(OutputFile& file, const ResolvedPath& resolved) {
  const std::string& dosPath = file.dosPath;
  const std::string& native = resolved.nativePath;
  // What stands at the name now decides whether it may be replaced.
  struct stat st;
  bool exists = RetryInterrupted([&] { return lstat(native.c_str(), &st); }) == 0;
  if (!exists) {
    int err = errno;
    if (err != ENOENT) {
      return Failure(DosErrorFromOpenErrno(err), "create", dosPath, native, NativeReason(err));
    }
    if (!resolved.parentExists) {
      return Failure(kPathNotFound, "create", dosPath, native, NativeReason(ENOENT));
    }
  } else {
    if (!S_ISREG(st.st_mode)) {
      return Failure(kAccessDenied, "create", dosPath, native, NotRegularReason(st.st_mode));
    }
    // An output never lands on a file the run reads (a directory text that leads to
    // it, a hard link, a directory reached by a link): the board's files stay as they are.
    if (const FileRead* read = FindFileRead(st)) {
      return Failure(kAccessDenied, "create", dosPath, native,
                     "it is the file " + read->dosPath + " (host path " + read->nativePath +
                         "), which this run reads; an output never replaces a file read");
    }
    // The existing file must be one this user may write, as an open for writing
    // would find (read-only, a read-only file system, a busy program file).
    int probe = RetryInterrupted(
        [&] { return open(native.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (probe < 0) {
      int err = errno;
      int dos = err == ELOOP ? kAccessDenied : DosErrorFromOpenErrno(err);
      return Failure(dos, "create", dosPath, native, NativeReason(err));
    }
    close(probe);
  }

  size_t slash = native.rfind('/');
  std::string dir = slash == 0 ? std::string("/") : native.substr(0, slash);
  std::string base = native.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = (dir == "/" ? std::string() : dir) + "/.petrel-" + std::to_string(getpid()) +
                       "-" + std::to_string(++gTemporaryCounter) + "-" + base;
    int slot = gPending.Claim(temp);
    if (slot < 0) {
      return Failure(kTooManyOpenFiles, "create", dosPath, native,
                     "too many output files open at once");
    }
    int fd = RetryInterrupted([&] {
      return open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
      int err = errno;
      ReleasePendingSlot(slot);
      if (err == EEXIST) continue;
      return Failure(DosErrorFromOpenErrno(err), "create", dosPath, native, NativeReason(err));
    }
    gPending.SetHandle(slot, fd);
    // Where the new file really lies is where the output goes.
    if (std::string off = OffTheDrives(fd); !off.empty()) {
      close(fd);
      RetryInterrupted([&] { return unlink(temp.c_str()); });
      ReleasePendingSlot(slot);
      return Failure(kAccessDenied, "create", dosPath, native, off);
    }
    if (exists) {
      // The replacement keeps the old file's permission bits (and, where this user may
      // give them, its owner and group).
      if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        RetryInterrupted([&] { return fchown(fd, st.st_uid, st.st_gid); });
      }
      RetryInterrupted([&] { return fchmod(fd, st.st_mode & 07777); });
    }
    file.fd.reset(fd);
    file.tempPath = temp;
    file.pendingSlot = slot;
    return IoResult{};
  }
  return Failure(kAccessDenied, "create", dosPath, native, NativeReason(EEXIST));
}

IoResult WriteWholeAndClose(OutputFile& file) {
  IoResult result;
  size_t done = 0;
  while (done < file.content.size()) {
    ssize_t n = RetryInterrupted([&] {
      return write(file.fd.get(), file.content.data() + done, file.content.size() - done);
    });
    if (n < 0) {
      int err = errno;
      result = Failure(DosErrorFromErrno(err, true), "write", file.dosPath, file.nativePath,
                       NativeReason(err));
      break;
    }
    if (n == 0) {
      result = WrittenShort(file, done);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The content is on the disk before the name shows it, so that even a crash of the
  // machine leaves the old file or the whole new one.
  if (result.ok() && RetryInterrupted([&] { return fsync(file.fd.get()); }) != 0) {
    int err = errno;
    if (err != EINVAL && err != EROFS) {
      result = Failure(DosErrorFromErrno(err, true), "write", file.dosPath, file.nativePath,
                       NativeReason(err));
    }
  }
  // close() is not retried after EINTR: on Linux the descriptor is gone either way.
  int fd = file.fd.release();
  gPending.ForgetHandle(file.pendingSlot);
  if (close(fd) != 0 && result.ok()) {
    int err = errno;
    if (err != EINTR) {
      result = Failure(DosErrorFromErrno(err, true), "close", file.dosPath, file.nativePath,
                       NativeReason(err));
    }
  }
  return result;
}

// The directory is synced once after all its renames, not after each: before the
// first rename in another directory, and at the end of the run (SyncOutputDirectory,
// from the exit and the signal handlers). The durability is the same where it
// counts. Each new file's content is on the disk before its rename (WriteWholeAndClose),
// so whatever the machine keeps of the renames, each name shows the old file or the
// whole new one; a directory's renames are on the disk before any output of the next
// directory shows (the message base path's files never stand without the
// configuration directory's); and all of them are on the disk when the program ends,
// before the board starts the door. Only between two renames of one directory can a
// crash of the machine keep a later one and lose an earlier one, which the program
// had not reported done either.
IoResult MoveOverName(OutputFile& file) {
  const size_t slash = file.nativePath.rfind('/');
  const std::string dir = slash == 0 ? std::string("/") : file.nativePath.substr(0, slash);
  if (dir != gUnsyncedDirectory) SyncOutputDirectory();
  if (RetryInterrupted([&] { return rename(file.tempPath.c_str(), file.nativePath.c_str()); }) !=
      0) {
    int err = errno;
    return Failure(DosErrorFromOpenErrno(err), "replace", file.dosPath, file.nativePath,
                   NativeReason(err));
  }
  if (dir.size() < sizeof gUnsyncedDirectory)
    std::memcpy(gUnsyncedDirectory, dir.c_str(), dir.size() + 1);
  else
    SyncDirectory(dir.c_str());  // too long to keep: synced at once
  return IoResult{};
}

}  // namespace platform
