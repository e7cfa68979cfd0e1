// The pinned directory's handle on Windows: opened once without FILE_SHARE_DELETE and
// never closed, so that the directory can be neither removed nor renamed (nor a
// directory above it, while it is open) until the run ends, and reached by the path
// Windows gives the open directory, which holds no link.
#include <windows.h>

#include "platform/dos_errors.h"
#include "platform/pinned_directory_internal.h"
#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

Result<DirectoryHeldForRun> HoldDirectoryForRun(const std::string& nativePath) {
  std::wstring wide = FullWidePath(nativePath);
  HANDLE dir = wide.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return Failure{DosErrorFromWindowsOpenError(error), {}, {}, {}, WindowsReason(error)};
  }
  BY_HANDLE_FILE_INFORMATION info;
  DirectoryHeldForRun held;
  held.reaching = FinalPathOf(dir);
  if (!GetFileInformationByHandle(dir, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !IdentityOf(dir, held.identity) ||
      held.reaching.empty()) {
    CloseHandle(dir);
    return Failure{kPathNotFound, {}, {}, {}, "not a directory"};
  }
  return held;  // the handle stays open until the process ends
}

}  // namespace platform
