// The two conversions the builders apply to TAG board fields: removing TAG colour
// codes from a text, and turning a board's level and one access letter into an
// QbbsAccess.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/byte_record.h"

namespace converter {

// Removes TAG colour codes: every code 3 together with the character after it (a
// code 3 in the last position alone).
std::string RemoveColourCodes(std::string_view text);

// The one-letter form of ConvertAccess: the access of a level and the set holding the
// one letter (a capital A..Z sets flag bit letter - 'A' + 1; any other character adds
// nothing).
void LetterAccess(records::QbbsAccess& access, uint8_t level, char letter);

}  // namespace converter
