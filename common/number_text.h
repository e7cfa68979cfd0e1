// The number, date and time texts: a rounded number in decimal, and the packed date
// and time words of TAG's records as the drop files and the screen show them.
#pragma once

#include <cstdint>
#include <string>

#include "common/error_or.h"

namespace common {

// Rounded to the nearest whole number (halves away from zero), in decimal.
// A value outside the 32-bit signed range fails with run-time error 201.
ErrorOr<std::string> IntText(double value);
// The decimal text with a "0" in front of a one-character result ("07", "12", "100").
// Its callers give the fields of packed date and time words, far inside IntText's
// range.
std::string TwoDigitText(unsigned value);
// MM/DD/YYYY from a packed date word (year 1900 + field, not padded).
std::string DateText(uint16_t date);
// HH:MM:SS from a packed time word.
std::string TimeText(uint16_t time);

}  // namespace common
