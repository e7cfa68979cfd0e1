// The C runtime's words on Windows for an errno value (the DOS numbers themselves are
// dos_error_numbers.cpp, the same on every side).
#include <cstring>
#include <string>

#include "platform/dos_errors.h"

namespace platform {

std::string NativeReason(int err) {
  char buffer[256];
  buffer[0] = '\0';
  if (strerror_s(buffer, sizeof buffer, err) != 0 || buffer[0] == '\0') {
    return std::string("error ") + std::to_string(err);
  }
  return std::string(buffer);
}

}  // namespace platform
