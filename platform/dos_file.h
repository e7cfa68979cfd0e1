// Files named by DOS paths: typed record files, output text files and an input byte
// stream. Every operation answers with an IoResult; the caller decides what a failure
// means (the programs stop with the run-time error of the DOS number).
//
// Output files are created, or emptied when they exist, at once; their content is
// gathered in memory and reaches the disk in one write when the file is closed, so a
// file that several nodes write at the same moment is always one whole version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_errors.h"

namespace host {

// A file of fixed-size records, numbered from 0, opened for reading only.
struct RecordFile {
  int fd = -1;
  size_t recordSize = 0;
  std::string dosPath, hostPath;
};

IoResult OpenRecordFile(RecordFile& file, std::string_view dosPath, size_t recordSize);
// The number of whole records: file size div record size.
IoResult RecordCount(RecordFile& file, uint64_t& count);
// Reads record n into `out` (recordSize bytes); a record that is not there in full
// gives 100.
IoResult ReadRecord(RecordFile& file, uint64_t n, std::span<uint8_t> out);
void CloseRecordFile(RecordFile& file);

// An output file: record or text content gathered in memory, written whole at close.
struct OutputFile {
  int fd = -1;
  size_t recordSize = 1;
  uint64_t position = 0;  // next record
  std::vector<uint8_t> content;
  std::string dosPath, hostPath;
};

// Creates the file, or empties it when it exists (O_TRUNC); an existing entry keeps
// its spelling, a new one gets the spelling given.
IoResult CreateOutputFile(OutputFile& file, std::string_view dosPath, size_t recordSize = 1);
// Writes record n (recordSize bytes); a gap before it is filled with zero bytes.
void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record);
// Writes the next record (after the last one written or sought).
void WriteNextRecord(OutputFile& file, std::span<const uint8_t> record);
// Appends text and CR LF.
void WriteTextLine(OutputFile& file, std::string_view line);
// Writes the whole content in one write and closes. A short write or ENOSPC gives 101.
IoResult CloseOutputFile(OutputFile& file);

// An input byte stream (the caller log): read in large blocks, or at an offset.
struct InputStream {
  int fd = -1;
  std::string dosPath, hostPath;
};
IoResult OpenInputStream(InputStream& stream, std::string_view dosPath);
IoResult StreamSize(InputStream& stream, uint64_t& size);
// Reads up to buffer.size() bytes from the current position; `got` 0 at the end.
IoResult ReadBlock(InputStream& stream, std::span<uint8_t> buffer, size_t& got);
// Reads up to buffer.size() bytes at `offset` (does not move the position).
IoResult ReadBlockAt(InputStream& stream, uint64_t offset, std::span<uint8_t> buffer,
                     size_t& got);
void CloseInputStream(InputStream& stream);

}  // namespace host
