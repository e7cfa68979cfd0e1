// The processor on Linux: its vector units (the kernel's hardware capabilities on
// 32-bit ARM, the processor's own answer on x86-64), its processors and POSIX threads.
#include <pthread.h>
#include <sched.h>

#include <cstring>

#include "platform/processor.h"
#include "platform/processor_internal.h"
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

namespace processor_internal {

static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle));

bool OneProcessorOnly() {
  cpu_set_t allowed;
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1;
}

bool StartThread(ThreadWork& work, ThreadHandle& thread) {
  auto start = [](void* w) -> void* {
    static_cast<ThreadWork*>(w)->run(static_cast<ThreadWork*>(w)->context);
    return nullptr;
  };
  pthread_t started;
  if (pthread_create(&started, nullptr, start, &work) != 0) return false;
  thread = 0;
  std::memcpy(&thread, &started, sizeof started);
  return true;
}

void JoinThread(ThreadHandle thread) {
  pthread_t started;
  std::memcpy(&started, &thread, sizeof started);
  pthread_join(started, nullptr);
}

}  // namespace processor_internal

}  // namespace platform
