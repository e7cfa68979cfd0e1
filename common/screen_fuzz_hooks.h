// What the fuzzing build (configured with PETREL_FUZZ) adds to the screen, for the
// in-process harness of tests/fuzz only; the programs never include this header, and
// only that build defines it.
#pragma once

namespace common {

// Puts every piece of screen and keyboard state back as it is before start-up, so
// that the harness can run a program again.
void ResetScreenForFuzzing();

}  // namespace common
