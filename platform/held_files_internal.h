// The steps of the held files that each side (Linux, Windows) takes with its own
// system calls, which held_files.cpp and output_file.cpp put together. Used
// inside platform/ only.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_descriptor.h"
#include "platform/held_files.h"
#include "platform/result.h"

namespace platform {

// The words for a link and for a FIFO in a log line, as the system calls them.
extern const char* const kLinkKindName;
extern const char* const kFifoKindName;

// Opens the regular file at `name` for reading, never following a link at the name,
// waiting on a FIFO or taking a terminal; `facts` are those of the file opened (or of
// what stands there). The failure's reason names it.
Result<FileDescriptor> OpenRegularEntry(const DirectoryHold& dir, const std::string& name,
                                        EntryFacts& facts);
// One read of up to `size` bytes of the entry opened at `name`: how many, 0 at its end.
// The failure's reason names it.
Result<size_t> ReadEntrySome(const FileDescriptor& fd, const std::string& name, char* data,
                             size_t size);

// What an output made in a held directory (CreateOutputFileIn) does there. Each
// failure names the entry it met as its nativePath.
//
// Removes whatever stands at `tempName` (never opens it) and creates the file anew,
// exclusively and without following a link.
Result<void> CreateHeldTemporary(const DirectoryHold& dir, const std::string& name,
                                 const std::string& tempName, FileDescriptor& fd);
// Moves the closed temporary onto `name`, in one step, inside the directory.
Result<void> MoveHeldTemporary(const DirectoryHold& dir, const std::string& name,
                               const std::string& tempName);
// Removes the temporary (nothing when the directory is no longer held).
void RemoveHeldTemporary(const DirectoryHold& dir, const std::string& tempName);

}  // namespace platform
