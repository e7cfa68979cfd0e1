// The one step of an output file that each side (Linux, Windows) writes its own way
// and output_file_members.cpp relies on. Used inside platform/ only.
#pragma once

#include "platform/output_file.h"

namespace platform {

// The new file of an output that will not be finished: closed and removed; the old
// file stays as it was. Nothing happens to an output already closed or never created.
void Abandon(OutputFile& file);

}  // namespace platform
