#include "converter/limits_file.h"

#include "common/common_routines.h"
#include "common/screen.h"

std::string LimitsLine(const HostStatusRecord& status, unsigned level) {
  return IntText(level) + " " + IntText(Get(status, HostStatus::LevelLimits.At(level))) + " 300";
}

void BuildLimitsFile(const ConverterRun& run) {
  platform::OutputFile file;
  CheckIo(platform::CreateOutputFile(file, run.StartDir + "LIMITS.CTL"));
  ScreenWriteLine();
  ScreenWriteLine("Building LIMITS.CTL.......");
  for (unsigned k = 0; k < HostStatus::LevelLimits.count; ++k) {
    platform::WriteTextLine(file, LimitsLine(run.Status, k));
  }
  CheckIo(platform::CloseOutputFile(file));
}
