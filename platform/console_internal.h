// What the console's files share: whether the fuzzing build's mode is on (fuzz_hooks.h),
// for the pieces of the console that it changes. Used inside platform/ only.
#pragma once

namespace platform {

#ifdef PETREL_FUZZ
bool FuzzingModeOn();
#endif

}  // namespace platform
