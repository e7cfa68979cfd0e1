// Windows paths: "\" and "/" separate components, and "X:" begins a path on a drive.
#include "platform/native_path.h"

namespace platform {

std::string_view NativeFileName(std::string_view nativePath) {
  size_t separator = nativePath.find_last_of("/\\:");
  return separator == std::string_view::npos ? nativePath : nativePath.substr(separator + 1);
}

}  // namespace platform
