// The processor on Windows (x86-64 only): its vector units, as the processor answers,
// and threads of Windows.
#include <windows.h>

#include "platform/processor.h"

namespace platform {

VectorUnits ProcessorVectorUnits() {
  VectorUnits units;
  units.avx2 = __builtin_cpu_supports("avx2");
  units.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return units;
}

void RunTogether(void (*here)(void*), void (*beside)(void*), void* context) {
  DWORD_PTR process = 0, system = 0;
  const bool one = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
                   (process & (process - 1)) == 0;
  struct Work {
    void (*run)(void*);
    void* context;
  } work{beside, context};
  auto start = [](void* w) -> DWORD {
    static_cast<Work*>(w)->run(static_cast<Work*>(w)->context);
    return 0;
  };
  const HANDLE thread = one ? nullptr : CreateThread(nullptr, 0, start, &work, 0, nullptr);
  here(context);
  if (thread != nullptr) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  } else {
    beside(context);
  }
}

}  // namespace platform
