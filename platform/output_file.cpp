// What an output file is and does, the same on every side: an object that owns itself
// (moved, never copied, its new file abandoned when it goes without its close), the
// records and lines gathered for the write at its close, the refusals of its creation
// in their order, and the order of its steps from creation to close, each taken by the
// side's own system calls (output_file_internal.h).
#include "platform/output_file.h"

#include <algorithm>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/dos_text.h"
#include "platform/held_files_internal.h"
#include "platform/output_file_internal.h"

namespace platform {

namespace {

constexpr size_t kMaxDosPath = 255;

unsigned gTemporaryCounter = 0;

}  // namespace

std::string TemporaryName(std::string_view base, unsigned long processNumber) {
  return ".petrel-" + std::to_string(processNumber) + "-" + std::to_string(++gTemporaryCounter) +
         "-" + std::string(base);
}

// The new file of an output that will not be finished: closed and removed; the old
// file stays as it was. The table of outputs not yet closed lets go of its handle
// first, so that the clean-up never closes it a second time.
void AbandonTemporary::operator()(OutputTemporary* temporary) const noexcept {
  ForgetPendingHandle(temporary->pendingSlot);
  temporary->fd.reset();
  if (!temporary->path.empty()) {
    if (temporary->heldDirectory != nullptr)
      RemoveHeldTemporary(*temporary->heldDirectory, temporary->path);
    else
      RemoveTemporary(temporary->path);
  }
  ReleasePendingSlot(temporary->pendingSlot);
  delete temporary;
}

Failure WrittenShort(const std::string& dosPath, const std::string& nativePath, size_t done,
                     size_t size) {
  return Failed(
      kDiskFull, "write", dosPath, nativePath,
      "written short (" + std::to_string(done) + " of " + std::to_string(size) + " bytes)");
}

// The refusals in their order: the path's length, its resolution, what stands at the
// name (anything but a regular file), a file this run reads, and last whether this user
// may write it.
Result<OutputFile> CreateOutputFile(std::string_view dosPath, size_t recordSize) {
  OutputFile file;
  file.recordSize_ = recordSize;
  file.dosPath_ = std::string(dosPath);
  // DOS reads the path up to its first NUL; one longer than DOS takes is not found
  // (never cut into another name).
  std::string_view text = UpToNul(dosPath);
  if (text.size() > kMaxDosPath) {
    return Failed(kPathNotFound, "create", dosPath, "", "the path is longer than 255 characters");
  }
  Result<ResolvedPath> resolving = ResolveDosPath(dosPath);
  if (!resolving.ok()) {
    const Failure& why = resolving.failure();
    file.nativePath_ = why.nativePath;
    return Failed(why.dosError, "create", dosPath, why.nativePath, why.reason);
  }
  const ResolvedPath& resolved = resolving.value();
  const std::string& native = resolved.nativePath;
  file.nativePath_ = native;
  Result<StandingEntry> looked = LookAtName(native, "create", dosPath);
  if (!looked.ok()) return std::move(looked).TakeFailure();
  const StandingEntry& existing = looked.value();
  if (!existing.exists) {
    if (!resolved.parentExists) {
      return Failed(kPathNotFound, "create", dosPath, native, existing.missingReason);
    }
  } else {
    if (existing.kind != EntryKind::kRegular) {
      return Failed(kAccessDenied, "create", dosPath, native, NotRegularReason(existing.kind));
    }
    // An output never lands on a file the run reads (a directory text that leads to
    // it, a hard link, a directory reached by a link): the board's files stay as they are.
    if (existing.identity) {
      if (const FileRead* read = FindFileRead(*existing.identity)) {
        return Failed(kAccessDenied, "create", dosPath, native,
                      "it is the file " + read->dosPath + " (host path " + read->nativePath +
                          "), which this run reads; an output never replaces a file read");
      }
    }
    Result<void> writable = MayReplace(existing, dosPath, native);
    if (!writable.ok()) return std::move(writable).TakeFailure();
  }
  file.temporary_.reset(new OutputTemporary);
  Result<void> created = CreateTemporaryBeside(*file.temporary_, existing, dosPath, native);
  if (!created.ok()) return std::move(created).TakeFailure();
  return file;
}

Result<OutputFile> CreateOutputFileIn(const DirectoryHold& dir, std::string_view name,
                                      std::string_view tempName, size_t recordSize) {
  OutputFile file;
  file.recordSize_ = recordSize;
  file.dosPath_ = std::string(name);
  file.nativePath_ = std::string(tempName);
  if (!dir.held()) return Failed(kPathNotFound, "create", name, "", "the directory is not held");
  file.temporary_.reset(new OutputTemporary);
  Result<void> created =
      CreateHeldTemporary(dir, file.dosPath_, file.nativePath_, file.temporary_->fd);
  if (!created.ok()) return std::move(created).TakeFailure();
  file.temporary_->path = file.nativePath_;
  file.temporary_->heldDirectory = &dir;
  return file;
}

// On any failure the new file goes and the old one stays as it was.
Result<void> CloseOutputFile(OutputFile& file) {
  if (file.temporary_ == nullptr) return NotOpen("write", file.dosPath_, file.nativePath_);
  OutputTemporary& temporary = *file.temporary_;
  Result<void> result =
      WriteWholeAndClose(temporary, file.content_, file.dosPath_, file.nativePath_);
  if (result.ok()) {
    result = temporary.heldDirectory != nullptr
                 ? MoveHeldTemporary(*temporary.heldDirectory, file.dosPath_, temporary.path)
                 : MoveOverName(temporary, file.dosPath_, file.nativePath_);
  }
  if (result.ok()) {
    // In place: nothing is left to abandon.
    ReleasePendingSlot(temporary.pendingSlot);
    temporary.pendingSlot = -1;
    temporary.path.clear();
  }
  file.temporary_.reset();
  file.content_.clear();
  file.content_.shrink_to_fit();
  return result;
}

void WriteBytes(OutputFile& file, std::string_view bytes) {
  file.content_.insert(file.content_.end(), bytes.begin(), bytes.end());
  if (file.recordSize_ > 0) file.position_ = file.content_.size() / file.recordSize_;
}

// The record takes recordSize bytes at n * recordSize: a longer span is cut, a
// shorter one is filled up with zero bytes.
void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record) {
  size_t size = file.recordSize_;
  size_t start = static_cast<size_t>(n) * size;
  if (file.content_.size() < start + size) file.content_.resize(start + size, 0);
  size_t copy = std::min(record.size(), size);
  std::copy(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(copy),
            file.content_.begin() + static_cast<std::ptrdiff_t>(start));
  std::fill(file.content_.begin() + static_cast<std::ptrdiff_t>(start + copy),
            file.content_.begin() + static_cast<std::ptrdiff_t>(start + size), 0);
  file.position_ = n + 1;
}

void WriteNextRecord(OutputFile& file, std::span<const uint8_t> record) {
  WriteRecordAt(file, file.position(), record);
}

void WriteTextLine(OutputFile& file, std::string_view line) {
  file.content_.insert(file.content_.end(), line.begin(), line.end());
  file.content_.push_back('\r');
  file.content_.push_back('\n');
  if (file.recordSize_ > 0) file.position_ = file.content_.size() / file.recordSize_;
}

}  // namespace platform
