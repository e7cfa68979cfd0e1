// Files looked up by name in a held directory (directory_hold), for a service that
// shares the directory with programs it does not trust: nothing here follows a link
// at the name, waits on a FIFO or device, or writes into a file it did not just create
// itself (an output made in such a directory is CreateOutputFileIn, output_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/directory_hold.h"
#include "platform/file_identity.h"

namespace platform {

// "a FIFO", "a directory", ... for a log line.
const char* EntryKindName(EntryKind kind);

struct EntryFacts {
  EntryKind kind = EntryKind::kNone;
  uint64_t inode = 0;
  int64_t modifiedNs = 0;  // last change of its content, as its writer stamped it
  uint64_t size = 0;
  // Last change of the entry itself (made, renamed into place, written), stamped by
  // the host's own clock, which no program sets: on Linux the inode's change time.
  int64_t changedNs = 0;
};

// What stands at `name` (not followed when it is a link).
EntryFacts LookAtEntry(const DirectoryHold& dir, const std::string& name);

// Reads the regular file at `name`, at most `limit` + 1 bytes (so that a longer one
// shows as longer). False with `reason` when it is no regular file, a link, or cannot
// be read; `facts` are those of the file read.
bool ReadRegularFile(const DirectoryHold& dir, const std::string& name, size_t limit,
                     std::string& content, EntryFacts& facts, std::string& reason);

// Removes the entry at `name` (never a directory); false when nothing was removed.
bool RemoveEntry(const DirectoryHold& dir, const std::string& name);

// The spelling of an entry that matches `name` ignoring ASCII case (the exact name
// first, else the first in byte order). Reads the whole directory: use it rarely.
std::optional<std::string> FindEntryIgnoringCase(const DirectoryHold& dir, const std::string& name);

// Empty when this process may create files in the directory; else why not.
std::string WritableProblem(const DirectoryHold& dir);

// Empty unless this process runs as root and a user other than root may write the
// directory (its owner, a group other than root's, every user): then who may, in
// words ("it belongs to user bbs").
std::string OtherWritersProblem(const DirectoryHold& dir);

}  // namespace platform
