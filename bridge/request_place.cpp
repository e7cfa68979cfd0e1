#include "bridge/request_place.h"

#include <cstdio>
#include <optional>

#include "common/configuration_directory.h"
#include "platform/console.h"
#include "platform/dos_path.h"

namespace bridge {

using platform::Printable;

RequestPlace CheckRequestPlace(const Request& request, const std::string& nodeDos,
                               const platform::FileIdentity& node) {
  RequestPlace place;
  // petrel's own current directory is where the host's current directory really is:
  // the request's directory with every link on the way followed.
  platform::Result<platform::ResolvedPath> cwd = platform::ResolveDosPath(request.currentDirectory);
  std::optional<platform::RealDirectory> real;
  if (cwd.ok()) real = platform::RealDirectoryOf(cwd.value().nativePath);
  if (!real || real->dosPath.empty()) {
    place.refusal = "the current directory " + Printable(request.currentDirectory) +
                    " is no directory of the drives in PETREL_DRIVES";
    return place;
  }
  place.parameters = SplitTail(request.tail);
  // Parameter 8 as petrel takes it, resolved against that real directory (so a ".."
  // climbs from where petrel will be, not from the name the request gave).
  std::string configDir = common::ConfigurationDirectory(place.parameters);
  platform::Result<platform::ResolvedPath> config =
      platform::ResolveDosPath(configDir, real->dosPath);
  std::optional<platform::FileIdentity> configId;
  if (config.ok()) configId = platform::DirectoryIdentity(config.value().nativePath);
  if (!configId || !(*configId == node)) {
    place.refusal = "the configuration directory " +
                    Printable(platform::AbsoluteDosPath(configDir, real->dosPath)) + " is not " +
                    Printable(nodeDos) + ", where the request lies";
    return place;
  }
  place.allowed = true;
  place.workingDirectory = real->nativePath;
  place.workingIdentity = real->identity;
  return place;
}

}  // namespace bridge
