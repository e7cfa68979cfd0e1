// What the processor's shared part (processor.cpp) asks of each side's threads
// (linux/processor_linux.cpp, windows/processor_windows.cpp).
#pragma once

#include <cstdint>

namespace platform::processor_internal {

// Work for a second thread: run(context).
struct ThreadWork {
  void (*run)(void*);
  void* context;
};
// A started thread, as the system names it.
using ThreadHandle = uintptr_t;

// Whether the process may run on one processor only.
bool OneProcessorOnly();
// Starts a thread doing `work` (which outlives it): false when none can be started.
bool StartThread(ThreadWork& work, ThreadHandle& thread);
// Waits for the thread to end and lets it go.
void JoinThread(ThreadHandle thread);

}  // namespace platform::processor_internal
