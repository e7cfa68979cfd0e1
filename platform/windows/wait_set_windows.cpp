// Waiting on Windows: a directory watch's handle is waited on; a child's output, an
// anonymous pipe that cannot be waited on, is looked at (PeekNamedPipe) every few
// milliseconds while the wait lasts; a stop request's event ends the wait.
#include "platform/wait_set.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/windows_handles.h"

namespace platform {

namespace {

// How often a pipe in the set is looked at while waiting.
constexpr DWORD kPipeLookMs = 5;

bool PipeReady(HANDLE pipe) {
  DWORD waiting = 0;
  // Data to read, or the writer gone (the read then tells the end).
  return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0;
}

}  // namespace

void WaitSet::Wait(int timeoutMs) {
  ready_.assign(handles_.size(), false);
  std::vector<size_t> pipes, waitable;
  std::vector<HANDLE> objects;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] < 0) continue;
    HANDLE h = reinterpret_cast<HANDLE>(handles_[i]);
    if (GetFileType(h) == FILE_TYPE_PIPE) {
      pipes.push_back(i);
    } else if (objects.size() < MAXIMUM_WAIT_OBJECTS - 1) {
      waitable.push_back(i);
      objects.push_back(h);
    }
  }
  objects.push_back(StopEvent());
  ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  for (;;) {
    bool any = false;
    for (size_t i : pipes)
      if (PipeReady(reinterpret_cast<HANDLE>(handles_[i]))) ready_[i] = any = true;
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
    DWORD slice = any ? 0 : pipes.empty() ? left : std::min(left, kPipeLookMs);
    DWORD r =
        WaitForMultipleObjects(static_cast<DWORD>(objects.size()), objects.data(), FALSE, slice);
    if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + objects.size()) {
      size_t first = r - WAIT_OBJECT_0;
      if (first == objects.size() - 1) return;  // a stop
      // The one signalled, and any others signalled as well.
      for (size_t k = first; k < waitable.size(); ++k)
        if (k == first || WaitForSingleObject(objects[k], 0) == WAIT_OBJECT_0)
          ready_[waitable[k]] = true;
      return;
    }
    if (any || left == 0) return;
  }
}

}  // namespace platform
