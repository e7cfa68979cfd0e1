// Where a request may run: its current directory must lie on a drive of the table
// once every link is followed, and its configuration directory (petrel's parameter
// 8), resolved the way petrel resolves it from there, must be the very directory the
// request was found in, by what it is on disk.
#pragma once

#include <string>
#include <vector>

#include "bridge/protocol.h"
#include "platform/file_identity.h"
#include "platform/result.h"

namespace bridge {

// Where the request runs, once it may.
struct RequestPlace {
  std::string workingDirectory;            // the host directory petrel runs in, free of links
  platform::FileIdentity workingIdentity;  // what that directory is on disk
  std::vector<std::string> parameters;     // petrel's arguments
};

// Why a request may not run where it asks to; PlaceRefusalWords says it in plain
// (printable) words.
enum class PlaceProblem {
  kCurrentDirectoryOffTheDrives,     // `directory`: the current directory as given
  kConfigurationDirectoryElsewhere,  // `directory`: parameter 8 resolved, not `node`
};
struct PlaceRefusal {
  PlaceProblem problem;
  std::string directory;
  std::string node;  // the node directory as served
};
std::string PlaceRefusalWords(const PlaceRefusal& refusal);

// `nodeDos` is the node directory as served ("C:\QBBS\NODE1\"), `node` what it is.
platform::Result<RequestPlace, PlaceRefusal> CheckRequestPlace(const Request& request,
                                                               const std::string& nodeDos,
                                                               const platform::FileIdentity& node);

}  // namespace bridge
