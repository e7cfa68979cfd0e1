// Files named by DOS paths. The board's own files are only ever opened for reading;
// output files are created (or emptied) at once and written whole when closed.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/dos_path.h"

namespace host {

namespace {

IoResult Failure(int dosError, const char* operation, std::string_view dosPath,
                 const std::string& hostPath, std::string reason) {
  IoResult r;
  r.dosError = dosError;
  r.operation = operation;
  r.dosPath = std::string(dosPath);
  r.hostPath = hostPath;
  r.reason = std::move(reason);
  return r;
}

// Opens the host file a DOS path leads to. A failure is reported as DOS reports it:
// an invalid drive or a missing directory on the way is 3, a missing file 2, and a
// directory where a file should be is 5.
IoResult OpenHost(int& fd, std::string& hostPath, std::string_view dosPath, int flags,
                  const char* operation) {
  fd = -1;
  ResolvedPath resolved = ResolveDosPath(dosPath);
  hostPath = resolved.hostPath;
  if (resolved.dosError != 0) {
    return Failure(resolved.dosError, operation, dosPath, hostPath, "invalid drive");
  }
  int opened;
  do {
    opened = open(resolved.hostPath.c_str(), flags | O_CLOEXEC, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    int err = errno;
    int dos = DosErrorFromOpenErrno(err);
    if (err == ENOENT && !resolved.parentExists) dos = kPathNotFound;
    return Failure(dos, operation, dosPath, hostPath, HostReason(err));
  }
  // Linux opens a directory for reading; DOS refuses it.
  struct stat st;
  if (fstat(opened, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(opened);
    return Failure(kAccessDenied, operation, dosPath, hostPath, HostReason(EISDIR));
  }
  fd = opened;
  return IoResult{};
}

IoResult NotOpen(const char* operation, const std::string& dosPath,
                 const std::string& hostPath) {
  return Failure(kFileNotOpen, operation, dosPath, hostPath, "file not open");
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
IoResult SizeOf(int fd, const std::string& dosPath, const std::string& hostPath,
                uint64_t& size) {
  size = 0;
  if (fd < 0) return NotOpen("size", dosPath, hostPath);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    return Failure(DosErrorFromErrno(err, false), "size", dosPath, hostPath, HostReason(err));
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
  return OpenHost(file.fd, file.hostPath, dosPath, O_RDONLY, "open");
}

// A record size of 0 has no whole records: the count is 0.
IoResult RecordCount(RecordFile& file, uint64_t& count) {
  count = 0;
  uint64_t size = 0;
  IoResult result = SizeOf(file.fd, file.dosPath, file.hostPath, size);
  if (result.ok() && file.recordSize > 0) count = size / file.recordSize;
  return result;
}

// Reads recordSize bytes (no more than `out` holds) of record n.
IoResult ReadRecord(RecordFile& file, uint64_t n, std::span<uint8_t> out) {
  if (file.fd < 0) return NotOpen("read", file.dosPath, file.hostPath);
  size_t want = std::min(out.size(), file.recordSize);
  if (file.recordSize > 0 && n > (kMaxOffset - file.recordSize) / file.recordSize) {
    return Failure(kReadPastEnd, "read", file.dosPath, file.hostPath,
                   "record " + std::to_string(n) + " lies beyond the end of the file");
  }
  size_t got = 0;
  int err = PreadFull(file.fd, n * file.recordSize, out.first(want), got);
  if (err != 0) {
    return Failure(DosErrorFromErrno(err, false), "read", file.dosPath, file.hostPath,
                   HostReason(err));
  }
  if (got < want) {
    return Failure(kReadPastEnd, "read", file.dosPath, file.hostPath,
                   "record " + std::to_string(n) + " is not in the file in full (" +
                       std::to_string(got) + " of " + std::to_string(want) + " bytes)");
  }
  return IoResult{};
}

void CloseRecordFile(RecordFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

// ---- Output files -----------------------------------------------------------------

IoResult CreateOutputFile(OutputFile& file, std::string_view dosPath, size_t recordSize) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  file.recordSize = recordSize;
  file.position = 0;
  file.content.clear();
  file.dosPath = std::string(dosPath);
  return OpenHost(file.fd, file.hostPath, dosPath, O_WRONLY | O_CREAT | O_TRUNC, "create");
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

IoResult CloseOutputFile(OutputFile& file) {
  if (file.fd < 0) return NotOpen("write", file.dosPath, file.hostPath);
  IoResult result;
  size_t done = 0;
  while (done < file.content.size()) {
    ssize_t n = write(file.fd, file.content.data() + done, file.content.size() - done);
    if (n < 0) {
      int err = errno;
      if (err == EINTR) continue;
      result = Failure(DosErrorFromErrno(err, true), "write", file.dosPath, file.hostPath,
                       HostReason(err));
      break;
    }
    if (n == 0) {
      result = Failure(kDiskFull, "write", file.dosPath, file.hostPath,
                       "written short (" + std::to_string(done) + " of " +
                           std::to_string(file.content.size()) + " bytes)");
      break;
    }
    done += static_cast<size_t>(n);
  }
  // close() is not retried after EINTR: on Linux the descriptor is gone either way.
  if (close(file.fd) != 0 && result.ok()) {
    int err = errno;
    if (err != EINTR) {
      result = Failure(DosErrorFromErrno(err, true), "close", file.dosPath, file.hostPath,
                       HostReason(err));
    }
  }
  file.fd = -1;
  file.content.clear();
  file.content.shrink_to_fit();
  return result;
}

// ---- Input streams ----------------------------------------------------------------

IoResult OpenInputStream(InputStream& stream, std::string_view dosPath) {
  CloseInputStream(stream);
  stream.dosPath = std::string(dosPath);
  return OpenHost(stream.fd, stream.hostPath, dosPath, O_RDONLY, "open");
}

IoResult StreamSize(InputStream& stream, uint64_t& size) {
  return SizeOf(stream.fd, stream.dosPath, stream.hostPath, size);
}

IoResult ReadBlock(InputStream& stream, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = read(stream.fd, buffer.data(), buffer.size());
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return IoResult{};
    }
    int err = errno;
    if (err == EINTR) continue;
    return Failure(DosErrorFromErrno(err, false), "read", stream.dosPath, stream.hostPath,
                   HostReason(err));
  }
}

IoResult ReadBlockAt(InputStream& stream, uint64_t offset, std::span<uint8_t> buffer,
                     size_t& got) {
  got = 0;
  if (stream.fd < 0) return NotOpen("read", stream.dosPath, stream.hostPath);
  if (offset > kMaxOffset) return IoResult{};  // beyond any end: nothing there
  for (;;) {
    ssize_t n = pread(stream.fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return IoResult{};
    }
    int err = errno;
    if (err == EINTR) continue;
    return Failure(DosErrorFromErrno(err, false), "read", stream.dosPath, stream.hostPath,
                   HostReason(err));
  }
}

void CloseInputStream(InputStream& stream) {
  if (stream.fd >= 0) close(stream.fd);
  stream.fd = -1;
}

}  // namespace host
