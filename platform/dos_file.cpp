// Files named by DOS paths. The board's own files are only ever opened for reading;
// an output file is written whole to a new file beside it, which then replaces it.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/dos_path.h"

namespace platform {

namespace {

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

// Why an entry that is not a regular file is refused, in the host's words.
std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return NativeReason(EISDIR);
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISLNK(mode)) return "a symbolic link, which is not written through";
  return "not a regular file";
}

// The files this run has read, by what they are on the disk (device and inode), so
// that no output ever replaces one of them, under whatever name or link it is reached.
struct FileRead {
  dev_t device;
  ino_t inode;
  std::string dosPath, nativePath;
};
std::vector<FileRead> gFilesRead;

void NoteFileRead(const struct stat& st, std::string_view dosPath, const std::string& nativePath) {
  for (const FileRead& f : gFilesRead)
    if (f.device == st.st_dev && f.inode == st.st_ino) return;
  gFilesRead.push_back({st.st_dev, st.st_ino, std::string(dosPath), nativePath});
}

// The file read that `st` is, if any. One whose name no longer leads to it was
// removed since (its inode may be another file's now) and is no longer the run's.
const FileRead* FindFileRead(const struct stat& st) {
  for (const FileRead& f : gFilesRead) {
    if (f.device != st.st_dev || f.inode != st.st_ino) continue;
    struct stat now;
    if (stat(f.nativePath.c_str(), &now) == 0 && now.st_dev == f.device && now.st_ino == f.inode)
      return &f;
  }
  return nullptr;
}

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

IoResult NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath) {
  return Failure(kFileNotOpen, operation, dosPath, nativePath, "file not open");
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

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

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

// ---- Output files -----------------------------------------------------------------
//
// An output's new content goes to a temporary file beside it (same directory, so the
// rename stays on one file system), which is renamed over the name once it is whole.
// The temporary files of outputs not yet closed are kept in a fixed table that a
// signal handler or the exit can walk without allocating: they are removed however
// the run ends.

namespace {

constexpr size_t kMaxDosPath = 255;
constexpr int kPendingSlots = 8;
constexpr size_t kPendingPathSize = 4096;

struct PendingOutput {
  volatile sig_atomic_t used = 0;
  int fd = -1;
  char path[kPendingPathSize] = {};
};
PendingOutput gPending[kPendingSlots];
unsigned gTemporaryCounter = 0;

int ClaimPendingSlot(const std::string& tempPath) {
  if (tempPath.size() >= kPendingPathSize) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (gPending[i].used) continue;
    std::memcpy(gPending[i].path, tempPath.c_str(), tempPath.size() + 1);
    gPending[i].fd = -1;
    // A handler that sees the slot used sees its whole path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gPending[i].used = 1;
    return i;
  }
  return -1;
}

void ReleasePendingSlot(int slot) {
  if (slot < 0 || slot >= kPendingSlots) return;
  gPending[slot].used = 0;
  gPending[slot].fd = -1;
}

// The temporary file of an output that will not be finished: closed and removed.
void Abandon(OutputFile& file) {
  file.fd.reset();
  if (!file.tempPath.empty()) unlink(file.tempPath.c_str());
  file.tempPath.clear();
  ReleasePendingSlot(file.pendingSlot);
  file.pendingSlot = -1;
}

// Flushes a directory's entries to the disk (the rename just made); a failure is not
// the output's: its content is on the disk already.
void SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void RemoveUnfinishedOutputs() {
  for (PendingOutput& p : gPending) {
    if (!p.used) continue;
    if (p.fd >= 0) close(p.fd);
    unlink(p.path);
    p.fd = -1;
    p.used = 0;
  }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(std::move(other.fd)),
      recordSize(other.recordSize),
      position(other.position),
      content(std::move(other.content)),
      dosPath(std::move(other.dosPath)),
      nativePath(std::move(other.nativePath)),
      tempPath(std::move(other.tempPath)),
      pendingSlot(other.pendingSlot) {
  other.tempPath.clear();
  other.pendingSlot = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Abandon(*this);
  fd = std::move(other.fd);
  recordSize = other.recordSize;
  position = other.position;
  content = std::move(other.content);
  dosPath = std::move(other.dosPath);
  nativePath = std::move(other.nativePath);
  tempPath = std::move(other.tempPath);
  pendingSlot = other.pendingSlot;
  other.tempPath.clear();
  other.pendingSlot = -1;
  return *this;
}

// An output dropped before its close (a failure on the way) is abandoned: its new
// file goes, the old one stays.
OutputFile::~OutputFile() { Abandon(*this); }

IoResult CreateOutputFile(OutputFile& file, std::string_view dosPath, size_t recordSize) {
  Abandon(file);
  file.recordSize = recordSize;
  file.position = 0;
  file.content.clear();
  file.dosPath = std::string(dosPath);
  file.nativePath.clear();
  // DOS reads the path up to its first NUL; one longer than DOS takes is not found
  // (never cut into another name).
  std::string_view text = dosPath.substr(0, dosPath.find('\0'));
  if (text.size() > kMaxDosPath) {
    return Failure(kPathNotFound, "create", dosPath, "", "the path is longer than 255 characters");
  }
  ResolvedPath resolved = ResolveDosPath(dosPath);
  file.nativePath = resolved.nativePath;
  const std::string& host = resolved.nativePath;
  if (resolved.dosError != 0) {
    return Failure(resolved.dosError, "create", dosPath, host, resolved.reason);
  }

  // What stands at the name now decides whether it may be replaced.
  struct stat st;
  bool exists = lstat(host.c_str(), &st) == 0;
  if (!exists) {
    int err = errno;
    if (err != ENOENT) {
      return Failure(DosErrorFromOpenErrno(err), "create", dosPath, host, NativeReason(err));
    }
    if (!resolved.parentExists) {
      return Failure(kPathNotFound, "create", dosPath, host, NativeReason(ENOENT));
    }
  } else {
    if (!S_ISREG(st.st_mode)) {
      return Failure(kAccessDenied, "create", dosPath, host, NotRegularReason(st.st_mode));
    }
    // An output never lands on a file the run reads (a directory text that leads to
    // it, a hard link, a directory reached by a link): the board's files stay as they are.
    if (const FileRead* read = FindFileRead(st)) {
      return Failure(kAccessDenied, "create", dosPath, host,
                     "it is the file " + read->dosPath + " (host path " + read->nativePath +
                         "), which this run reads; an output never replaces a file read");
    }
    // The existing file must be one this user may write, as an open for writing
    // would find (read-only, a read-only file system, a busy program file).
    int probe = open(host.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
      int err = errno;
      int dos = err == ELOOP ? kAccessDenied : DosErrorFromOpenErrno(err);
      return Failure(dos, "create", dosPath, host, NativeReason(err));
    }
    close(probe);
  }

  size_t slash = host.rfind('/');
  std::string dir = slash == 0 ? std::string("/") : host.substr(0, slash);
  std::string base = host.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = (dir == "/" ? std::string() : dir) + "/.petrel-" + std::to_string(getpid()) +
                       "-" + std::to_string(++gTemporaryCounter) + "-" + base;
    // The slot is taken before the file exists, so that no moment leaves a file the
    // clean-up does not know of.
    int slot = ClaimPendingSlot(temp);
    if (slot < 0) {
      return Failure(kTooManyOpenFiles, "create", dosPath, host,
                     "too many output files open at once");
    }
    int fd;
    do {
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      int err = errno;
      ReleasePendingSlot(slot);
      if (err == EEXIST) continue;
      return Failure(DosErrorFromOpenErrno(err), "create", dosPath, host, NativeReason(err));
    }
    gPending[slot].fd = fd;
    if (exists) {
      // The replacement keeps the old file's permission bits (and, where this user may
      // give them, its owner and group).
      if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        [[maybe_unused]] int ignored = fchown(fd, st.st_uid, st.st_gid);
      }
      fchmod(fd, st.st_mode & 07777);
    }
    file.fd.reset(fd);
    file.tempPath = temp;
    file.pendingSlot = slot;
    return IoResult{};
  }
  return Failure(kAccessDenied, "create", dosPath, host, NativeReason(EEXIST));
}

// The record takes recordSize bytes at n * recordSize: a longer span is cut, a
// shorter one is filled up with zero bytes.
void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record) {
  size_t size = file.recordSize;
  size_t start = static_cast<size_t>(n) * size;
  if (file.content.size() < start + size) file.content.resize(start + size, 0);
  size_t copy = std::min(record.size(), size);
  std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(copy),
            file.content.begin() + static_cast<std::ptrdiff_t>(start));
  std::fill(file.content.begin() + static_cast<std::ptrdiff_t>(start + copy),
            file.content.begin() + static_cast<std::ptrdiff_t>(start + size), 0);
  file.position = n + 1;
}

void WriteNextRecord(OutputFile& file, std::span<const uint8_t> record) {
  WriteRecordAt(file, file.position, record);
}

void WriteTextLine(OutputFile& file, std::string_view line) {
  file.content.insert(file.content.end(), line.begin(), line.end());
  file.content.push_back('\r');
  file.content.push_back('\n');
  if (file.recordSize > 0) file.position = file.content.size() / file.recordSize;
}

void NoteInputFile(std::string_view dosPath) {
  ResolvedPath resolved = ResolveDosPath(dosPath);
  if (resolved.dosError != 0) return;
  struct stat st;
  if (stat(resolved.nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    NoteFileRead(st, dosPath, resolved.nativePath);
}

void ForgetFilesRead() { gFilesRead.clear(); }

IoResult CloseOutputFile(OutputFile& file) {
  if (!file.fd.isOpen()) return NotOpen("write", file.dosPath, file.nativePath);
  IoResult result;
  size_t done = 0;
  while (done < file.content.size()) {
    ssize_t n = write(file.fd.get(), file.content.data() + done, file.content.size() - done);
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      result = Failure(DosErrorFromErrno(err, true), "write", file.dosPath, file.nativePath,
                       NativeReason(err));
      break;
    }
    if (n == 0) {
      result = Failure(kDiskFull, "write", file.dosPath, file.nativePath,
                       "written short (" + std::to_string(done) + " of " +
                           std::to_string(file.content.size()) + " bytes)");
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The content is on the disk before the name shows it, so that even a crash of the
  // machine leaves the old file or the whole new one.
  if (result.ok() && fsync(file.fd.get()) != 0) {
    int err = errno;
    if (err != EINVAL && err != EROFS) {
      result = Failure(DosErrorFromErrno(err, true), "write", file.dosPath, file.nativePath,
                       NativeReason(err));
    }
  }
  // close() is not retried after EINTR: on Linux the descriptor is gone either way.
  int fd = file.fd.release();
  if (file.pendingSlot >= 0) gPending[file.pendingSlot].fd = -1;
  if (close(fd) != 0 && result.ok()) {
    int err = errno;
    if (err != EINTR) {
      result = Failure(DosErrorFromErrno(err, true), "close", file.dosPath, file.nativePath,
                       NativeReason(err));
    }
  }
  if (result.ok() && rename(file.tempPath.c_str(), file.nativePath.c_str()) != 0) {
    int err = errno;
    result = Failure(DosErrorFromOpenErrno(err), "replace", file.dosPath, file.nativePath,
                     NativeReason(err));
  }
  if (result.ok()) {
    ReleasePendingSlot(file.pendingSlot);
    file.pendingSlot = -1;
    size_t slash = file.nativePath.rfind('/');
    SyncDirectory(slash == 0 ? std::string("/") : file.nativePath.substr(0, slash));
    file.tempPath.clear();
  } else {
    Abandon(file);
  }
  file.content.clear();
  file.content.shrink_to_fit();
  return result;
}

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

}  // namespace platform
