// The connect speed from TAG's caller log, Callers.Log.
//
// The log is read line by line: a line ends at CR, a LF right after the CR belongs to
// the line end, a lone LF is an ordinary character; only the first 255 characters of a
// line are kept and the rest is skipped with the line end; a Ctrl-Z or the end of the
// file ends the log. From each line the TAG control sequences are removed; a line that
// holds the key ("#" + the user number text) sets the speed of every speed marker it
// holds, in table order, so the last line holding both the key and a marker decides.
// A key ending in a digit names one caller only: "#1" is not found in "#10".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "platform/dos_file.h"

namespace generator {

struct SpeedMarker {
  std::string_view text;
  int32_t speed;
};
extern const std::array<SpeedMarker, 14> SpeedMarkerTable;

// Removes TAG's control sequences: Ctrl-C and Ctrl-S take one more character, Ctrl-T
// two more, Ctrl-U two more before "Y" or "y" and one more otherwise (fewer when the
// line ends first).
std::string StripControlCodes(std::string_view line);

// speedParameter 0: the log is not read and the speed is 0. Otherwise the speed from
// the log, or speedParameter when no line holds both the key and a marker. A read
// failure is a fault with its DOS number.
common::ErrorOr<int32_t> FindConnectSpeed(int32_t speedParameter, std::string_view key,
                                          const platform::InputStream& log);

}  // namespace generator
