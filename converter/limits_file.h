// The last builder: LIMITS.CTL, one text line per security level 0..255:
// the level, its LevelLimits entry from the status record, and 300.
#pragma once

#include <string>

#include "common/error_or.h"
#include "converter/converter_run.h"
#include "records/status_dat.h"

namespace converter {

// Line k of LIMITS.CTL, without its line end.
common::ErrorOr<std::string> LimitsLine(const records::TagStatusRecord& status, unsigned level);
// Creates LIMITS.CTL in the start directory, writes the progress line and the 256 lines,
// closes it.
common::ErrorOr<void> BuildLimitsFile(const ConverterRun& run);

}  // namespace converter
