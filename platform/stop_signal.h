// A service's stop: SIGTERM and SIGINT (on Linux) ask it to stop, which it does once
// the work under way is done; a write to a pipe whose reader has gone never ends it.
#pragma once

namespace platform {

void CatchStopRequests();
bool StopRequested();

}  // namespace platform
