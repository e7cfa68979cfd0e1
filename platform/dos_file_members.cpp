// What record files and input streams are and do the same on every side: the failure
// answer, the record's place and the checks of its range, put together from each
// side's opening, sizing and reading (dos_file_internal.h).
#include <algorithm>
#include <utility>

#include "platform/dos_file.h"
#include "platform/dos_file_internal.h"
#include "platform/pinned_directory_internal.h"

namespace platform {

IoResult Failure(int dosError, const char* operation, std::string_view dosPath,
                 const std::string& nativePath, std::string reason) {
  IoResult r;
  r.dosError = dosError;
  r.operation = operation;
  r.dosPath = std::string(dosPath);
  r.nativePath = ShownNativePath(nativePath);
  r.reason = std::move(reason);
  return r;
}

IoResult NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath) {
  return Failure(kFileNotOpen, operation, dosPath, nativePath, "file not open");
}

namespace {

// The DOS path resolved (an invalid drive, no current drive: 3), then opened by the
// side's own calls.
IoResult OpenForReading(FileDescriptor& fd, std::string& nativePath, std::string_view dosPath) {
  fd.reset();
  Result<ResolvedPath> resolved = ResolveDosPath(dosPath);
  if (!resolved.ok()) {
    const auto& why = resolved.failure();
    nativePath = why.nativePath;
    return Failure(why.dosError, "open", dosPath, nativePath, why.reason);
  }
  nativePath = resolved.value().nativePath;
  return OpenResolvedForReading(fd, resolved.value(), dosPath);
}

}  // namespace

// ---- Record files -----------------------------------------------------------------

IoResult OpenRecordFile(RecordFile& file, std::string_view dosPath, size_t recordSize) {
  CloseRecordFile(file);
  file.recordSize = recordSize;
  file.dosPath = std::string(dosPath);
  return OpenForReading(file.fd, file.nativePath, dosPath);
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
  if (file.recordSize > 0 && n > (kMaxFileOffset - file.recordSize) / file.recordSize) {
    return Failure(kReadPastEnd, "read", file.dosPath, file.nativePath,
                   "record " + std::to_string(n) + " lies beyond the end of the file");
  }
  size_t got = 0;
  IoResult result =
      ReadFullAt(file.fd, n * file.recordSize, out.first(want), got, file.dosPath, file.nativePath);
  if (!result.ok()) return result;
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
  return OpenForReading(stream.fd, stream.nativePath, dosPath);
}

IoResult StreamSize(InputStream& stream, uint64_t& size) {
  return SizeOf(stream.fd, stream.dosPath, stream.nativePath, size);
}

IoResult ReadBlockAt(InputStream& stream, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  if (!stream.fd.isOpen()) return NotOpen("read", stream.dosPath, stream.nativePath);
  if (offset > kMaxFileOffset) return IoResult{};  // beyond any end: nothing there
  return ReadSomeAt(stream.fd, offset, buffer, got, stream.dosPath, stream.nativePath);
}

void CloseInputStream(InputStream& stream) { stream.fd.reset(); }

}  // namespace platform
