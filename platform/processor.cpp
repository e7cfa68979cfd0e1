// The processor on Linux: its vector units (the kernel's hardware capabilities on
// 32-bit ARM, the processor's own answer on x86-64) and threads of POSIX.
#include "platform/processor.h"

#include <pthread.h>
#include <sched.h>
#if defined(__arm__) && !defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace platform {

VectorUnits ProcessorVectorUnits() {
  VectorUnits units;
#if defined(__x86_64__)
  units.avx2 = __builtin_cpu_supports("avx2");
  units.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#elif defined(__aarch64__)
  units.neon = true;
#elif defined(__arm__)
  units.neon = (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
  return units;
}

void RunTogether(void (*here)(void*), void (*beside)(void*), void* context) {
  cpu_set_t allowed;
  const bool one = sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1;
  struct Work {
    void (*run)(void*);
    void* context;
  } work{beside, context};
  auto start = [](void* w) -> void* {
    static_cast<Work*>(w)->run(static_cast<Work*>(w)->context);
    return nullptr;
  };
  pthread_t thread;
  const bool started = !one && pthread_create(&thread, nullptr, start, &work) == 0;
  here(context);
  if (started)
    pthread_join(thread, nullptr);
  else
    beside(context);
}

}  // namespace platform
