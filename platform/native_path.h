// Paths of the host's own file system as the sysop types them (the inspector's
// parameters): what differs between hosts.
#pragma once

#include <string_view>

namespace platform {

// The last component of a host path: after the last "/" on Linux, after the last
// "/" or "\" (or the drive's ":") on Windows.
std::string_view NativeFileName(std::string_view nativePath);

}  // namespace platform
