// What the held files do the same on every side: the names of the kinds of entry in
// a log line, and the reading of a regular file up to a limit, from each side's
// opening and reading (held_files_internal.h).
#include <algorithm>

#include "platform/held_files.h"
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

bool ReadRegularFile(const DirectoryHold& dir, const std::string& name, size_t limit,
                     std::string& content, EntryFacts& facts, std::string& reason) {
  content.clear();
  FileDescriptor fd;
  if (!OpenRegularEntry(dir, name, fd, facts, reason)) return false;
  char buf[1024];
  while (content.size() <= limit) {
    size_t want = std::min(sizeof buf, limit + 1 - content.size());
    size_t got = 0;
    if (!ReadEntrySome(fd, name, buf, want, got, reason)) return false;
    if (got == 0) break;
    content.append(buf, got);
  }
  return true;
}

}  // namespace platform
