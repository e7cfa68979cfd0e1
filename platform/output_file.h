// Output files named by DOS paths, replaced whole: the content is gathered in memory,
// written to a new file in the same directory and renamed over the name when the
// file is closed. Whatever happens before (a failure, a signal, the exit), the old
// file (or no file) stays as it was, and a reader sees the old or the new file, never
// a part. Every operation that can fail answers a Result.
//
// Only a regular file is replaced: a FIFO, socket or device at the output's name is
// refused at once (error 5), never waited on.
//
// An output may also be made inside a held directory (directory_hold), by its name
// there, for a service that shares the directory with programs it does not trust: see
// CreateOutputFileIn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/result.h"

namespace platform {

// The new file an output is written to until it replaces the output's name: owned by
// the output alone (output_file_internal.h), and abandoned (closed and removed, the old
// file left as it was) by this deleter when the output goes without its close.
struct OutputTemporary;
struct AbandonTemporary {
  void operator()(OutputTemporary* temporary) const noexcept;
};

// An output file (made by CreateOutputFile or CreateOutputFileIn): record or text
// content gathered in memory, written whole at its close. One that goes without
// CloseOutputFile (a failure on the way) removes its new file and leaves the old one
// as it was. One made empty, moved from or closed is open nowhere: its close fails
// with 103.
class OutputFile {
 public:
  OutputFile() = default;

  bool isOpen() const { return temporary_ != nullptr; }
  size_t recordSize() const { return recordSize_; }
  // The next record: after the last one written.
  uint64_t position() const { return position_; }
  // For an output made in a held directory, its name there; the temporary's name is
  // then its nativePath.
  const std::string& dosPath() const { return dosPath_; }
  const std::string& nativePath() const { return nativePath_; }

 private:
  friend Result<OutputFile> CreateOutputFile(std::string_view dosPath, size_t recordSize);
  friend Result<OutputFile> CreateOutputFileIn(const DirectoryHold& dir, std::string_view name,
                                               std::string_view tempName, size_t recordSize);
  friend void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record);
  friend void WriteTextLine(OutputFile& file, std::string_view line);
  friend void WriteBytes(OutputFile& file, std::string_view bytes);
  friend Result<void> CloseOutputFile(OutputFile& file);

  std::unique_ptr<OutputTemporary, AbandonTemporary> temporary_;
  size_t recordSize_ = 1;
  uint64_t position_ = 0;
  std::vector<uint8_t> content_;
  std::string dosPath_, nativePath_;
};

// Prepares the replacement of the file: an existing entry keeps its spelling and its
// permission bits, a new one gets the spelling given. Refused, and left as it is: a
// directory, a symbolic link (at the output's own name; directories on the way may be
// links) or anything else but a regular file (5); a file that this run has read (the
// same file on the disk as one opened here for reading, or noted by NoteInputFile),
// whatever name or link leads to it (5, the diagnostic naming both files); an existing
// output that this user may not write (5, or the system's number); a DOS path longer
// than 255 characters (3, never cut).
Result<OutputFile> CreateOutputFile(std::string_view dosPath, size_t recordSize = 1);
// Prepares an output named `name` in the held directory `dir`, written through the
// temporary `tempName` there: whatever stands at `tempName` (a left-over, a link, a
// hard link to another file, a FIFO) is removed, never opened, and the temporary is
// created anew, exclusively and without following a link; CloseOutputFile moves it
// onto `name` inside the directory held, so that nothing in it can lead the write
// elsewhere. The directory must be held as long as the output lives. A failure names
// the entry it met (`tempName`, or `name` for the move) as its nativePath, with the
// system's reason; nothing is left at `tempName` then.
Result<OutputFile> CreateOutputFileIn(const DirectoryHold& dir, std::string_view name,
                                      std::string_view tempName, size_t recordSize = 1);
// Writes record n (recordSize bytes); a gap before it is filled with zero bytes.
void WriteRecordAt(OutputFile& file, uint64_t n, std::span<const uint8_t> record);
// Writes the next record (after the last one written or sought).
void WriteNextRecord(OutputFile& file, std::span<const uint8_t> record);
// Appends text and CR LF.
void WriteTextLine(OutputFile& file, std::string_view line);
// Appends bytes as they are.
void WriteBytes(OutputFile& file, std::string_view bytes);
// Writes the whole content to the new file, flushes it to the disk and renames it over
// the name (inside its directory, for one made in a held directory). A short write,
// ENOSPC or a file-size limit gives 101; on any failure the new file is removed and the
// old one stays as it was. The output is closed either way.
Result<void> CloseOutputFile(OutputFile& file);
// Removes the new files of outputs not yet closed. Safe in a signal handler; the exit
// calls it.
void RemoveUnfinishedOutputs();
// Puts on the disk the renames of the outputs closed last (CloseOutputFile syncs a
// directory once after its renames, when an output closes in another directory or
// this is called). Safe in a signal handler; the exit and the handlers of
// InstallSignalHandlers call it.
void SyncOutputDirectory();

}  // namespace platform
