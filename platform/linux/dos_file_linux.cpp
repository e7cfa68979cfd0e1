// Input files named by DOS paths on Linux: opening, sizing and reading them, what
// stands at a name, and where an open file really lies. The board's own files are only
// ever opened for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_file_internal.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/drive_table_internal.h"
#include "platform/file_identity_internal.h"
#include "platform/retry_interrupted.h"

namespace platform {

// An offset above this would not survive the cast to off_t that the pread calls below make.
const uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

namespace {

// Starts off and is only ever switched on; while it is false, OffTheDrives objects to nothing.
bool gKeptOnDrives = false;

}  // namespace

// stat follows links, so a link to a regular file yields the identity of its target. A missing
// name, another kind of entry and a failed look all give the same nullopt.
std::optional<FileIdentity> RegularFileIdentity(const std::string& nativePath) {
  struct stat st;
  if (RetryInterrupted([&] { return stat(nativePath.c_str(), &st); }) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return IdentityOf(st);
}

// lstat describes a link at the last component itself, not what it points to. A name with nothing
// behind it is a successful answer with a missingReason, not a Failure.
Result<StandingEntry> LookAtName(const std::string& nativePath, const char* operation,
                                 std::string_view dosPath) {
  StandingEntry entry;
  struct stat st;
  if (RetryInterrupted([&] { return lstat(nativePath.c_str(), &st); }) != 0) {
    int err = errno;
    // Only ENOENT proves that nothing stands there. After EACCES or ENOTDIR the question stays
    // open, so the caller gets a Failure.
    if (err != ENOENT) {
      return Failed(DosErrorFromOpenErrno(err), operation, dosPath, nativePath, NativeReason(err));
    }
    entry.missingReason = NativeReason(err);
    return entry;
  }
  entry.exists = true;
  entry.kind = KindOf(st.st_mode);
  if (entry.kind == EntryKind::kRegular) entry.identity = IdentityOf(st);
  // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
  // becomes 0644.
  entry.mode = st.st_mode & 07777;
  entry.owner = st.st_uid;
  entry.group = st.st_gid;
  return entry;
}

void KeepFilesOnDrives() { gKeptOnDrives = true; }

// An empty answer means no objection; any other text is the reason for refusal. It asks about the
// open descriptor and not the name, so links followed during the open are already accounted for.
std::string OffTheDrives(const FileDescriptor& fd) {
  if (!gKeptOnDrives) return {};
  char real[PATH_MAX];
  std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  ssize_t n = RetryInterrupted([&] { return readlink(self.c_str(), real, sizeof real - 1); });
  // readlink writes no terminating zero, so the length has to come from n. A failed call leaves
  // the place empty, which counts as off the drives.
  std::string where = n > 0 ? std::string(real, static_cast<size_t>(n)) : std::string();
  if (!where.empty() && DriveCovering(where) != nullptr) return {};
  return "it lies at " + (where.empty() ? std::string("a place the system does not tell") : where) +
         ", on no drive of PETREL_DRIVES (" + DriveTableText() +
         "); run for others by a bridge running as root, petrel reads and writes nothing off "
         "the drives";
}

// The kind and identity come from the descriptor, so they belong to what was really opened even if
// the name changes meanwhile. A directory or FIFO also comes back as a success; the caller has to
// look at entry.kind before reading.
Result<OpenedEntry> OpenForReading(const ResolvedPath& resolved, std::string_view dosPath) {
  const std::string& nativePath = resolved.nativePath;
  // O_NONBLOCK: a FIFO or a device in place of the file never makes the open wait; it
  // is refused, and a regular file is read as always.
  int opened = RetryInterrupted(
      [&] { return open(resolved.nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0666); });
  if (opened < 0) {
    int err = errno;
    int dos = DosErrorFromOpenErrno(err);
    // ENOENT is the same for a missing file and a missing directory, while DOS has a number for
    // each; parentExists decides.
    if (err == ENOENT && !resolved.parentExists) dos = kPathNotFound;
    return Failed(dos, "open", dosPath, nativePath, NativeReason(err));
  }
  OpenedEntry entry;
  // The entry owns the descriptor from here on, so the early return below closes it.
  entry.fd.reset(opened);
  struct stat st;
  if (RetryInterrupted([&] { return fstat(opened, &st); }) != 0) {
    int err = errno;
    return Failed(DosErrorFromOpenErrno(err), "open", dosPath, nativePath, NativeReason(err));
  }
  entry.kind = KindOf(st.st_mode);
  entry.identity = IdentityOf(st);
  if (entry.kind == EntryKind::kRegular) {
    int fdFlags = fcntl(opened, F_GETFL);
    if (fdFlags != -1) fcntl(opened, F_SETFL, fdFlags & ~O_NONBLOCK);
  }
  return entry;
}

// Repeats short reads until the span is full, so a count below out.size() means the file ended
// there. An error midway gives only the Failure, without the count of bytes already read.
Result<size_t> ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath) {
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = RetryInterrupted([&] {
      // If 100 bytes are wanted at offset 1000 and the first call gives 60, the next asks for 40
      // at 1060.
      return pread(fd.get(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    });
    if (n < 0) {
      int err = errno;
      return Failed(DosErrorFromErrno(err, false), "read", dosPath, nativePath, NativeReason(err));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// Makes one pread only, so a short count does not prove the end of the file; ReadFullAt is the one
// that goes on.
Result<size_t> ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath) {
  ssize_t n = RetryInterrupted(
      [&] { return pread(fd.get(), out.data(), out.size(), static_cast<off_t>(offset)); });
  if (n >= 0) return static_cast<size_t>(n);
  int err = errno;
  return Failed(DosErrorFromErrno(err, false), "read", dosPath, nativePath, NativeReason(err));
}

Result<uint64_t> SizeOf(const FileDescriptor& fd, const std::string& dosPath,
                        const std::string& nativePath) {
  struct stat st;
  if (RetryInterrupted([&] { return fstat(fd.get(), &st); }) != 0) {
    int err = errno;
    return Failed(DosErrorFromErrno(err, false), "size", dosPath, nativePath, NativeReason(err));
  }
  // A negative size would turn into a huge number in the cast, so it is answered as 0.
  return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : uint64_t{0};
}

}  // namespace platform
