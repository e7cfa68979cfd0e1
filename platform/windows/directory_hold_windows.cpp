// A node directory held on Windows: the directory opened without FILE_SHARE_DELETE
// (so that it can be neither renamed nor removed while held, and its path keeps
// leading to it), and, to hold it exclusively, a lock file named by the directory's
// volume serial number and file index, opened with no sharing at all, in
// %LOCALAPPDATA%\petrel-bridge: the user's own profile, which no other user may write,
// so that nobody else can fake a hold (the node directory itself holds no lock file;
// whatever another program holds there is never taken for a bridge). A second
// process's open of the lock file fails with a sharing violation for as long as the
// first has it open; Windows closes it when the process ends, however it ends. The
// file is removed when the hold is let go; one left by a bridge that was killed, or a
// machine that went down, is simply opened again. What stands at the name is checked
// to be that very file, never a directory or what a link leads to. A bridge of another
// user on the same node has a lock directory of its own, and is not noticed.
#include "platform/directory_hold.h"

#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t FromHandle(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// The directory of the lock files, made when missing, in the wide API's form as
// Windows gives it; empty with `reason` when none can be had.
std::wstring LockDirectory(std::string& reason) {
  wchar_t base[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    reason = "LOCALAPPDATA is not set, so there is no directory of this user's own for the lock";
    return {};
  }
  std::wstring dir = FullWidePath(Utf8FromWide(std::wstring_view(base, n)) + "\\petrel-bridge");
  if (dir.empty() ||
      (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
    reason = "cannot make the lock directory " + Utf8FromWide(dir) + ": " +
             WindowsReason(GetLastError());
    return {};
  }
  HANDLE h = OpenForFacts(dir, false);
  BY_HANDLE_FILE_INFORMATION info;
  std::wstring final;
  if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    final = FinalApiPathOf(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (final.empty()) reason = "the lock directory " + Utf8FromWide(dir) + " is no directory";
  return final;
}

}  // namespace

Result<DirectoryHold, HoldFailure> DirectoryHold::Take(const std::string& nativePath,
                                                       bool exclusive) {
  std::wstring wide = FullWidePath(nativePath);
  HANDLE dir = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return HoldFailure{e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ||
                               e == ERROR_DIRECTORY || e == ERROR_INVALID_NAME
                           ? HoldProblem::kNoDirectory
                           : HoldProblem::kFailed,
                       WindowsReason(e)};
  }
  DirectoryHold hold;
  hold.directory_.reset(FromHandle(dir));
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(dir) != FILE_TYPE_DISK || !GetFileInformationByHandle(dir, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return HoldFailure{HoldProblem::kNoDirectory, "not a directory"};
  IdentityOf(dir, hold.identity_);
  if (!exclusive) return hold;
  std::string reason;
  std::wstring lockDirectory = LockDirectory(reason);
  if (lockDirectory.empty()) return HoldFailure{HoldProblem::kNotLockable, reason};
  if (lockDirectory.back() != L'\\') lockDirectory += L'\\';
  std::wstring lockPath = lockDirectory + WideFromUtf8(HoldFileName(hold.identity_));
  HANDLE lock = CreateFileW(lockPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD e = GetLastError();
  BY_HANDLE_FILE_INFORMATION lockInfo;
  if (lock != INVALID_HANDLE_VALUE &&
      (GetFileType(lock) != FILE_TYPE_DISK || !GetFileInformationByHandle(lock, &lockInfo) ||
       (lockInfo.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
           0 ||
       !SamePath(FinalApiPathOf(lock), lockPath))) {
    CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
    e = ERROR_CANT_ACCESS_FILE;
  }
  if (lock == INVALID_HANDLE_VALUE)
    return HoldFailure{e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION
                           ? HoldProblem::kHeldElsewhere
                           : HoldProblem::kNotLockable,
                       "the lock file " + Utf8FromWide(lockPath) + ": " + WindowsReason(e)};
  hold.lock_.reset(FromHandle(lock));
  return hold;
}

// Closed first, then removed unless another bridge has it open by now.
void DirectoryHold::LetLockGo::operator()(intptr_t lock) const {
  std::wstring lockPath = FinalApiPathOf(AsHandle(lock));
  CloseHandle(AsHandle(lock));
  if (!lockPath.empty()) RemoveItself(lockPath);
}

}  // namespace platform
