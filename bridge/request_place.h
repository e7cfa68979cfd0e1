// Where a request may run: its current directory must lie on a drive of the table
// once every link is followed, and its configuration directory (petrel's parameter
// 8), resolved the way petrel resolves it from there, must be the very directory the
// request was found in, by what it is on disk.
#pragma once

#include <string>
#include <vector>

#include "bridge/protocol.h"
#include "platform/file_identity.h"

namespace bridge {

struct RequestPlace {
  bool allowed = false;
  std::string refusal;                     // why not, in plain words (printable)
  std::string workingDirectory;            // the host directory petrel runs in, free of links
  platform::FileIdentity workingIdentity;  // what that directory is on disk
  std::vector<std::string> parameters;     // petrel's arguments
};

// `nodeDos` is the node directory as served ("C:\QBBS\NODE1\"), `node` what it is.
RequestPlace CheckRequestPlace(const Request& request, const std::string& nodeDos,
                               const platform::FileIdentity& node);

}  // namespace bridge
