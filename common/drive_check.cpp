/*
 * Turns a refused drive table entry or an unusable current directory into a fault for the caller
 * to hand up.
 */
#include "common/drive_check.h"

#include <string>

#include "common/run_time_error.h"
#include "platform/console.h"
#include "platform/drive_table.h"

namespace common {

ErrorOr<void> RequireCurrentDrive(std::string_view programName) {
  bool refused = false;
  // The loop runs to its end even after a refusal, so one run names every bad entry; an entry that
  // is merely ignored gets its line and leaves `refused` alone.
  for (const platform::DriveEntryProblem& p : platform::DriveTableProblems()) {
    platform::WriteStderrLine(std::string(programName) + ": " + platform::DriveEntryProblemLine(p));
    refused = refused || p.refused;
  }
  // Each refused entry has its line: the stop adds none.
  if (refused) return RunTimeFault::Code(3, FaultAddress::kDriveTableRefused);
  // Only success counts here; the directory text itself is not used.
  platform::Result<std::string> current = platform::CurrentDosDirectory();
  if (current.ok()) return {};
  return RunTimeFault::Code(3, FaultAddress::kNoCurrentDrive,
                            std::string(programName) + ": " + current.failure().reason + "; run " +
                                std::string(programName) + " from the board's tree");
}

}  // namespace common
