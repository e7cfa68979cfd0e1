// The steps of an output file that each side (Linux, Windows) takes with its own
// system calls, and that output_file_members.cpp puts together into CreateOutputFile,
// CreateOutputFileIn and CloseOutputFile (what such an output does in a held
// directory is held_files_internal.h). Used inside platform/ only.
#pragma once

#include <string>

#include "platform/dos_path.h"
#include "platform/output_file.h"

namespace platform {

// The new file of an output that will not be finished: closed and removed; the old
// file stays as it was. Nothing happens to an output already closed or never created.
void Abandon(OutputFile& file);
// What stands at the resolved name decides whether it may be replaced (the refusals
// of CreateOutputFile); when it may, the new file is created beside it, in the table
// of outputs not yet closed.
IoResult CreateFileBeside(OutputFile& file, const ResolvedPath& resolved);
// Writes the whole content into the new file, flushes it to the disk and closes it. A
// short write, ENOSPC or a file-size limit gives 101; the new file is left for Abandon.
IoResult WriteWholeAndClose(OutputFile& file);
// The failure of a write that wrote `done` bytes and then nothing more (101).
IoResult WrittenShort(const OutputFile& file, size_t done);
// Moves the closed new file over the output's name (an output named by a DOS path).
IoResult MoveOverName(OutputFile& file);
// The output's new file is in place: the table of outputs not yet closed forgets it.
void ReleasePendingSlot(int slot);

}  // namespace platform
