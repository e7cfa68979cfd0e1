// Output files named by DOS paths on Linux: whether the existing file may be written,
// the new file beside the output created, written, flushed and renamed over the name,
// the table of the new files not yet closed, and the syncs of the directories renamed
// in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/output_file.h"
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

void ForgetPendingHandle(int slot) { gPending.ForgetHandle(slot); }
void ReleasePendingSlot(int slot) { gPending.Release(slot); }

void RemoveTemporary(const std::string& path) {
  RetryInterrupted([&] { return unlink(path.c_str()); });
}

void RemoveUnfinishedOutputs() {
  gPending.RemoveAll([](int fd) { close(fd); },
                     [](const char* path) { RetryInterrupted([&] { return unlink(path); }); });
}

void SyncOutputDirectory() {
  if (gUnsyncedDirectory[0] != '\0') SyncDirectory(gUnsyncedDirectory);
  gUnsyncedDirectory[0] = '\0';
}

Result<void> MayReplace(const StandingEntry&, std::string_view dosPath,
                        const std::string& nativePath) {
  int probe = RetryInterrupted(
      [&] { return open(nativePath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (probe < 0) {
    int err = errno;
    int dos = err == ELOOP ? kAccessDenied : DosErrorFromOpenErrno(err);
    return Failed(dos, "create", dosPath, nativePath, NativeReason(err));
  }
  close(probe);
  return {};
}

Result<void> CreateTemporaryBeside(OutputTemporary& temporary, const StandingEntry& existing,
                                   std::string_view dosPath, const std::string& nativePath) {
  size_t slash = nativePath.rfind('/');
  std::string dir = slash == 0 ? std::string("/") : nativePath.substr(0, slash);
  std::string base = nativePath.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = (dir == "/" ? std::string() : dir) + "/" +
                       TemporaryName(base, static_cast<unsigned long>(getpid()));
    int slot = gPending.Claim(temp);
    if (slot < 0) {
      return Failed(kTooManyOpenFiles, "create", dosPath, nativePath,
                    "too many output files open at once");
    }
    int fd = RetryInterrupted([&] {
      return open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
      int err = errno;
      gPending.Release(slot);
      if (err == EEXIST) continue;
      return Failed(DosErrorFromOpenErrno(err), "create", dosPath, nativePath, NativeReason(err));
    }
    gPending.SetHandle(slot, fd);
    temporary.fd.reset(fd);
    temporary.path = temp;
    temporary.pendingSlot = slot;
    // Where the new file really lies is where the output goes.
    if (std::string off = OffTheDrives(temporary.fd); !off.empty()) {
      return Failed(kAccessDenied, "create", dosPath, nativePath, off);
    }
    if (existing.exists) {
      // The replacement keeps the old file's permission bits (and, where this user may
      // give them, its owner and group).
      if (existing.owner != geteuid() || existing.group != getegid()) {
        RetryInterrupted([&] { return fchown(fd, existing.owner, existing.group); });
      }
      RetryInterrupted([&] { return fchmod(fd, static_cast<mode_t>(existing.mode)); });
    }
    return {};
  }
  return Failed(kAccessDenied, "create", dosPath, nativePath, NativeReason(EEXIST));
}

Result<void> WriteWholeAndClose(OutputTemporary& temporary, std::span<const uint8_t> content,
                                const std::string& dosPath, const std::string& nativePath) {
  Result<void> result;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = RetryInterrupted(
        [&] { return write(temporary.fd.get(), content.data() + done, content.size() - done); });
    if (n < 0) {
      int err = errno;
      result =
          Failed(DosErrorFromErrno(err, true), "write", dosPath, nativePath, NativeReason(err));
      break;
    }
    if (n == 0) {
      result = WrittenShort(dosPath, nativePath, done, content.size());
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The content is on the disk before the name shows it, so that even a crash of the
  // machine leaves the old file or the whole new one.
  if (result.ok() && RetryInterrupted([&] { return fsync(temporary.fd.get()); }) != 0) {
    int err = errno;
    if (err != EINVAL && err != EROFS) {
      result =
          Failed(DosErrorFromErrno(err, true), "write", dosPath, nativePath, NativeReason(err));
    }
  }
  // close() is not retried after EINTR: on Linux the descriptor is gone either way.
  gPending.ForgetHandle(temporary.pendingSlot);
  int fd = temporary.fd.release();
  if (close(fd) != 0 && result.ok()) {
    int err = errno;
    if (err != EINTR) {
      result =
          Failed(DosErrorFromErrno(err, true), "close", dosPath, nativePath, NativeReason(err));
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
Result<void> MoveOverName(const OutputTemporary& temporary, const std::string& dosPath,
                          const std::string& nativePath) {
  const size_t slash = nativePath.rfind('/');
  const std::string dir = slash == 0 ? std::string("/") : nativePath.substr(0, slash);
  if (dir != gUnsyncedDirectory) SyncOutputDirectory();
  if (RetryInterrupted([&] { return rename(temporary.path.c_str(), nativePath.c_str()); }) != 0) {
    int err = errno;
    return Failed(DosErrorFromOpenErrno(err), "replace", dosPath, nativePath, NativeReason(err));
  }
  if (dir.size() < sizeof gUnsyncedDirectory)
    std::memcpy(gUnsyncedDirectory, dir.c_str(), dir.size() + 1);
  else
    SyncDirectory(dir.c_str());  // too long to keep: synced at once
  return {};
}

}  // namespace platform
