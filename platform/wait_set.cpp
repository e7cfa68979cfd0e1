// What a wait set does the same on every side: the handles it waits on, in the order
// added. The waiting is each side's own (linux/wait_set_linux.cpp,
// windows/wait_set_windows.cpp).
#include "platform/wait_set.h"

namespace platform {

size_t WaitSet::Add(intptr_t handle) {
  handles_.push_back(handle);
  return handles_.size() - 1;
}

}  // namespace platform
