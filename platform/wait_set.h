// Waiting, idle, until one of several handles (a child's output, a directory watch)
// has something to read, a stop is asked for, or a time has passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class WaitSet {
 public:
  // Adds a handle (nativeHandle / outputHandle of the pieces that have one); -1 is
  // skipped. Answers its index for Ready.
  size_t Add(intptr_t handle);
  // Waits at most `timeoutMs` (0: just looks). A signal ends the wait early.
  void Wait(int timeoutMs);
  bool Ready(size_t index) const { return index < ready_.size() && ready_[index]; }

 private:
  std::vector<intptr_t> handles_;
  std::vector<bool> ready_;
};

}  // namespace platform
