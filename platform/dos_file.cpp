// Input files named by DOS paths on Linux: opening, sizing and reading them, and the
// register of the files read. The board's own files are only ever opened for reading.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <vector>

#include "platform/dos_file_internal.h"
#include "platform/dos_file_linux.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/drive_table_internal.h"
#include "platform/retry_interrupted.h"

namespace platform {

namespace {

// The register of the files read.
std::vector<FileRead> gFilesRead;

}  // namespace

const uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return NativeReason(EISDIR);
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISLNK(mode)) return "a symbolic link, which is not written through";
  return "not a regular file";
}

void NoteFileRead(const struct stat& st, std::string_view dosPath, const std::string& nativePath) {
  for (const FileRead& f : gFilesRead)
    if (f.device == st.st_dev && f.inode == st.st_ino) return;
  gFilesRead.push_back({st.st_dev, st.st_ino, std::string(dosPath), nativePath});
}

const FileRead* FindFileRead(const struct stat& st) {
  for (const FileRead& f : gFilesRead) {
    if (f.device != st.st_dev || f.inode != st.st_ino) continue;
    struct stat now;
    if (RetryInterrupted([&] { return stat(f.nativePath.c_str(), &now); }) == 0 &&
        now.st_dev == f.device && now.st_ino == f.inode)
      return &f;
  }
  return nullptr;
}

namespace {
bool gKeptOnDrives = false;
}  // namespace

void KeepFilesOnDrives() { gKeptOnDrives = true; }

std::string OffTheDrives(int fd) {
  if (!gKeptOnDrives) return {};
  char real[PATH_MAX];
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = RetryInterrupted([&] { return readlink(self.c_str(), real, sizeof real - 1); });
  std::string where = n > 0 ? std::string(real, static_cast<size_t>(n)) : std::string();
  if (!where.empty() && DriveCovering(where) != nullptr) return {};
  return "it lies at " + (where.empty() ? std::string("a place the system does not tell") : where) +
         ", on no drive of PETREL_DRIVES (" + DriveTableText() +
         "); run for others by a bridge running as root, petrel reads and writes nothing off "
         "the drives";
}

IoResult OpenResolvedForReading(FileDescriptor& fd, const ResolvedPath& resolved,
                                std::string_view dosPath) {
  const std::string& nativePath = resolved.nativePath;
  // O_NONBLOCK: a FIFO or a device in place of the file never makes the open wait; it
  // is refused below, and a regular file is read as always.
  int opened = RetryInterrupted(
      [&] { return open(resolved.nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0666); });
  if (opened < 0) {
    int err = errno;
    int dos = DosErrorFromOpenErrno(err);
    if (err == ENOENT && !resolved.parentExists) dos = kPathNotFound;
    return Failure(dos, "open", dosPath, nativePath, NativeReason(err));
  }
  // Linux opens a directory for reading; DOS refuses it. Anything else that is not a
  // regular file is refused too.
  struct stat st;
  if (RetryInterrupted([&] { return fstat(opened, &st); }) != 0) {
    int err = errno;
    close(opened);
    return Failure(DosErrorFromOpenErrno(err), "open", dosPath, nativePath, NativeReason(err));
  }
  if (!S_ISREG(st.st_mode)) {
    close(opened);
    return Failure(kAccessDenied, "open", dosPath, nativePath, NotRegularReason(st.st_mode));
  }
  if (std::string off = OffTheDrives(opened); !off.empty()) {
    close(opened);
    return Failure(kAccessDenied, "open", dosPath, nativePath, off);
  }
  int fdFlags = fcntl(opened, F_GETFL);
  if (fdFlags != -1) fcntl(opened, F_SETFL, fdFlags & ~O_NONBLOCK);
  fd.reset(opened);
  NoteFileRead(st, dosPath, nativePath);
  return IoResult{};
}

IoResult ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath) {
  got = 0;
  while (got < out.size()) {
    ssize_t n = RetryInterrupted([&] {
      return pread(fd.get(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    });
    if (n < 0) {
      int err = errno;
      return Failure(DosErrorFromErrno(err, false), "read", dosPath, nativePath, NativeReason(err));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return IoResult{};
}

IoResult ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath) {
  ssize_t n = RetryInterrupted(
      [&] { return pread(fd.get(), out.data(), out.size(), static_cast<off_t>(offset)); });
  if (n >= 0) {
    got = static_cast<size_t>(n);
    return IoResult{};
  }
  int err = errno;
  return Failure(DosErrorFromErrno(err, false), "read", dosPath, nativePath, NativeReason(err));
}

IoResult SizeOf(const FileDescriptor& fd, const std::string& dosPath, const std::string& nativePath,
                uint64_t& size) {
  size = 0;
  if (!fd.isOpen()) return NotOpen("size", dosPath, nativePath);
  struct stat st;
  if (RetryInterrupted([&] { return fstat(fd.get(), &st); }) != 0) {
    int err = errno;
    return Failure(DosErrorFromErrno(err, false), "size", dosPath, nativePath, NativeReason(err));
  }
  if (st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
  return IoResult{};
}

void NoteInputFile(std::string_view dosPath) {
  Result<ResolvedPath> resolved = ResolveDosPath(dosPath);
  if (!resolved.ok()) return;
  const std::string& nativePath = resolved.value().nativePath;
  struct stat st;
  if (RetryInterrupted([&] { return stat(nativePath.c_str(), &st); }) == 0 && S_ISREG(st.st_mode))
    NoteFileRead(st, dosPath, nativePath);
}

void ForgetFilesRead() { gFilesRead.clear(); }

}  // namespace platform
