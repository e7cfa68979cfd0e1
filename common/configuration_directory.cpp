/*
 * Finds the configuration directory among the program's parameters, and applies two limits on file
 * access that environment variables ask for. CheckedDirectoryText writes the DEVICE:INODE form
 * that PinCheckedConfigurationDirectory parses, so the two must change together.
 */
#include "common/configuration_directory.h"

#include <charconv>
#include <cstdlib>

#include "common/directory_text.h"
#include "common/fault_address.h"
#include "platform/dos_file.h"
#include "platform/pinned_directory.h"

namespace common {

std::string ConfigurationDirectory(const std::vector<std::string>& params) {
  // Index 7 is parameter 8; with fewer parameters the empty text becomes "\".
  return DirectoryText(params.size() >= 8 ? params[7] : std::string());
}

std::string CheckedDirectoryText(const platform::FileIdentity& identity) {
  return std::to_string(identity.device) + ":" + std::to_string(identity.inode);
}

namespace {

bool ParseNumber(std::string_view text, uint64_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character that is no digit, so the end is compared too:
  // "12x" is refused, as is a number too large for 64 bits.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

ErrorOr<void> PinCheckedConfigurationDirectory(std::string_view configDir) {
  const char* value = std::getenv(kCheckedDirectoryVariable);
  // Only an absent variable skips the check; an empty one has no colon and fails below.
  if (value == nullptr) return {};
  std::string_view text = value;
  size_t colon = text.find(':');
  platform::FileIdentity expected;
  // "2049:131" gives device 2049 and inode 131; "1:2:3" fails, as "2:3" is no number.
  if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), expected.device) ||
      !ParseNumber(text.substr(colon + 1), expected.inode)) {
    return RunTimeFault::Code(3, FaultAddress::kConfigDirectoryPin,
                              std::string(kCheckedDirectoryVariable) + " is " + std::string(text) +
                                  ", not DEVICE:INODE; nothing is read or written");
  }
  PETREL_TRY_AT(FaultAddress::kConfigDirectoryPin, platform::PinDirectory(configDir, expected));
  return {};
}

void KeepFilesOnDrivesWhenAsked() {
  const char* value = std::getenv(kOnlyOnDrivesVariable);
  // Any value other than exactly "1" leaves the limit off.
  if (value != nullptr && std::string_view(value) == "1") platform::KeepFilesOnDrives();
}

}  // namespace common
