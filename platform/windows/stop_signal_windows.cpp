// A service's stop on Windows: Ctrl-C and Ctrl-Break at its console, and the console
// window being closed (or the user logging off, the machine shutting down), ask it to
// stop once the calls under way are done. For a close Windows ends the process once
// the handler returns (or some seconds have passed): the handler does not return, so
// the process ends as the service finishes, its calls answered.
#include "platform/stop_signal.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/windows_handles.h"

namespace platform {

namespace {

std::atomic<bool> gStop{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  gStop = true;
  SetEvent(StopEvent());
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void CatchStopRequests() {
  StopEvent();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() { return gStop; }

}  // namespace platform
