// Files looked up by name in a held directory on Windows. Every look opens the name
// for its attributes only and without following a reparse point: a pipe or a device
// there is told apart by its handle's type and never read from; a reparse point is a
// link; and what the path Windows gives the open file is not the name in the held
// directory (a link the file system follows by itself, as wine does with a Linux
// symbolic link) is a link too. Reading goes through a second handle reopened from
// the first, so that the file read is the one looked at.
#include "platform/held_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/held_files_internal.h"

#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

// 100 ns ticks from 1601 to 1970.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

HANDLE DirHandle(const DirectoryHold& dir) { return reinterpret_cast<HANDLE>(dir.nativeHandle()); }

std::wstring EntryPath(const DirectoryHold& dir, const std::string& name) {
  std::wstring path = FinalApiPathOf(DirHandle(dir));
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + WideFromUtf8(name);
}

int64_t Ticks(FILETIME t) {
  return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

// The facts of the open entry `h`, which was opened at `path`.
EntryFacts FactsOf(HANDLE h, const std::wstring& path) {
  EntryFacts f;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: f.kind = EntryKind::kFifo; return f;
    case FILE_TYPE_CHAR: f.kind = EntryKind::kDevice; return f;
    default: f.kind = EntryKind::kUnknown; return f;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    f.kind = EntryKind::kUnknown;
    return f;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    f.kind = EntryKind::kLink;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    f.kind = EntryKind::kDirectory;
  else if (!SamePath(FinalApiPathOf(h), path))
    f.kind = EntryKind::kLink;
  else
    f.kind = EntryKind::kRegular;
  f.identity = IdentityFrom(info);
  int64_t written = Ticks(info.ftLastWriteTime);
  f.modifiedNs = (written - kUnixEpochTicks) * 100;
  f.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    f.changedNs = (basic.ChangeTime.QuadPart - kUnixEpochTicks) * 100;
  return f;
}

}  // namespace

const char* const kLinkKindName = "a link";
const char* const kFifoKindName = "a pipe";

EntryFacts LookAtEntry(const DirectoryHold& dir, const std::string& name) {
  if (!dir.held()) return {};
  std::wstring path = EntryPath(dir, name);
  if (path.empty()) return {};
  HANDLE h = OpenForFacts(path, false);
  if (h == INVALID_HANDLE_VALUE) return {};
  EntryFacts f = FactsOf(h, path);
  CloseHandle(h);
  return f;
}

Result<FileDescriptor> OpenRegularEntry(const DirectoryHold& dir, const std::string& name,
                                        EntryFacts& facts) {
  facts = {};
  std::wstring path = dir.held() ? EntryPath(dir, name) : std::wstring();
  HANDLE look = path.empty() ? INVALID_HANDLE_VALUE : OpenForFacts(path, false);
  if (look == INVALID_HANDLE_VALUE)
    return Failure{kFileNotFound, "open", name, name,
                   name + " is " + EntryKindName(EntryKind::kNone)};
  facts = FactsOf(look, path);
  if (facts.kind != EntryKind::kRegular) {
    CloseHandle(look);
    return Failure{kAccessDenied, "open", name, name, name + " is " + EntryKindName(facts.kind)};
  }
  HANDLE h =
      ReOpenFile(look, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  DWORD e = GetLastError();
  CloseHandle(look);
  if (h == INVALID_HANDLE_VALUE)
    return Failure{DosErrorFromWindowsOpenError(e), "open", name, name,
                   name + ": " + WindowsReason(e)};
  int opened = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (opened < 0) {
    CloseHandle(h);
    return Failure{kTooManyOpenFiles, "open", name, name, name + ": no descriptor left"};
  }
  return FileDescriptor(opened);
}

Result<size_t> ReadEntrySome(const FileDescriptor& fd, const std::string& name, char* data,
                             size_t size) {
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd.get())), data, static_cast<DWORD>(size),
                &n, nullptr)) {
    DWORD e = GetLastError();
    return Failure{DosErrorFromWindowsError(e, false), "read", name, name,
                   name + ": " + WindowsReason(e)};
  }
  return static_cast<size_t>(n);
}

Result<void> RemoveEntry(const DirectoryHold& dir, const std::string& name) {
  std::wstring path = dir.held() ? EntryPath(dir, name) : std::wstring();
  DWORD e = path.empty() ? ERROR_PATH_NOT_FOUND : RemoveItself(path);
  if (e != ERROR_SUCCESS)
    return Failure{DosErrorFromWindowsOpenError(e), "remove", name, name, WindowsReason(e)};
  return {};
}

Result<void> CreateHeldTemporary(const DirectoryHold& dir, const std::string& name,
                                 const std::string& tempName, FileDescriptor& fd) {
  std::wstring temp = EntryPath(dir, tempName);
  if (temp.empty()) {
    DWORD error = GetLastError();
    return Failed(DosErrorFromWindowsOpenError(error), "create", name, tempName,
                  WindowsReason(error));
  }
  // Whatever stands at the temporary name is removed (a link itself, not what it
  // leads to), never opened: the output goes into a file created here and now.
  RemoveItself(temp);
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return Failed(DosErrorFromWindowsOpenError(error), "create", name, tempName,
                  WindowsReason(error));
  }
  int opened = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (opened < 0) {
    CloseHandle(h);
    RemoveItself(temp);
    return Failed(kTooManyOpenFiles, "create", name, tempName, "no descriptor left");
  }
  fd.reset(opened);
  return {};
}

Result<void> MoveHeldTemporary(const DirectoryHold& dir, const std::string& name,
                               const std::string& tempName) {
  std::wstring temp = EntryPath(dir, tempName), final = EntryPath(dir, name);
  if (temp.empty() || final.empty() ||
      !MoveFileExW(temp.c_str(), final.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    return Failed(DosErrorFromWindowsOpenError(error), "replace", name, name, WindowsReason(error));
  }
  return {};
}

void RemoveHeldTemporary(const DirectoryHold& dir, const std::string& tempName) {
  if (!dir.held()) return;
  std::wstring temp = EntryPath(dir, tempName);
  if (!temp.empty()) RemoveItself(temp);
}

// Windows finds a name without regard to case itself: the name as asked is the
// spelling to use, when something stands there; what cannot be looked at is a failure.
Result<std::optional<std::string>> FindEntryIgnoringCase(const DirectoryHold& dir,
                                                         const std::string& name) {
  std::wstring path = dir.held() ? EntryPath(dir, name) : std::wstring();
  HANDLE h = path.empty() ? INVALID_HANDLE_VALUE : OpenForFacts(path, false);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return std::optional<std::string>(name);
  }
  DWORD e = path.empty() ? ERROR_INVALID_HANDLE : GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return std::optional<std::string>();
  return Failure{DosErrorFromWindowsOpenError(e), "list", name, ".", WindowsReason(e)};
}

Result<void> CheckWritable(const DirectoryHold& dir) {
  // A file of its own, created and gone again at once.
  std::wstring probe = dir.held() ? EntryPath(dir, "PETRELBR.TMP") : std::wstring();
  HANDLE h = probe.empty()
                 ? INVALID_HANDLE_VALUE
                 : CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = probe.empty() ? ERROR_INVALID_HANDLE : GetLastError();
    if (e == ERROR_FILE_EXISTS || e == ERROR_SHARING_VIOLATION) return {};
    return Failure{DosErrorFromWindowsOpenError(e), "create", ".", ".", WindowsReason(e)};
  }
  CloseHandle(h);
  return {};
}

// Windows has no root that a bridge would run as for other users.
Result<void, OtherWriters> CheckNoOtherWriters(const DirectoryHold&) { return {}; }

}  // namespace platform
