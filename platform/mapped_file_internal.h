// What the shared part of the mapped files (mapped_file.cpp) asks of each side
// (linux/mapped_file_linux.cpp, windows/mapped_file_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_descriptor.h"

namespace platform::mapped_file_internal {

// The size of a page of a mapping.
size_t MappingPage();
// Maps the file's first `length` bytes (a multiple of the page) for reading, with
// zero pages after `size` in place of the file's pages wholly past it: the mapping,
// or nullptr with `error` set to the system's error number (0: this system maps no
// files).
void* MapPages(const FileDescriptor& fd, size_t length, uint64_t size, int& error);
// Lets the mapping's pages [from, to) go (offsets in the mapping, multiples of the page).
void ReleasePages(void* mapping, size_t from, size_t to);
void UnmapPages(void* mapping, size_t length);
// Whether the file was cut short under the mapping while it was read (see
// MappedFile::cut).
bool PagesCut(void* mapping);

}  // namespace platform::mapped_file_internal
