// The caller-log line rules, and the plain reading of a whole log by them.
#include <algorithm>
#include <string>

#include "generator/caller_log_internal.h"

namespace generator {

// clang-format off
const std::array<SpeedMarker, 14> SpeedMarkerTable = {{
    {" KB    -", 0},       {" 0    -", 0},       {" 300  -", 300},     {" 1200  -", 1200},
    {" 2400  -", 2400},   {" 4800  -", 4800},   {" 9600  -", 9600},   {" 12000 -", 12000},
    {" 14400 -", 14400},  {" 16800 -", 16800},  {" 19200 -", 19200},  {" 38400 -", 38400},
    {" 57600 -", 57600},  {" 115200 -", 115200},
}};
// clang-format on

namespace caller_log {

size_t SequenceAt(const uint8_t* text, size_t i, size_t n) {
  const uint8_t c = text[i];
  const bool y = i + 1 < n && (text[i + 1] == 'Y' || text[i + 1] == 'y');
  const size_t length = c == kCtrlC || c == kCtrlS ? 2
                        : c == kCtrlT              ? 3
                        : c == kCtrlU              ? (y ? 3 : 2)
                                                   : 0;
  return std::min(length, n - i);
}

bool KeyCanOccur(std::string_view key) {
  if (key.empty() || key.size() > kMaxLine) return false;
  for (char ch : key) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == kCR || c == kCtrlZ || SequenceAt(&c, 0, 1) != 0) return false;
  }
  return true;
}

// Whether the key occurs in the text. A key that ends in a digit counts only where no
// digit follows it: the key of caller 1 is not found in a line naming caller 10.
static bool HoldsKey(std::string_view text, std::string_view key) {
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    const size_t after = at + key.size();
    if (!IsDigit(key.back()) || after == text.size() || !IsDigit(text[after])) return true;
  }
  return false;
}

size_t StripText(const uint8_t* text, size_t n, char* out) {
  size_t length = 0;
  for (size_t i = 0; i < n;) {
    const size_t skip = SequenceAt(text, i, n);
    if (skip == 0) out[length++] = static_cast<char>(text[i]);
    i += skip == 0 ? 1 : skip;
  }
  return length;
}

bool LineSetsSpeed(std::string_view kept, std::string_view key, int32_t& speed) {
  if (key.empty()) return false;  // an empty text is found nowhere, as with Pos
  kept = kept.substr(0, kMaxLine);
  char stripped[kMaxLine];
  const std::string_view text(
      stripped, StripText(reinterpret_cast<const uint8_t*>(kept.data()), kept.size(), stripped));
  if (!HoldsKey(text, key)) return false;
  bool any = false;
  for (const SpeedMarker& marker : SpeedMarkerTable) {
    if (text.find(marker.text) != std::string_view::npos) {
      speed = marker.speed;
      any = true;
    }
  }
  return any;
}

// The log read as a line reader does: a line ends at CR, one LF right after the CR
// belongs to the line end, a line keeps its first 255 characters and skips the rest
// with its end; the end of the bytes or a Ctrl-Z ends the log.
int32_t FindConnectSpeedPlain(int32_t speedParameter, std::string_view key,
                              std::span<const uint8_t> log) {
  if (speedParameter == 0) return 0;
  int32_t speed = speedParameter;
  size_t i = 0;
  while (i < log.size() && log[i] != kCtrlZ) {
    std::string line;
    for (; i < log.size() && log[i] != kCR && log[i] != kCtrlZ; ++i)
      if (line.size() < kMaxLine) line.push_back(static_cast<char>(log[i]));
    if (i < log.size() && log[i] == kCR && ++i < log.size() && log[i] == kLF) ++i;
    LineSetsSpeed(line, key, speed);
  }
  return speed;
}

}  // namespace caller_log

std::string StripControlCodes(std::string_view line) {
  std::string out(line.size(), '\0');
  out.resize(caller_log::StripText(reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                                   out.data()));
  return out;
}

}  // namespace generator
