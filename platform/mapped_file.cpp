// Mapped files on both sides: the length mapped, the pages a release takes, and the
// failure.
#include "platform/mapped_file.h"

#include <algorithm>

#include "platform/dos_errors.h"
#include "platform/mapped_file_internal.h"

namespace platform {

using namespace mapped_file_internal;

void MappedFile::Unmap::operator()(void* mapping) const { UnmapPages(mapping, length); }

void MappedFile::Release(uint64_t offset, size_t n) const {
  const size_t page = MappingPage();
  // Rounds outward to whole pages: with 4096-byte pages, offset 5000 and n 100 release [4096,
  // 8192). The end is capped at the mapped length, so a range past it releases nothing.
  const size_t from = static_cast<size_t>(offset / page * page);
  const size_t to = std::min<size_t>(static_cast<size_t>((offset + n + page - 1) / page * page),
                                     mapping_.get_deleter().length);
  if (from < to) ReleasePages(mapping_.get(), from, to);
}

bool MappedFile::cut() const { return PagesCut(mapping_.get()); }

Result<MappedFile> MapFile(const InputStream& stream, uint64_t size) {
  const uint64_t page = MappingPage();
  // With 4096-byte pages, size 5000 gives 12288: the pad is added before rounding up, so it is
  // there even when the size fills its last page.
  const uint64_t length = (size + kMappedPad + page - 1) / page * page;
  int error = 0;
  // A length beyond size_t is refused before the cast could cut it; error stays 0 then.
  void* const mapping = size == 0 || length > SIZE_MAX
                            ? nullptr
                            : MapPages(stream.fd_, static_cast<size_t>(length), size, error);
  if (mapping == nullptr) {
    return Failure{kReadFault, "map", stream.dosPath(), stream.nativePath(),
                   size == 0    ? "nothing to map"
                   : error != 0 ? NativeReason(error)
                                : "not mapped on this system"};
  }
  // The deleter keeps the rounded length for unmapping, while bytes() shows just size.
  return MappedFile(mapping, static_cast<size_t>(length), static_cast<size_t>(size));
}

}  // namespace platform
