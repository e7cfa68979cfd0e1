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
#include "platform/result.h"

namespace platform {

// "a FIFO", "a directory", ... for a log line.
const char* EntryKindName(EntryKind kind);

struct EntryFacts {
  EntryKind kind = EntryKind::kNone;
  FileIdentity identity;   // what it is on disk (FileIdentity's device and inode)
  int64_t modifiedNs = 0;  // last change of its content, as its writer stamped it
  uint64_t size = 0;
  // Last change of the entry itself (made, renamed into place, written), stamped by
  // the host's own clock, which no program sets: on Linux the inode's change time.
  int64_t changedNs = 0;
};

// What stands at `name` (not followed when it is a link); kind kNone when nothing
// can be looked at there.
EntryFacts LookAtEntry(const DirectoryHold& dir, const std::string& name);

// A regular file read, with the facts of the file read.
struct EntryContent {
  std::string content;
  EntryFacts facts;
};
// Why it could not be read: the facts of what stands at the name (those of the file
// opened, when it was), and the reason, naming it ("PETREL.REQ is a FIFO").
struct EntryReadFailure {
  EntryFacts facts;
  std::string reason;
};

// Reads the regular file at `name`, at most `limit` + 1 bytes (so that a longer one
// shows as longer); it is no regular file, a link, or cannot be read: a failure.
Result<EntryContent, EntryReadFailure> ReadRegularFile(const DirectoryHold& dir,
                                                       const std::string& name, size_t limit);

// Removes the entry at `name` (never a directory); the failure when nothing was removed
// (nothing there among them).
Result<void> RemoveEntry(const DirectoryHold& dir, const std::string& name);

// The spelling of an entry that matches `name` ignoring ASCII case (the exact name
// first, else the first in byte order); nothing when none does. A directory that cannot
// be listed is a failure ("list"), never "not there". Reads the whole directory: use it
// rarely.
Result<std::optional<std::string>> FindEntryIgnoringCase(const DirectoryHold& dir,
                                                         const std::string& name);

// Whether this process may create files in the directory; the failure says why not.
Result<void> CheckWritable(const DirectoryHold& dir);

// Who other than root may write a directory.
enum class OtherWriter {
  kOwnerUnknown,  // its owner cannot be told
  kOwner,         // it belongs to a user other than root
  kGroup,         // a group other than root's may write it
  kEveryUser,     // every user may write it
};
struct OtherWriters {
  OtherWriter who = OtherWriter::kOwnerUnknown;
  std::string name;   // the user or group, by name (or number)
  unsigned mode = 0;  // the directory's permissions
};
// In words: "it belongs to user bbs", "group bbs may write it (mode 0775)", ...
std::string OtherWritersWords(const OtherWriters& writers);

// Fails only when this process runs as root and a user other than root may write the
// directory (its owner, a group other than root's, every user), naming who may.
Result<void, OtherWriters> CheckNoOtherWriters(const DirectoryHold& dir);

}  // namespace platform
