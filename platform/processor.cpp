// The processor on both sides: the work split in two, and where it runs when no second
// thread is to be had.
#include "platform/processor.h"

#include "platform/processor_internal.h"

namespace platform {

using namespace processor_internal;

void RunTogether(void (*here)(void*), void (*beside)(void*), void* context) {
  ThreadWork work{beside, context};
  ThreadHandle thread = 0;
  const bool started = !OneProcessorOnly() && StartThread(work, thread);
  here(context);
  if (started)
    JoinThread(thread);
  else
    beside(context);
}

}  // namespace platform
