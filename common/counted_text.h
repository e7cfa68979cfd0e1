// The texts of both programs are counted strings of capacity 255, as the board's
// programs keep them: the cut to that capacity, upper-casing, and the small tidying
// rules the converter and the directory texts use. All are stateless; a longer result
// is cut to 255 characters where a rule says so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// Capacity of the texts' string arguments and results.
constexpr size_t kMaxText = 255;

// Cuts a text to its first 255 characters, as a string[255] assignment does.
std::string Cut255(std::string_view text);
// a..z become A..Z; every other code, those above 127 included, stays. The result is
// cut to 255 characters.
std::string UpCaseStr(std::string_view text);
// Removes every blank and every NUL.
std::string Squeeze(std::string_view text);
// The last character as a one-character string; NUL for an empty text.
std::string LastChar(std::string_view text);

}  // namespace common
