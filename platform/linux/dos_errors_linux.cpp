// The Linux system's words for an errno value (the DOS numbers themselves are
// dos_error_numbers.cpp, the same on every side).
#include "platform/dos_errors.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace platform {

std::string NativeReason(int err) {
  char buffer[256];
  buffer[0] = '\0';
  // The GNU strerror_r answers a pointer, the XSI one an int; both are handled.
  auto answer = strerror_r(err, buffer, sizeof buffer);
  if constexpr (std::is_same_v<decltype(answer), char*>) {
    return answer != nullptr ? std::string(answer) : std::string("error ") + std::to_string(err);
  } else {
    if (answer != 0 || buffer[0] == '\0') return std::string("error ") + std::to_string(err);
    return std::string(buffer);
  }
}

}  // namespace platform
