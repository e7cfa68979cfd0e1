// What the fuzzing build (configured with PETREL_FUZZ) adds to the console, for the
// in-process harness of tests/fuzz only; the programs never include this header, and
// only that build defines these.
//
// The harness runs a whole program many times in one process. With fuzzing mode on,
// ExitProcess throws ProcessExitForFuzzing (the harness catches it and reads the exit
// code), SleepMilliseconds returns at once, so the programs' 2 s and 3 s pauses do not
// slow the fuzzer down, and the fuzzer's own signal handlers stay. Off by default, so
// the programs of that build behave as always.
#pragma once

namespace platform {

struct ProcessExitForFuzzing {
  int code;
};
void SetFuzzingMode(bool on);

}  // namespace platform
