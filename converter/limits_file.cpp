/*
 * Writes one text line per security level, pairing the level with its limit from the status record
 * that OpenTagFiles loaded.
 */
#include "converter/limits_file.h"

#include "common/directory_text.h"
#include "common/number_text.h"
#include "common/screen.h"
#include "platform/output_file.h"

namespace converter {

using namespace records;
using namespace common;

// The level is both the printed number and the index into LevelLimits, so it must stay below that
// table's count. Level 10 with a limit of 60 gives "10 60 300".
ErrorOr<std::string> LimitsLine(const TagStatusRecord& status, unsigned level) {
  std::string levelText = PETREL_TRY(IntText(level));
  std::string limitText = PETREL_TRY(IntText(Get(status, TagStatus::LevelLimits.At(level))));
  return levelText + " " + limitText + " 300";
}

ErrorOr<void> BuildLimitsFile(const ConverterRun& run) {
  platform::OutputFile file =
      PETREL_TRY_AT(FaultAddress::kLimitsCreate,
                    platform::CreateOutputFile(JoinDirectory(run.startDir, "LIMITS.CTL")));
  ScreenWriteLine();
  ScreenWriteLine("Building LIMITS.CTL.......");
  for (unsigned k = 0; k < TagStatus::LevelLimits.count; ++k) {
    std::string line = PETREL_TRY(LimitsLine(run.status, k));
    platform::WriteTextLine(file, line);
  }
  PETREL_TRY_AT(FaultAddress::kLimitsClose, platform::CloseOutputFile(file));
  return {};
}

}  // namespace converter
