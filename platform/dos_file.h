// Input files named by DOS paths: typed record files and an input byte stream, and
// the register of the files a run has read, which no output may replace. Every
// operation that can fail answers a Result; the caller decides what a failure means
// (the programs stop with the run-time error of the DOS number). Outputs are
// platform/output_file.h.
//
// Only regular files are opened: a FIFO, socket or device in place of an input is
// refused at once (error 5), never waited on. Files are opened for reading only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"
#include "platform/result.h"

namespace platform {

// A file of fixed-size records, numbered from 0, opened for reading only (by
// OpenRecordFile); closed when the object goes. One made empty is open nowhere: its
// count and its reads fail with 103.
class RecordFile {
 public:
  RecordFile() = default;

  bool isOpen() const { return fd_.isOpen(); }
  size_t recordSize() const { return recordSize_; }
  const std::string& dosPath() const { return dosPath_; }
  const std::string& nativePath() const { return nativePath_; }

 private:
  friend Result<RecordFile> OpenRecordFile(std::string_view dosPath, size_t recordSize);
  friend Result<uint64_t> RecordCount(const RecordFile& file);
  friend Result<void> ReadRecord(const RecordFile& file, uint64_t n, std::span<uint8_t> out);

  FileDescriptor fd_;
  size_t recordSize_ = 0;
  std::string dosPath_, nativePath_;
};

Result<RecordFile> OpenRecordFile(std::string_view dosPath, size_t recordSize);
// The number of whole records: file size div record size.
Result<uint64_t> RecordCount(const RecordFile& file);
// Reads record n into `out` (recordSize bytes); a record that is not there in full
// gives 100.
Result<void> ReadRecord(const RecordFile& file, uint64_t n, std::span<uint8_t> out);

// An input byte stream (the caller log), read at an offset (by OpenInputStream);
// closed when the object goes. One made empty is open nowhere (103).
class InputStream {
 public:
  InputStream() = default;

  bool isOpen() const { return fd_.isOpen(); }
  const std::string& dosPath() const { return dosPath_; }
  const std::string& nativePath() const { return nativePath_; }

 private:
  friend Result<InputStream> OpenInputStream(std::string_view dosPath);
  friend Result<uint64_t> StreamSize(const InputStream& stream);
  friend Result<size_t> ReadBlockAt(const InputStream& stream, uint64_t offset,
                                    std::span<uint8_t> buffer);

  FileDescriptor fd_;
  std::string dosPath_, nativePath_;
};

Result<InputStream> OpenInputStream(std::string_view dosPath);
Result<uint64_t> StreamSize(const InputStream& stream);
// Reads up to buffer.size() bytes at `offset` (there is no position to move): the
// number of bytes got, 0 at or beyond the end.
Result<size_t> ReadBlockAt(const InputStream& stream, uint64_t offset, std::span<uint8_t> buffer);

// A file the run relies on without opening it (the Hudson base's MSGINFO.BBS, only
// looked for): no output may replace it either. Nothing is noted when the path leads
// to no regular file.
void NoteInputFile(std::string_view dosPath);
// Forgets the files read so far: a new run in the same process (tests) starts afresh.
void ForgetFilesRead();

// From now on, a file that really lies (every link followed) on no drive of the table
// is neither read nor written: its open or creation fails with error 5 and a reason
// naming where it lies. For a run on behalf of others by a process of more rights
// (petrel run by a bridge that runs as root), which must not read or write for them
// what they could not reach themselves through a link off the board's drives. On
// Windows the call changes nothing (no bridge runs there for other users).
void KeepFilesOnDrives();
}  // namespace platform
