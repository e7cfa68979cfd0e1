// The end of a run, the same on every side: the new files of unfinished outputs
// removed, the renames of the finished ones put on the disk, the console restored,
// everything flushed, the process ended with its code. And the fuzzing build's mode
// (fuzz_hooks.h), in which the end is thrown to the harness instead.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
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
