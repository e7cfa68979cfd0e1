// What record files and input streams are and do the same on every side: the failure
// answer, the refusal of what is not a regular file, the register of the files read,
// the record's place and the checks of its range, put together from each side's
// opening, sizing and reading (dos_file_internal.h).
#include "platform/dos_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/pinned_directory_internal.h"

namespace platform {

Failure Failed(int dosError, const char* operation, std::string_view dosPath,
               const std::string& nativePath, std::string reason) {
  return Failure{dosError, operation, std::string(dosPath), ShownNativePath(nativePath),
                 std::move(reason)};
}

Failure NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath) {
  return Failed(kFileNotOpen, operation, dosPath, nativePath, "file not open");
}

std::string NotRegularReason(EntryKind kind) {
  switch (kind) {
    case EntryKind::kNone:
    case EntryKind::kRegular: return {};
    case EntryKind::kDirectory: return NativeReason(EISDIR);
    case EntryKind::kFifo: return "not a regular file (a FIFO)";
    case EntryKind::kSocket: return "not a regular file (a socket)";
    case EntryKind::kDevice: return "not a regular file (a device)";
    case EntryKind::kLink: return "a symbolic link, which is not written through";
    case EntryKind::kUnknown: break;
  }
  return "not a regular file";
}

// ---- The register of the files read -------------------------------------------------

namespace {

// The register of the files read.
std::vector<FileRead> gFilesRead;

}  // namespace

void NoteFileRead(const FileIdentity& identity, std::string_view dosPath,
                  const std::string& nativePath) {
  for (const FileRead& f : gFilesRead)
    if (f.identity == identity) return;
  gFilesRead.push_back({identity, std::string(dosPath), nativePath});
}

const FileRead* FindFileRead(const FileIdentity& identity) {
  for (const FileRead& f : gFilesRead) {
    if (!(f.identity == identity)) continue;
    if (RegularFileIdentity(f.nativePath) == identity) return &f;
  }
  return nullptr;
}

void NoteInputFile(std::string_view dosPath) {
  Result<ResolvedPath> resolved = ResolveDosPath(dosPath);
  if (!resolved.ok()) return;
  const std::string& nativePath = resolved.value().nativePath;
  if (std::optional<FileIdentity> identity = RegularFileIdentity(nativePath))
    NoteFileRead(*identity, dosPath, nativePath);
}

void ForgetFilesRead() { gFilesRead.clear(); }

namespace {

// The DOS path resolved (an invalid drive, no current drive: 3), opened by the side's
// own calls, and refused unless it is a regular file on the drives; then noted as read.
Result<FileDescriptor> OpenToRead(std::string_view dosPath, std::string& nativePath) {
  Result<ResolvedPath> resolved = ResolveDosPath(dosPath);
  if (!resolved.ok()) {
    const Failure& why = resolved.failure();
    nativePath = why.nativePath;
    return Failed(why.dosError, "open", dosPath, nativePath, why.reason);
  }
  nativePath = resolved.value().nativePath;
  Result<OpenedEntry> opened = OpenForReading(resolved.value(), dosPath);
  if (!opened.ok()) return std::move(opened).TakeFailure();
  OpenedEntry entry = std::move(opened).value();
  // Linux opens a directory for reading; DOS refuses it. Anything else that is not a
  // regular file is refused too.
  if (entry.kind != EntryKind::kRegular) {
    return Failed(kAccessDenied, "open", dosPath, nativePath, NotRegularReason(entry.kind));
  }
  if (std::string off = OffTheDrives(entry.fd); !off.empty()) {
    return Failed(kAccessDenied, "open", dosPath, nativePath, off);
  }
  NoteFileRead(entry.identity, dosPath, nativePath);
  return std::move(entry.fd);
}

}  // namespace

// ---- Record files -----------------------------------------------------------------

Result<RecordFile> OpenRecordFile(std::string_view dosPath, size_t recordSize) {
  RecordFile file;
  file.recordSize_ = recordSize;
  file.dosPath_ = std::string(dosPath);
  Result<FileDescriptor> fd = OpenToRead(dosPath, file.nativePath_);
  if (!fd.ok()) return std::move(fd).TakeFailure();
  file.fd_ = std::move(fd).value();
  return file;
}

// A record size of 0 has no whole records: the count is 0.
Result<uint64_t> RecordCount(const RecordFile& file) {
  if (!file.fd_.isOpen()) return NotOpen("size", file.dosPath_, file.nativePath_);
  Result<uint64_t> size = SizeOf(file.fd_, file.dosPath_, file.nativePath_);
  if (!size.ok()) return size;
  return file.recordSize_ > 0 ? size.value() / file.recordSize_ : 0;
}

// Reads recordSize bytes (no more than `out` holds) of record n.
Result<void> ReadRecord(const RecordFile& file, uint64_t n, std::span<uint8_t> out) {
  if (!file.fd_.isOpen()) return NotOpen("read", file.dosPath_, file.nativePath_);
  size_t want = std::min(out.size(), file.recordSize_);
  if (file.recordSize_ > 0 && n > (kMaxFileOffset - file.recordSize_) / file.recordSize_) {
    return Failed(kReadPastEnd, "read", file.dosPath_, file.nativePath_,
                  "record " + std::to_string(n) + " lies beyond the end of the file");
  }
  Result<size_t> got =
      ReadFullAt(file.fd_, n * file.recordSize_, out.first(want), file.dosPath_, file.nativePath_);
  if (!got.ok()) return std::move(got).TakeFailure();
  if (got.value() < want) {
    return Failed(kReadPastEnd, "read", file.dosPath_, file.nativePath_,
                  "record " + std::to_string(n) + " is not in the file in full (" +
                      std::to_string(got.value()) + " of " + std::to_string(want) + " bytes)");
  }
  return {};
}

// ---- Input streams ----------------------------------------------------------------

Result<InputStream> OpenInputStream(std::string_view dosPath) {
  InputStream stream;
  stream.dosPath_ = std::string(dosPath);
  Result<FileDescriptor> fd = OpenToRead(dosPath, stream.nativePath_);
  if (!fd.ok()) return std::move(fd).TakeFailure();
  stream.fd_ = std::move(fd).value();
  return stream;
}

Result<uint64_t> StreamSize(const InputStream& stream) {
  if (!stream.fd_.isOpen()) return NotOpen("size", stream.dosPath_, stream.nativePath_);
  return SizeOf(stream.fd_, stream.dosPath_, stream.nativePath_);
}

Result<size_t> ReadBlockAt(const InputStream& stream, uint64_t offset, std::span<uint8_t> buffer) {
  if (!stream.fd_.isOpen()) return NotOpen("read", stream.dosPath_, stream.nativePath_);
  if (offset > kMaxFileOffset) return size_t{0};  // beyond any end: nothing there
  return ReadSomeAt(stream.fd_, offset, buffer, stream.dosPath_, stream.nativePath_);
}

}  // namespace platform
