// Output files named by DOS paths, replaced whole: the content is gathered in memory,
// written to a new file in the same directory and renamed over the name when the
// file is closed. Whatever happens before (a failure, a signal, the exit), the old
// file (or no file) stays as it was, and a reader sees the old or the new file, never
// a part. Every operation answers with an IoResult.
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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/dos_errors.h"
#include "platform/file_descriptor.h"

namespace platform {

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
  // For an output made in a held directory: that directory, which must be held as
  // long as the output lives. dosPath is then the output's name in it, nativePath and
  // tempPath the temporary's name.
  const DirectoryHold* heldDirectory = nullptr;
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
// Prepares an output named `name` in the held directory `dir`, written through the
// temporary `tempName` there: whatever stands at `tempName` (a left-over, a link, a
// hard link to another file, a FIFO) is removed, never opened, and the temporary is
// created anew, exclusively and without following a link; CloseOutputFile moves it
// onto `name` inside the directory held, so that nothing in it can lead the write
// elsewhere. A failure names the entry it met (`tempName`, or `name` for the move) as
// its nativePath, with the system's reason; nothing is left at `tempName` then.
IoResult CreateOutputFileIn(OutputFile& file, const DirectoryHold& dir, std::string_view name,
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
// the name (inside its directory, for one made in a held directory). A short write, ENOSPC or a
// file-size limit gives 101; on any failure the new file is removed and the old one stays as it
// was.
IoResult CloseOutputFile(OutputFile& file);
// Removes the new files of outputs not yet closed. Safe in a signal handler; the exit
// calls it.
void RemoveUnfinishedOutputs();
// Puts on the disk the renames of the outputs closed last (CloseOutputFile syncs a
// directory once after its renames, when an output closes in another directory or
// this is called). Safe in a signal handler; the exit and the handlers of
// InstallSignalHandlers call it.
void SyncOutputDirectory();

}  // namespace platform
