// What an output file is and does, the same on every side: an object that owns itself
// (moved, never copied, abandoned when it goes without its close), the records and
// lines gathered for the write at its close, and the order of its steps from creation
// to close, each taken by the side's own system calls (output_file_internal.h).
#include <algorithm>
#include <utility>

#include "platform/dos_file_internal.h"
#include "platform/dos_text.h"
#include "platform/held_files_internal.h"
#include "platform/output_file.h"
#include "platform/output_file_internal.h"

namespace platform {

namespace {

constexpr size_t kMaxDosPath = 255;

// Forgets what the output held before (abandoning a new file not yet closed).
void StartAfresh(OutputFile& file, std::string_view dosPath, size_t recordSize) {
  Abandon(file);
  file.recordSize = recordSize;
  file.position = 0;
  file.content.clear();
  file.dosPath = std::string(dosPath);
  file.nativePath.clear();
  file.heldDirectory = nullptr;
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(std::move(other.fd)),
      recordSize(other.recordSize),
      position(other.position),
      content(std::move(other.content)),
      dosPath(std::move(other.dosPath)),
      nativePath(std::move(other.nativePath)),
      tempPath(std::move(other.tempPath)),
      pendingSlot(other.pendingSlot),
      heldDirectory(other.heldDirectory) {
  other.tempPath.clear();
  other.pendingSlot = -1;
  other.heldDirectory = nullptr;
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
  heldDirectory = other.heldDirectory;
  other.tempPath.clear();
  other.pendingSlot = -1;
  other.heldDirectory = nullptr;
  return *this;
}

// An output dropped before its close (a failure on the way) is abandoned: its new
// file goes, the old one stays.
OutputFile::~OutputFile() { Abandon(*this); }

IoResult CreateOutputFile(OutputFile& file, std::string_view dosPath, size_t recordSize) {
  StartAfresh(file, dosPath, recordSize);
  // DOS reads the path up to its first NUL; one longer than DOS takes is not found
  // (never cut into another name).
  std::string_view text = UpToNul(dosPath);
  if (text.size() > kMaxDosPath) {
    return Failure(kPathNotFound, "create", dosPath, "", "the path is longer than 255 characters");
  }
  ResolvedPath resolved = ResolveDosPath(dosPath);
  file.nativePath = resolved.nativePath;
  if (resolved.dosError != 0) {
    return Failure(resolved.dosError, "create", dosPath, resolved.nativePath, resolved.reason);
  }
  return CreateFileBeside(file, resolved);
}

IoResult CreateOutputFileIn(OutputFile& file, const DirectoryHold& dir, std::string_view name,
                            std::string_view tempName, size_t recordSize) {
  StartAfresh(file, name, recordSize);
  file.nativePath = std::string(tempName);
  if (!dir.held()) return Failure(kPathNotFound, "create", name, "", "the directory is not held");
  IoResult result = CreateHeldTemporary(dir, file.dosPath, file.nativePath, file.fd);
  if (!result.ok()) return result;
  file.tempPath = file.nativePath;
  file.heldDirectory = &dir;
  return result;
}

// On any failure the new file goes and the old one stays as it was.
IoResult CloseOutputFile(OutputFile& file) {
  if (!file.fd.isOpen()) return NotOpen("write", file.dosPath, file.nativePath);
  IoResult result = WriteWholeAndClose(file);
  if (result.ok()) {
    result = file.heldDirectory != nullptr
                 ? MoveHeldTemporary(*file.heldDirectory, file.dosPath, file.tempPath)
                 : MoveOverName(file);
  }
  if (result.ok()) {
    ReleasePendingSlot(file.pendingSlot);
    file.pendingSlot = -1;
    file.tempPath.clear();
    file.heldDirectory = nullptr;
  } else {
    Abandon(file);
  }
  file.content.clear();
  file.content.shrink_to_fit();
  return result;
}

void WriteBytes(OutputFile& file, std::string_view bytes) {
  file.content.insert(file.content.end(), bytes.begin(), bytes.end());
  if (file.recordSize > 0) file.position = file.content.size() / file.recordSize;
}

IoResult WrittenShort(const OutputFile& file, size_t done) {
  return Failure(kDiskFull, "write", file.dosPath, file.nativePath,
                 "written short (" + std::to_string(done) + " of " +
                     std::to_string(file.content.size()) + " bytes)");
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

}  // namespace platform
