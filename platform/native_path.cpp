// Linux paths: "/" is the one separator ("\" is a character of a name).
#include "platform/native_path.h"

namespace platform {

std::string_view NativeFileName(std::string_view nativePath) {
  size_t slash = nativePath.find_last_of('/');
  return slash == std::string_view::npos ? nativePath : nativePath.substr(slash + 1);
}

}  // namespace platform
