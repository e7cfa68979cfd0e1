// What the console's files share: whether the fuzzing build's mode is on (fuzz_hooks.h),
// for the pieces of the console that it changes. Used inside platform/ only.
#pragma once

namespace platform {

// True only in the fuzzing build (configured with PETREL_FUZZ) with its mode on, where
// the console neither sleeps nor installs its own signal handlers; false in every
// other build.
bool FuzzingModeOn();

}  // namespace platform
