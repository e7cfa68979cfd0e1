// What an output file is and does in memory, the same on every side: an object that
// owns itself (moved, never copied, abandoned when it goes without its close), and the
// records and lines gathered for the write at its close.
#include <algorithm>
#include <utility>

#include "platform/output_file.h"
#include "platform/output_file_internal.h"

namespace platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(std::move(other.fd)),
      recordSize(other.recordSize),
      position(other.position),
      content(std::move(other.content)),
      dosPath(std::move(other.dosPath)),
      nativePath(std::move(other.nativePath)),
      tempPath(std::move(other.tempPath)),
      pendingSlot(other.pendingSlot) {
  other.tempPath.clear();
  other.pendingSlot = -1;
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
  other.tempPath.clear();
  other.pendingSlot = -1;
  return *this;
}

// An output dropped before its close (a failure on the way) is abandoned: its new
// file goes, the old one stays.
OutputFile::~OutputFile() { Abandon(*this); }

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
