/*
 * Names are turned into full wide paths, objects are opened for their attributes, and Windows is
 * asked through the open handle what the object really is. Identity and final path come from the
 * handle and not from the name, so they describe the object that was opened even if the name
 * changes meanwhile. RemoveItself builds on the same path lookup and comparison to check its
 * target before deleting. The stop event stands apart: one event shared by the whole process.
 */
#include "platform/windows/windows_handles.h"

#include "platform/windows/windows_text.h"

namespace platform {

std::wstring FullWidePath(const std::string& nativePath) {
  std::wstring wide = WideFromUtf8(nativePath);
  if (wide.empty()) return wide;
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  // The first call's count includes the closing null, the second's does not, so this cuts the
  // spare character off.
  full.resize(n);
  return ApiPath(Utf8FromWide(full));
}

HANDLE OpenForFacts(const std::wstring& widePath, bool followLinks) {
  // FILE_READ_ATTRIBUTES alone: no data is read, so a pipe or a device at the name is
  // opened at once (and told apart afterwards), never waited on.
  return CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  // The high half is widened before the shift: high 1 and low 2 give 0x100000002.
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool IdentityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity = IdentityFrom(info);
  return true;
}

std::wstring FinalApiPathOf(HANDLE handle) {
  DWORD n = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return std::wstring();
  std::wstring path(n, L'\0');
  n = GetFinalPathNameByHandleW(handle, path.data(), n, FILE_NAME_NORMALIZED);
  // A count not below the buffer's size means the path grew between the two calls and was not
  // written.
  if (n == 0 || n >= path.size()) return std::wstring();
  path.resize(n);
  return path;
}

std::string FinalPathOf(HANDLE handle) {
  std::wstring path = FinalApiPathOf(handle);
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // The UNC form is tested first because it also starts with the shorter prefix; dropping 8
    // characters turns "\\?\UNC\server\share" into "\\server\share".
    path = L"\\\\" + path.substr(8);
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    path = path.substr(4);
  }
  // "D:\" keeps its "\"; no other path ends in one.
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return Utf8FromWide(path);
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - 32);
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

DWORD RemoveItself(const std::wstring& path) {
  HANDLE h =
      CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info;
  bool itself = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  if (itself) {
    bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The final path carries the "\\?\" prefix, so `path` must be a full path in that form too;
    // any other spelling compares unequal and nothing is removed.
    itself = reparse || (!directory && SamePath(FinalApiPathOf(h), path));
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  DWORD e = ERROR_ACCESS_DENIED;
  if (itself)
    e = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)
            ? ERROR_SUCCESS
            : GetLastError();
  // The error is already in `e`, since closing the handle may change GetLastError; the close also
  // lets the marked deletion take place.
  CloseHandle(h);
  return e;
}

HANDLE StopEvent() {
  // Manual reset: once set it stays set, so every waiter sees it, including one that starts
  // waiting later.
  static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

}  // namespace platform
