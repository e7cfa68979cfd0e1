// What the held files do the same on every side: the names of the kinds of entry in
// a log line, the words of who else may write a directory, and the reading of a
// regular file up to a limit, from each side's opening and reading
// (held_files_internal.h).
#include "platform/held_files.h"

#include <algorithm>
#include <cstdio>

#include "platform/held_files_internal.h"

namespace platform {

const char* EntryKindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kNone: return "nothing";
    case EntryKind::kRegular: return "a regular file";
    case EntryKind::kDirectory: return "a directory";
    case EntryKind::kLink: return kLinkKindName;
    case EntryKind::kFifo: return kFifoKindName;
    case EntryKind::kDevice: return "a device";
    case EntryKind::kSocket: return "a socket";
    case EntryKind::kUnknown: break;
  }
  return "no regular file";
}

std::string OtherWritersWords(const OtherWriters& writers) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", writers.mode & 07777);
  switch (writers.who) {
    case OtherWriter::kOwnerUnknown: break;
    case OtherWriter::kOwner: return "it belongs to user " + writers.name;
    case OtherWriter::kGroup: return "group " + writers.name + " may write it (mode " + mode + ")";
    case OtherWriter::kEveryUser: return std::string("every user may write it (mode ") + mode + ")";
  }
  return "its owner cannot be told";
}

Result<EntryContent, EntryReadFailure> ReadRegularFile(const DirectoryHold& dir,
                                                       const std::string& name, size_t limit) {
  EntryContent read;
  auto opened = OpenRegularEntry(dir, name, read.facts);
  if (!opened.ok()) return EntryReadFailure{read.facts, opened.failure().reason};
  char buf[1024];
  while (read.content.size() <= limit) {
    size_t want = std::min(sizeof buf, limit + 1 - read.content.size());
    Result<size_t> got = ReadEntrySome(opened.value(), name, buf, want);
    if (!got.ok()) return EntryReadFailure{read.facts, got.failure().reason};
    if (got.value() == 0) break;
    read.content.append(buf, got.value());
  }
  return read;
}

}  // namespace platform
