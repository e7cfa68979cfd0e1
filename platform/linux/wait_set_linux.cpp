/*
 * Polls the handles once and marks the ready ones by index.
 */
#include "platform/wait_set.h"

#include <poll.h>

namespace platform {

void WaitSet::Wait(int timeoutMs) {
  std::vector<pollfd> fds;
  for (intptr_t h : handles_) fds.push_back({static_cast<int>(h), POLLIN, 0});  // -1: skipped
  ready_.assign(handles_.size(), false);
  // A negative timeout returns at once, where poll would wait forever; on timeout or error every
  // entry stays false.
  if (poll(fds.data(), fds.size(), timeoutMs < 0 ? 0 : timeoutMs) <= 0) return;
  for (size_t i = 0; i < fds.size(); ++i)
    ready_[i] = handles_[i] >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace platform
