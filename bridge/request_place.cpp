#include "bridge/request_place.h"

#include <cstdio>
#include <optional>

#include "common/configuration_directory.h"
#include "platform/console.h"
#include "platform/dos_path.h"

namespace bridge {

using platform::Printable;

std::string PlaceRefusalWords(const PlaceRefusal& refusal) {
  switch (refusal.problem) {
    case PlaceProblem::kCurrentDirectoryOffTheDrives:
      return "the current directory " + Printable(refusal.directory) +
             " is no directory of the drives in PETREL_DRIVES";
    case PlaceProblem::kConfigurationDirectoryElsewhere:
      return "the configuration directory " + Printable(refusal.directory) + " is not " +
             Printable(refusal.node) + ", where the request lies";
  }
  return {};
}

platform::Result<RequestPlace, PlaceRefusal> CheckRequestPlace(const Request& request,
                                                               const std::string& nodeDos,
                                                               const platform::FileIdentity& node) {
  // petrel's own current directory is where the host's current directory really is:
  // the request's directory with every link on the way followed.
  platform::Result<platform::ResolvedPath> cwd = platform::ResolveDosPath(request.currentDirectory);
  std::optional<platform::RealDirectory> real;
  if (cwd.ok()) real = platform::RealDirectoryOf(cwd.value().nativePath);
  if (!real || real->dosPath.empty())
    return PlaceRefusal{PlaceProblem::kCurrentDirectoryOffTheDrives, request.currentDirectory,
                        nodeDos};
  RequestPlace place;
  place.parameters = SplitTail(request.tail);
  // Parameter 8 as petrel takes it, resolved against that real directory (so a ".."
  // climbs from where petrel will be, not from the name the request gave).
  std::string configDir = common::ConfigurationDirectory(place.parameters);
  platform::Result<platform::ResolvedPath> config =
      platform::ResolveDosPath(configDir, real->dosPath);
  std::optional<platform::FileIdentity> configId;
  if (config.ok()) configId = platform::DirectoryIdentity(config.value().nativePath);
  if (!configId || !(*configId == node))
    return PlaceRefusal{PlaceProblem::kConfigurationDirectoryElsewhere,
                        platform::AbsoluteDosPath(configDir, real->dosPath), nodeDos};
  place.workingDirectory = real->nativePath;
  place.workingIdentity = real->identity;
  return place;
}

}  // namespace bridge
