// The one ASCII case rule: DOS names ignore case in ASCII only, so a..z are A..Z and
// every other byte (code page 437's letters above 127 among them) is itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace platform
