// An input stream (platform/dos_file.h) seen in place, through the system's mapping of
// the file into memory: the page cache's own pages, nothing copied. Mapped pages count
// in the process's resident memory for as long as they stay mapped in, so a long file
// read once from end to end (the caller log) lets the pages of each part go once read:
// few of its pages are held at once, whatever its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/dos_file.h"
#include "platform/result.h"

namespace platform {

// A file mapped for reading, unmapped when the object goes.
class MappedFile {
 public:
  // The file's first `size` bytes as mapped (the size given to MapFile), followed by
  // at least kMappedPad readable bytes: the file's own, or zeros.
  std::span<const uint8_t> bytes() const { return bytes_; }
  // Lets the pages that hold bytes [offset, offset + n) go from the process's memory:
  // read again, they come back from the page cache.
  void Release(uint64_t offset, size_t n) const;
  // Whether the file was cut short under the mapping while it was read: its bytes from
  // the page of the cut on read as zeros from then on (never as a bus error), and are
  // to be read again by ReadBlockAt.
  bool cut() const;

 private:
  friend Result<MappedFile> MapFile(const InputStream& stream, uint64_t size);
  struct Unmap {
    size_t length = 0;
    void operator()(void* mapping) const;
  };
  MappedFile(void* mapping, size_t length, size_t size)
      : mapping_(mapping, Unmap{length}), bytes_(static_cast<const uint8_t*>(mapping), size) {}
  std::unique_ptr<void, Unmap> mapping_;
  std::span<const uint8_t> bytes_;
};
constexpr size_t kMappedPad = 4096;

// The stream's first `size` bytes (from 1 up, within the file) mapped. A failure where
// the system cannot map the stream (a file system that maps no files; Windows, where
// the stream is read instead) or has no room for the mapping: the caller reads the
// bytes with ReadBlockAt.
Result<MappedFile> MapFile(const InputStream& stream, uint64_t size);

}  // namespace platform
