// What the input and output files share on every side (Linux, Windows): the failure
// answer, and the steps that each side takes with its own system calls, which
// dos_file_members.cpp puts together into record files and input streams. Used inside
// platform/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/dos_path.h"
#include "platform/file_descriptor.h"
#include "platform/result.h"

namespace platform {

IoResult Failure(int dosError, const char* operation, std::string_view dosPath,
                 const std::string& nativePath, std::string reason);
// Error 103 of an operation on a file that is not open.
IoResult NotOpen(const char* operation, const std::string& dosPath, const std::string& nativePath);

// ---- Each side's own ----------------------------------------------------------------

// The largest offset a file may be read at.
extern const uint64_t kMaxFileOffset;

// Opens the file a resolved DOS path leads to for reading, and notes it as read. A
// failure is reported as DOS reports it: a missing directory on the way is 3, a missing
// file 2, a directory or anything else but a regular file 5. (The resolution itself,
// and its error 3, is OpenForReading's, in dos_file_members.cpp.)
IoResult OpenResolvedForReading(FileDescriptor& fd, const ResolvedPath& resolved,
                                std::string_view dosPath);
// The size of an open file (0 for a negative size, which no regular file has).
IoResult SizeOf(const FileDescriptor& fd, const std::string& dosPath, const std::string& nativePath,
                uint64_t& size);
// Reads out.size() bytes at `offset`, or what there is up to the end; `got` is what was
// read. Fails only with the system's own failure.
IoResult ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath);
// Reads up to out.size() bytes at `offset` as the system gives them in one read; `got`
// is what was read.
IoResult ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath);

}  // namespace platform
