/*
 * Keeps the program's name for the whole run and turns a fault into a diagnostic on standard error
 * and a final line on standard output. SetProgramName has to run before a line is built for its
 * name to appear there.
 */
#include "common/run_time_error.h"

#include <string>

#include "common/screen_exit.h"
#include "platform/console.h"

namespace common {

namespace {

std::string gProgramName = "petrel";

std::string HexWord(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  // Fills from the right, lowest four bits first: 0x1A2 gives "01A2". Bits above the low 16 are
  // dropped.
  for (int i = 3; i >= 0; --i) {
    s[i] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return s;
}

}  // namespace

void SetProgramName(std::string_view name) { gProgramName = std::string(name); }

const std::string& ProgramName() { return gProgramName; }

std::string FileFailureLine(const platform::Failure& result) {
  std::string line = gProgramName + ": cannot " +
                     (result.operation.empty() ? std::string("access") : result.operation);
  if (!result.dosPath.empty()) line += " " + result.dosPath;
  if (!result.nativePath.empty()) line += " (host path " + result.nativePath + ")";
  line += ": " + (result.reason.empty() ? std::string("error ") + std::to_string(result.dosError)
                                        : result.reason);
  return line;
}

int RunTimeErrorStop(const RunTimeFault& fault) {
  // A file failure takes precedence over the note; a fault with neither writes no diagnostic.
  if (fault.io.has_value()) {
    platform::WriteStderrLine(FileFailureLine(*fault.io));
  } else if (!fault.note.empty()) {
    platform::WriteStderrLine(fault.note);
  }
  // Must precede the last line, which would otherwise land at the cursor inside the drawn screen,
  // or ahead of a carriage return the transcript still holds.
  ScreenExitCleanUp();
  std::string line = "Runtime error " + std::to_string(fault.code) +
                     " at 0000:" + HexWord(AddressValue(fault.address));
  line += StdoutTakesTranscriptLines() ? "\n" : "\r\n";
  platform::WriteStdout(line);
  return fault.code;
}

}  // namespace common
