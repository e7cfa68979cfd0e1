// Being told of changes in a held directory on Windows: a change notification
// (FindFirstChangeNotificationW) on the directory held, for names created, renamed,
// removed and written. It says that something changed, not what: each notice is
// taken as one about the name asked for, which is then looked at (Windows finds a
// name in any case, so its spelling is the one asked for). The held directory can be
// neither renamed nor removed (directory_hold), so its path keeps naming it.
#include "platform/directory_watch.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

Result<DirectoryWatch> DirectoryWatch::Watch(const DirectoryHold& dir) {
  std::wstring path = FinalApiPathOf(AsHandle(dir.nativeHandle()));
  HANDLE h = path.empty() ? INVALID_HANDLE_VALUE
                          : FindFirstChangeNotificationW(
                                path.c_str(), FALSE,
                                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                    FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                    FILE_NOTIFY_CHANGE_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return Failure{DosErrorFromWindowsError(e, false), "watch", "", Utf8FromWide(path),
                   "change notification: " + WindowsReason(e)};
  }
  DirectoryWatch watch;
  watch.handle_.reset(reinterpret_cast<intptr_t>(h));
  return watch;
}

void DirectoryWatch::StopWatching::operator()(intptr_t handle) const {
  FindCloseChangeNotification(AsHandle(handle));
}

bool DirectoryWatch::TakeEvents(const std::string& wanted, std::vector<std::string>& spellings) {
  if (!handle_.owns()) return false;
  HANDLE h = AsHandle(handle_.get());
  if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
  // Armed again for the next change before the name is looked at, so that none is
  // missed in between.
  if (!FindNextChangeNotification(h)) return true;
  if (std::find(spellings.begin(), spellings.end(), wanted) == spellings.end())
    spellings.push_back(wanted);
  return false;
}

}  // namespace platform
