// What the files of the output service give each other inside platform/: the new file
// an output owns, and the steps that each side (Linux, Windows) takes with its own
// system calls, which output_file.cpp puts together into CreateOutputFile,
// CreateOutputFileIn and CloseOutputFile (what such an output does in a held directory
// is held_files_internal.h; what stands at the output's name is dos_file_internal.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/directory_hold.h"
#include "platform/dos_file_internal.h"
#include "platform/file_descriptor.h"
#include "platform/result.h"

namespace platform {

// The new file of an output, from its creation until it replaces the output's name.
struct OutputTemporary {
  FileDescriptor fd;
  std::string path;      // where it is; for one in a held directory, its name there
  int pendingSlot = -1;  // its place in the side's table of outputs not yet closed
  const DirectoryHold* heldDirectory = nullptr;  // for one in a held directory
};

// The name of an output's next temporary beside `base` (".petrel-PID-N-BASE"), a
// number of its own for each.
std::string TemporaryName(std::string_view base, unsigned long processNumber);

// The failure of a write that wrote `done` of `size` bytes and then nothing more (101).
Failure WrittenShort(const std::string& dosPath, const std::string& nativePath, size_t done,
                     size_t size);

// ---- Each side's own ----------------------------------------------------------------

// Whether this user may write the existing regular file `nativePath` (as an open for
// writing would find: read-only, a read-only file system, a busy program file).
Result<void> MayReplace(const StandingEntry& existing, std::string_view dosPath,
                        const std::string& nativePath);
// Creates the new file beside `nativePath` (in the table of outputs not yet closed),
// keeping what `existing` (when it exists) hands on to its replacement.
Result<void> CreateTemporaryBeside(OutputTemporary& temporary, const StandingEntry& existing,
                                   std::string_view dosPath, const std::string& nativePath);
// Writes the whole content into the new file, flushes it to the disk and closes it. A
// short write, ENOSPC or a file-size limit gives 101; the new file is left for its
// abandonment.
Result<void> WriteWholeAndClose(OutputTemporary& temporary, std::span<const uint8_t> content,
                                const std::string& dosPath, const std::string& nativePath);
// Moves the closed new file over the output's name (an output named by a DOS path).
Result<void> MoveOverName(const OutputTemporary& temporary, const std::string& dosPath,
                          const std::string& nativePath);
// Removes a new file by its path.
void RemoveTemporary(const std::string& path);
// The table of outputs not yet closed: the new file is closed by its owner (the
// clean-up only removes it), or it is in place or gone (the slot is free again).
void ForgetPendingHandle(int slot);
void ReleasePendingSlot(int slot);

}  // namespace platform
