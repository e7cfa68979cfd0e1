// Files named by DOS paths: typed record files, output text files and an input byte
// stream. Every operation answers with an IoResult; the caller decides what a failure
// means (the programs stop with the run-time error of the DOS number).
//
// An output file is replaced whole: its content is gathered in memory, written to a
// new file in the same directory and renamed over the name when the file is closed.
// Whatever happens before (a failure, a signal, the exit), the old file (or no file)
// stays as it was, and a reader sees the old or the new file, never a part.
//
// Only regular files are opened: a FIFO, socket or device in place of an input or an
// output is refused at once (error 5), never waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace platform {

// An open descriptor that this object alone owns: moved, never copied, and closed
// when the object goes (or on reset), so that no path of a run leaves one open.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes the descriptor held (if any) and holds `fd` instead.
  void reset(int fd = -1);
  // Gives the descriptor up without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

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

// An output file: record or text content gathered in memory, written whole at close.
// One that goes without CloseOutputFile (a failure on the way) removes its new file
// and leaves the old one as it was.
struct OutputFile {
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  FileDescriptor fd;  // the new file beside the output
  size_t recordSize = 1;
  uint64_t position = 0;  // next record
  std::vector<uint8_t> content;
  std::string dosPath, nativePath;
  std::string tempPath;
  int pendingSlot = -1;
};

// Prepares the replacement of the file: an existing entry keeps its spelling and its
// permission bits, a new one gets the spelling given. Refused, and left as it is: an
// existing output that this user may not write, a directory, a symbolic link (at the
// output's own name; directories on the way may be links) or anything else but a
// regular file (5); a file that this run has read (the same device and inode as a file
// opened here for reading, or noted by NoteInputFile), whatever name or link leads to
// it (5, the diagnostic naming both files); a DOS path longer than 255 characters (3,
// never cut).
IoResult CreateOutputFile(OutputFile& file, std::string_view dosPath, size_t recordSize = 1);
// Writes record n (recordSize bytes); a gap before it is filled with zero bytes.
void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record);
// Writes the next record (after the last one written or sought).
void WriteNextRecord(OutputFile& file, std::span<const uint8_t> record);
// Appends text and CR LF.
void WriteTextLine(OutputFile& file, std::string_view line);
// Writes the whole content to the new file, flushes it to the disk and renames it over
// the name. A short write, ENOSPC or a file-size limit gives 101; on any failure the
// new file is removed and the old one stays as it was.
IoResult CloseOutputFile(OutputFile& file);
// A file the run relies on without opening it (the Hudson base's MSGINFO.BBS, only
// looked for): no output may replace it either. Nothing is noted when the path leads
// to no regular file.
void NoteInputFile(std::string_view dosPath);
// Forgets the files read so far: a new run in the same process (tests) starts afresh.
void ForgetFilesRead();
// Removes the new files of outputs not yet closed. Safe in a signal handler; the exit
// calls it.
void RemoveUnfinishedOutputs();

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

}  // namespace platform
