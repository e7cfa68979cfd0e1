// A node's requests as they come in: the request file seen at its name (in whatever
// case the host spells it), told from the one taken before, read, and judged by its
// age on the bridge's own clock before a call is made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/log_lines.h"
#include "bridge/protocol.h"
#include "bridge/served_node.h"
#include "platform/held_files.h"

namespace bridge {

// What tells one request file from another with the same name. The time its writer
// stamped is not enough: DOSBox-X stamps DOS's clock to 2 s, and a new file may get
// the inode of the one just removed; the host's own change time tells them apart.
struct FileKey {
  platform::FileIdentity identity;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  uint64_t size = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const platform::EntryFacts& f);

// A call's name in the log: "C:\QBBS\NODE1\ call 0123456789ABCDEF".
std::string CallName(const std::string& nodeDos, const std::string& identity);

struct RequestIntake {
  std::string name = kRequestName;    // the request's spelling in the directory
  std::optional<FileKey> taken;       // the request file last taken
  std::optional<FileKey> notRegular;  // the odd entry at the request's name last logged
  // The request file at the name, and when the bridge first saw it, by its own
  // clock: a file's time is the DOS clock's, which may be anything.
  std::optional<FileKey> seen;
  Clock::time_point seenAt;
  // A look for a request is due at once; when the next is due by the clock; when
  // the next look for the name in another case is due.
  bool lookNow = true;
  Clock::time_point nextLook, nextCaseBlindLook;
};

// A request taken to be answered: the file's key, its identity, the request as parsed
// (or what is wrong with it), the wait it is answered within and when the bridge first
// saw it.
struct TakenRequest {
  FileKey key;
  std::string identity;
  platform::Result<Request, RequestFault> parsed;
  int waitSeconds = 0;
  Clock::time_point seenAt;
};

// The rare look for the request spelt in another case (a full read of the directory),
// where no watch tells of its name; a look is then due. A directory that cannot be
// listed is said.
void LookIgnoringCase(RequestIntake& intake, const ServedNode& node, LineLimits& lines);

// The new files the node's watch told of: a look is then due, and the request's
// spelling is taken from them when the one known is gone. When the watch missed some,
// the node directory is looked up again at once.
void TakeNewFiles(RequestIntake& intake, ServedNode& node);

// Notes when the bridge first saw the request file that stands at the name now.
void NoteSeen(RequestIntake& intake, const platform::EntryFacts& facts);

// The request file at the name when it is one not taken yet; an odd entry there is
// said (once for each) and never opened.
std::optional<platform::EntryFacts> NewRequestFile(RequestIntake& intake, const ServedNode& node,
                                                   LineLimits& lines);

// Reads the new request file at the name (NewRequestFile) and takes it, its facts those
// of the file read; answers the request to be answered, or nothing where there is none
// (unreadable, no identity, answered already by an earlier run, a call long gone), each
// said in the log. Only for a node held.
std::optional<TakenRequest> ReadRequest(RequestIntake& intake, const ServedNode& node,
                                        LineLimits& lines);

}  // namespace bridge
