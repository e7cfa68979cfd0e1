// The start-up check of both programs: the drive table's entries and the current
// directory on it.
#pragma once

#include <string_view>

#include "common/error_or.h"

namespace common {

// Each entry of PETREL_DRIVES that the table ignores or refuses is named on standard
// error, one line each; when one is refused, or when the host's current directory lies
// on no drive of PETREL_DRIVES or no longer exists (one line names the directory and
// the table: the fault carries it), the program stops with run-time error 3 before it
// reads or writes anything.
ErrorOr<void> RequireCurrentDrive(std::string_view programName);

}  // namespace common
