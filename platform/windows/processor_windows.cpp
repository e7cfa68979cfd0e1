// The processor on Windows (x86-64 only): its vector units, as the processor answers,
// its processors and threads of Windows.
#include <windows.h>

#include "platform/processor.h"
#include "platform/processor_internal.h"

namespace platform {

VectorUnits ProcessorVectorUnits() {
  VectorUnits units;
  units.avx2 = __builtin_cpu_supports("avx2");
  units.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return units;
}

namespace processor_internal {

bool OneProcessorOnly() {
  DWORD_PTR process = 0, system = 0;
  return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
         (process & (process - 1)) == 0;
}

bool StartThread(ThreadWork& work, ThreadHandle& thread) {
  auto start = [](void* w) -> DWORD {
    static_cast<ThreadWork*>(w)->run(static_cast<ThreadWork*>(w)->context);
    return 0;
  };
  const HANDLE started = CreateThread(nullptr, 0, start, &work, 0, nullptr);
  if (started == nullptr) return false;
  thread = reinterpret_cast<ThreadHandle>(started);
  return true;
}

void JoinThread(ThreadHandle thread) {
  const HANDLE started = reinterpret_cast<HANDLE>(thread);
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
}

}  // namespace processor_internal

}  // namespace platform
