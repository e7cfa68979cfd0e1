// What the files of the input and output services give each other inside platform/:
// the failure answer, the words for what stands at a name (file_identity.h's kind) and
// is refused, the register of the files read, and each side's (Linux, Windows) own
// steps of opening, sizing and reading, which dos_file.cpp puts together into record
// files and input streams, and of looking at what stands at a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/result.h"

namespace platform {

// A failure of `operation` on the file named `dosPath`, which led to `nativePath`.
Failure Failed(int dosError, const char* operation, std::string_view dosPath,
               const std::string& nativePath, std::string reason);
// Error 103 of an operation on a file that is not open.
Failure NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath);

// Why an entry of this kind is neither read nor replaced (a regular file is both).
std::string NotRegularReason(EntryKind kind);

// A file this run has read, by what it is on the disk, so that no output ever replaces
// it, under whatever name or link it is reached.
struct FileRead {
  FileIdentity identity;
  std::string dosPath, nativePath;
};
void NoteFileRead(const FileIdentity& identity, std::string_view dosPath,
                  const std::string& nativePath);
// The file read that `identity` is, if any. One whose name no longer leads to it was
// removed since (its identity may be another file's now) and is no longer the run's.
const FileRead* FindFileRead(const FileIdentity& identity);

// ---- Each side's own ----------------------------------------------------------------

// The largest offset a file may be read at.
extern const uint64_t kMaxFileOffset;

// The identity of the regular file that `nativePath` leads to (every link followed);
// nothing when it leads to none.
std::optional<FileIdentity> RegularFileIdentity(const std::string& nativePath);

// An input opened for reading, never waited on, and what stands there.
struct OpenedEntry {
  FileDescriptor fd;
  EntryKind kind = EntryKind::kUnknown;
  FileIdentity identity;
};
// Opens the file a resolved DOS path leads to for reading. A failure is reported as DOS
// reports it: a missing directory on the way is 3, a missing file 2. (The resolution
// itself, and its error 3, and the refusal of what is not a regular file are
// dos_file.cpp's.)
Result<OpenedEntry> OpenForReading(const ResolvedPath& resolved, std::string_view dosPath);
// What stands at a name, looked at without following a link at the name itself (the
// directories on the way may be links).
struct StandingEntry {
  bool exists = false;
  std::string missingReason;  // when nothing stands there: the system's words for that
  EntryKind kind = EntryKind::kUnknown;
  std::optional<FileIdentity> identity;  // of a regular file, where the system tells it
  // What a replacement keeps of it: on Linux its permission bits, owner and group; on
  // Windows its hidden, system and archive marks (in `mode`).
  uint32_t mode = 0, owner = 0, group = 0;
};
// A failure of `operation` only when the system cannot tell what stands there (nothing
// there is an answer).
Result<StandingEntry> LookAtName(const std::string& nativePath, const char* operation,
                                 std::string_view dosPath);
// Empty, or when files are kept on the drives (KeepFilesOnDrives) and the open file
// lies on none, why it is refused: "it lies at /root/secret, on no drive of
// PETREL_DRIVES (C=/srv/bbs)...".
std::string OffTheDrives(const FileDescriptor& fd);
// The size of an open file (0 for a negative size, which no regular file has).
Result<uint64_t> SizeOf(const FileDescriptor& fd, const std::string& dosPath,
                        const std::string& nativePath);
// Reads out.size() bytes at `offset`, or what there is up to the end: the number of
// bytes read. Fails only with the system's own failure.
Result<size_t> ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath);
// Reads up to out.size() bytes at `offset` as the system gives them in one read: the
// number of bytes read.
Result<size_t> ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath);

}  // namespace platform
