// A system call that a signal interrupts (it fails with EINTR) is made again, never
// reported as a failure: the one rule for every such call of the platform layer, on
// both programs and the bridge. A signal that is to end a wait (Ctrl-Break at a
// prompt, a stop signal of the bridge) is seen by its own flag, not through a failed
// call. close() is the exception and is never made again: on Linux the descriptor is
// gone whatever it answers.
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
