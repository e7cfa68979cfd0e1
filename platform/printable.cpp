// A text as a diagnostic shows it, the same on every host.
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

std::string Printable(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform
