// A system call that a signal interrupts (it fails with EINTR) is made again, never
// reported as a failure: the one rule for every such call of the platform layer, on
// both programs and the bridge (a file system mounted with interruptible calls, a
// pipe, a terminal, a lock). Two kinds of call are not made again: close(), as on Linux
// the descriptor is gone whatever it answers; and a wait that a signal is to cut short
// (poll for a key or for the bridge's files, the read of a key, which Ctrl-Break ends):
// it returns to its caller's loop, which looks at its flags (Ctrl-Break, a stop
// signal) and waits again.
#pragma once

#include <cerrno>
#include <type_traits>

namespace platform {

// `call()` again for as long as it fails with EINTR; its answer otherwise, with errno
// as the call left it. A call fails when it answers -1, or a null pointer for one
// that answers a pointer (opendir, fopen).
template <typename Call> auto RetryInterrupted(Call call) {
  for (;;) {
    auto answer = call();
    bool failed;
    if constexpr (std::is_pointer_v<decltype(answer)>) {
      failed = answer == nullptr;
    } else {
      failed = answer == -1;
    }
    if (!failed || errno != EINTR) return answer;
  }
}

}  // namespace platform
