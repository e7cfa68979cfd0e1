#include "common/cp437.h"

#include <algorithm>
#include <utility>

namespace common {

namespace {

// (code point, byte) for the bytes 128..255 and the glyphs of 0..31 and 127, sorted by
// code point. Entry 0's glyph is a blank and is left out: U+0020 is the space.
constexpr auto kReverse = [] {
  std::array<std::pair<uint16_t, uint8_t>, 256 - 95 - 1> r{};
  size_t n = 0;
  for (int b = 1; b < 256; ++b) {
    if (b >= 32 && b < 127) continue;
    r[n++] = {kCp437[b], static_cast<uint8_t>(b)};
  }
  std::sort(r.begin(), r.end());
  return r;
}();

}  // namespace

int UnicodeToCp437(uint32_t codePoint) {
  if (codePoint < 128) return static_cast<int>(codePoint);
  auto it = std::lower_bound(
      kReverse.begin(), kReverse.end(), codePoint,
      [](const std::pair<uint16_t, uint8_t>& e, uint32_t cp) { return e.first < cp; });
  if (it == kReverse.end() || it->first != codePoint) return -1;
  return it->second;
}

void AppendCp437Glyph(std::string& out, uint8_t byte) {
  uint16_t cp = kCp437[byte];
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace common
