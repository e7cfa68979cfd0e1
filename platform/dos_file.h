// Input files named by DOS paths: typed record files and an input byte stream, and
// the register of the files a run has read, which no output may replace. Every
// operation answers with an IoResult; the caller decides what a failure means (the
// programs stop with the run-time error of the DOS number). Outputs are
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

#include "platform/dos_errors.h"
#include "platform/file_descriptor.h"

namespace platform {

// A file of fixed-size records, numbered from 0, opened for reading only; closed when
// the object goes.
struct RecordFile {
  FileDescriptor fd;
  size_t recordSize = 0;
  std::string dosPath, nativePath;
};

IoResult OpenRecordFile(RecordFile& file, std::string_view dosPath, size_t recordSize);
// The number of whole records: file size div record size.
IoResult RecordCount(RecordFile& file, uint64_t& count);
// Reads record n into `out` (recordSize bytes); a record that is not there in full
// gives 100.
IoResult ReadRecord(RecordFile& file, uint64_t n, std::span<uint8_t> out);
void CloseRecordFile(RecordFile& file);

// An input byte stream (the caller log), read at an offset; closed when the object
// goes.
struct InputStream {
  FileDescriptor fd;
  std::string dosPath, nativePath;
};
IoResult OpenInputStream(InputStream& stream, std::string_view dosPath);
IoResult StreamSize(InputStream& stream, uint64_t& size);
// Reads up to buffer.size() bytes at `offset` (does not move the position).
IoResult ReadBlockAt(InputStream& stream, uint64_t offset, std::span<uint8_t> buffer, size_t& got);
void CloseInputStream(InputStream& stream);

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
