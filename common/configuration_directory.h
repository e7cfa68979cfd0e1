// petrel's parameter 8, the configuration directory, as petrel takes it from its
// command line: the one rule that petrel and petrel-bridge (which checks a request's
// parameter 8 before it runs petrel for it) both follow. And how the bridge tells the
// petrel it runs which directory that is on disk, so that nothing can lead petrel
// elsewhere between the bridge's check and petrel's files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error_or.h"
#include "platform/file_identity.h"

namespace common {

// The configuration directory of a command line (parameter 8, absent: empty):
// upper-cased, cut to 255 characters, with a trailing "\".
std::string ConfigurationDirectory(const std::vector<std::string>& params);

// The environment variable that names the directory the configuration directory was
// checked to be: its device and inode in decimal, "DEVICE:INODE" (on Windows its
// volume serial number and file index).
inline constexpr const char* kCheckedDirectoryVariable = "PETREL_CHECKED_DIRECTORY";
std::string CheckedDirectoryText(const platform::FileIdentity& identity);

// When kCheckedDirectoryVariable is set: the configuration directory `configDir` is
// pinned to the directory it names (platform/pinned_directory.h), so that every file
// of it petrel looks for, reads or writes lies in that very directory. A run-time
// fault when it leads to no directory (3), to another one (5), or the variable holds
// no identity (3); each with a line naming the directory and the reason.
ErrorOr<void> PinCheckedConfigurationDirectory(std::string_view configDir);

// The environment variable, set to 1 by a bridge that runs as root, that keeps
// petrel's files on the drives (platform::KeepFilesOnDrives): a link off them, which
// a user who may write the board's tree can make, never leads petrel to read or write
// for that user what only root may.
inline constexpr const char* kOnlyOnDrivesVariable = "PETREL_ONLY_ON_DRIVES";
// Keeps the files on the drives when the variable says so.
void KeepFilesOnDrivesWhenAsked();

}  // namespace common
