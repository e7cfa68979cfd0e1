// What the programs ask of the processor: its vector units, and a second thread for
// work that splits in two.
#pragma once

namespace platform {

// The vector units that both the processor and the operating system support.
struct VectorUnits {
  bool avx2 = false;      // x86-64
  bool avx512bw = false;  // x86-64: AVX-512 F and BW
  bool neon = false;      // ARM: every 64-bit processor, the 32-bit ones that have it
};
VectorUnits ProcessorVectorUnits();

// Runs here(context) on this thread and beside(context) on a second one at the same
// time, and returns when both have ended. Where the process may run on one processor
// only, or no thread can be started (a limit on the user's processes, say), both run
// here, one after the other: the work is the same, only slower.
void RunTogether(void (*here)(void*), void (*beside)(void*), void* context);

}  // namespace platform
