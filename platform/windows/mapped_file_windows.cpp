// Mapped files on Windows: none are made; an input stream is read there.
#include "platform/mapped_file_internal.h"

namespace platform::mapped_file_internal {

size_t MappingPage() { return 4096; }

void* MapPages(const FileDescriptor&, size_t, uint64_t, int& error) {
  error = 0;
  return nullptr;
}

void ReleasePages(void*, size_t, size_t) {}

void UnmapPages(void*, size_t) {}

bool PagesCut(void*) { return false; }

}  // namespace platform::mapped_file_internal
