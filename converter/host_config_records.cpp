/*
 * Strips colour codes from text and packs a level and one access letter into an AccessLevel.
 */
#include "converter/host_config_records.h"

std::string RemoveColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x03') {
      i += 2;  // the code and the character after it, whatever it is
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void LetterAccess(AccessLevel& access, uint8_t level, char letter) {
  access.Security = level;
  access.Flags = SecurityFlags{};
  access.Flags[0] = 0x01;
  if (letter >= 'A' && letter <= 'Z') {
    // 'G' gives bit 7, so byte 0 becomes 0x81; 'H' gives bit 8, the lowest bit of byte 1.
    unsigned bit = static_cast<unsigned>(letter - 'A' + 1);
    access.Flags[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}
