// The one NUL rule: DOS reads a text as ASCIIZ, so a DOS text ends at its first NUL.
// A text taken from a board file (a data directory in STATUS.DAT, the message base path
// in QUICKCFG.DAT) may hold one in its fixed-width field, padded after it or left over
// from what the field held before; what follows never becomes part of a name, so that
// a component such as ".." NUL "x" is never taken for a name while the system, which
// also stops at the NUL, reads "..".
#pragma once

#include <string_view>

namespace platform {

inline std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace platform
