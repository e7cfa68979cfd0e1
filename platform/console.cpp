// The console, the same on every side: a text as a diagnostic shows it, and the end
// of a run (the new files of unfinished outputs removed, the renames of the finished
// ones put on the disk, the console restored, everything flushed, the process ended
// with its code). And the fuzzing build's mode (fuzz_hooks.h), in which the end is
// thrown to the harness instead. The system calls are each side's own
// (linux/console_linux.cpp, windows/console_windows.cpp).
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_internal.h"
#include "platform/fuzz_hooks.h"
#include "platform/output_file.h"

namespace platform {

namespace {
bool gFuzzingMode = false;  // set only by the fuzzing build's harness
}  // namespace

bool FuzzingModeOn() { return gFuzzingMode; }
#ifdef PETREL_FUZZ
void SetFuzzingMode(bool on) { gFuzzingMode = on; }
#endif

std::string Printable(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

void ExitProcess(int code) {
  RemoveUnfinishedOutputs();
  SyncOutputDirectory();
  RestoreConsole();
  std::fflush(nullptr);
#ifdef PETREL_FUZZ
  if (gFuzzingMode) throw ProcessExitForFuzzing{code};
#endif
  std::exit(code);
}

}  // namespace platform
