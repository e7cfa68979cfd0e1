/*
 * Turns SIGTERM and SIGINT into a flag that callers poll.
 */
#include "platform/stop_signal.h"

#include <signal.h>

namespace platform {

namespace {
volatile sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }
}  // namespace

void CatchStopRequests() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a broken pipe then fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return gStop != 0; }

}  // namespace platform
