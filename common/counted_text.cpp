#include "common/counted_text.h"

#include "platform/ascii_case.h"

namespace common {

std::string Cut255(std::string_view text) { return std::string(text.substr(0, kMaxText)); }

std::string UpCaseStr(std::string_view text) {
  std::string out = Cut255(text);
  for (char& c : out) c = platform::UpperAscii(c);
  return out;
}

std::string Squeeze(std::string_view text) {
  // Removing every blank and NUL leaves the same text as the repeated passes that
  // each delete the first blank and the first NUL still present.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\0') out.push_back(c);
  return out;
}

std::string LastChar(std::string_view text) {
  return text.empty() ? std::string(1, '\0') : std::string(1, text.back());
}

}  // namespace common
