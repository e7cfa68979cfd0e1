// Input files named by DOS paths, and the register of the files read. The board's
// own files are only ever opened for reading.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/dos_file_internal.h"
#include "platform/dos_path.h"

namespace platform {

namespace {

// The register of the files read.
std::vector<FileRead> gFilesRead;

}  // namespace

IoResult Failure(int dosError, const char* operation, std::string_view dosPath,
                 const std::string& nativePath, std::string reason) {
  IoResult r;
  r.dosError = dosError;
  r.operation = operation;
  r.dosPath = std::string(dosPath);
  r.nativePath = nativePath;
  r.reason = std::move(reason);
  return r;
}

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

IoResult NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath) {
  return Failure(kFileNotOpen, operation, dosPath, nativePath, "file not open");
}

const FileRead* FindFileRead(const struct stat& st) {
  for (const FileRead& f : gFilesRead) {
    if (f.device != st.st_dev || f.inode != st.st_ino) continue;
    struct stat now;
    if (stat(f.nativePath.c_str(), &now) == 0 && now.st_dev == f.device && now.st_ino == f.inode)
      return &f;
  }
  return nullptr;
}

namespace {

// Opens the host file a DOS path leads to. A failure is reported as DOS reports it:
// an invalid drive or a missing directory on the way is 3, a missing file 2, and a
// directory where a file should be is 5.
IoResult OpenNative(FileDescriptor& fd, std::string& nativePath, std::string_view dosPath,
                    int flags, const char* operation) {
  fd.reset();
  ResolvedPath resolved = ResolveDosPath(dosPath);
  nativePath = resolved.nativePath;
  if (resolved.dosError != 0) {
    return Failure(resolved.dosError, operation, dosPath, nativePath, resolved.reason);
  }
  // O_NONBLOCK: a FIFO or a device in place of the file never makes the open wait; it
  // is refused below, and a regular file is read as always.
  int opened;
  do {
    opened = open(resolved.nativePath.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    int err = errno;
    int dos = DosErrorFromOpenErrno(err);
    if (err == ENOENT && !resolved.parentExists) dos = kPathNotFound;
    return Failure(dos, operation, dosPath, nativePath, NativeReason(err));
  }
  // Linux opens a directory for reading; DOS refuses it. Anything else that is not a
  // regular file is refused too.
  struct stat st;
  if (fstat(opened, &st) != 0) {
    int err = errno;
    close(opened);
    return Failure(DosErrorFromOpenErrno(err), operation, dosPath, nativePath, NativeReason(err));
  }
  if (!S_ISREG(st.st_mode)) {
    close(opened);
    return Failure(kAccessDenied, operation, dosPath, nativePath, NotRegularReason(st.st_mode));
  }
  int fdFlags = fcntl(opened, F_GETFL);
  if (fdFlags != -1) fcntl(opened, F_SETFL, fdFlags & ~O_NONBLOCK);
  fd.reset(opened);
  NoteFileRead(st, dosPath, nativePath);
  return IoResult{};
}

// Reads exactly out.size() bytes at offset; `got` is what was there.
int PreadFull(int fd, uint64_t offset, std::span<uint8_t> out, size_t& got) {
  got = 0;
  while (got < out.size()) {
    ssize_t n = pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// The size of an open file (0 for a negative size, which no regular file has).
IoResult SizeOf(const FileDescriptor& fd, const std::string& dosPath, const std::string& nativePath,
                uint64_t& size) {
  size = 0;
  if (!fd.isOpen()) return NotOpen("size", dosPath, nativePath);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) {
    int err = errno;
    return Failure(DosErrorFromErrno(err, false), "size", dosPath, nativePath, NativeReason(err));
  }
  if (st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
  return IoResult{};
}

}  // namespace

// ---- Record files -----------------------------------------------------------------

IoResult OpenRecordFile(RecordFile& file, std::string_view dosPath, size_t recordSize) {
  CloseRecordFile(file);
  file.recordSize = recordSize;
  file.dosPath = std::string(dosPath);
  return OpenNative(file.fd, file.nativePath, dosPath, O_RDONLY, "open");
}

// A record size of 0 has no whole records: the count is 0.
IoResult RecordCount(RecordFile& file, uint64_t& count) {
  count = 0;
  uint64_t size = 0;
  IoResult result = SizeOf(file.fd, file.dosPath, file.nativePath, size);
  if (result.ok() && file.recordSize > 0) count = size / file.recordSize;
  return result;
}

// Reads recordSize bytes (no more than `out` holds) of record n.
IoResult ReadRecord(RecordFile& file, uint64_t n, std::span<uint8_t> out) {
  if (!file.fd.isOpen()) return NotOpen("read", file.dosPath, file.nativePath);
  size_t want = std::min(out.size(), file.recordSize);
  if (file.recordSize > 0 && n > (kMaxOffset - file.recordSize) / file.recordSize) {
    return Failure(kReadPastEnd, "read", file.dosPath, file.nativePath,
                   "record " + std::to_string(n) + " lies beyond the end of the file");
  }
  size_t got = 0;
  int err = PreadFull(file.fd.get(), n * file.recordSize, out.first(want), got);
  if (err != 0) {
    return Failure(DosErrorFromErrno(err, false), "read", file.dosPath, file.nativePath,
                   NativeReason(err));
  }
  if (got < want) {
    return Failure(kReadPastEnd, "read", file.dosPath, file.nativePath,
                   "record " + std::to_string(n) + " is not in the file in full (" +
                       std::to_string(got) + " of " + std::to_string(want) + " bytes)");
  }
  return IoResult{};
}

void CloseRecordFile(RecordFile& file) { file.fd.reset(); }

// ---- Input streams ----------------------------------------------------------------

IoResult OpenInputStream(InputStream& stream, std::string_view dosPath) {
  CloseInputStream(stream);
  stream.dosPath = std::string(dosPath);
  return OpenNative(stream.fd, stream.nativePath, dosPath, O_RDONLY, "open");
}

IoResult StreamSize(InputStream& stream, uint64_t& size) {
  return SizeOf(stream.fd, stream.dosPath, stream.nativePath, size);
}

IoResult ReadBlockAt(InputStream& stream, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  if (!stream.fd.isOpen()) return NotOpen("read", stream.dosPath, stream.nativePath);
  if (offset > kMaxOffset) return IoResult{};  // beyond any end: nothing there
  for (;;) {
    ssize_t n = pread(stream.fd.get(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return IoResult{};
    }
    int err = errno;
    if (err == EINTR) continue;
    return Failure(DosErrorFromErrno(err, false), "read", stream.dosPath, stream.nativePath,
                   NativeReason(err));
  }
}

void CloseInputStream(InputStream& stream) { stream.fd.reset(); }

void NoteInputFile(std::string_view dosPath) {
  ResolvedPath resolved = ResolveDosPath(dosPath);
  if (resolved.dosError != 0) return;
  struct stat st;
  if (stat(resolved.nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    NoteFileRead(st, dosPath, resolved.nativePath);
}

void ForgetFilesRead() { gFilesRead.clear(); }

}  // namespace platform
