// Output files named by DOS paths, on Windows: whether the existing file may be
// written, the new file beside the output created, written, flushed and moved over the
// name (MoveFileExW, replacing it and writing through), and the table of the new files
// not yet closed, which the exit and the console's control handler (a thread of its
// own) walk without allocating.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/dos_errors.h"
#include "platform/dos_file_internal.h"
#include "platform/output_file.h"
#include "platform/output_file_internal.h"
#include "platform/pending_outputs.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

PendingOutputs<wchar_t, HANDLE, 32768> gPending(INVALID_HANDLE_VALUE);

// Another program that holds the old file open without letting it be deleted keeps
// it from being replaced. Such a hold is mostly brief (a virus scanner, an indexer,
// a door just closing it): the move is tried again for about a second.
constexpr int kMoveTries = 20;
constexpr DWORD kMovePauseMs = 50;

bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

Failure LastErrorFailure(const char* operation, std::string_view dosPath,
                         const std::string& nativePath, bool open, bool writing) {
  DWORD error = GetLastError();
  int dos = open ? DosErrorFromWindowsOpenError(error) : DosErrorFromWindowsError(error, writing);
  return Failed(dos, operation, dosPath, nativePath, WindowsReason(error));
}

}  // namespace

void ForgetPendingHandle(int slot) { gPending.ForgetHandle(slot); }
void ReleasePendingSlot(int slot) { gPending.Release(slot); }

void RemoveTemporary(const std::string& path) { DeleteFileW(ApiPath(path).c_str()); }

void RemoveUnfinishedOutputs() {
  gPending.RemoveAll([](HANDLE h) { CloseHandle(h); },
                     [](const wchar_t* path) { DeleteFileW(path); });
}

// Nothing is left to sync: each move writes through (MoveOverName), Windows having no
// sync of a directory to gather them in.
void SyncOutputDirectory() {}

// A program holding the file open is met at the replacement.
Result<void> MayReplace(const StandingEntry& existing, std::string_view dosPath,
                        const std::string& nativePath) {
  if (existing.mode & FILE_ATTRIBUTE_READONLY) {
    return Failed(kAccessDenied, "create", dosPath, nativePath, "the file is read-only");
  }
  HANDLE probe = CreateFileW(ApiPath(nativePath).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION) {
      return Failed(DosErrorFromWindowsOpenError(error), "create", dosPath, nativePath,
                    WindowsReason(error));
    }
  } else {
    CloseHandle(probe);
  }
  return {};
}

Result<void> CreateTemporaryBeside(OutputTemporary& temporary, const StandingEntry& existing,
                                   std::string_view dosPath, const std::string& nativePath) {
  size_t slash = nativePath.rfind('\\');
  std::string dir = nativePath.substr(0, slash);
  std::string base = nativePath.substr(slash + 1);
  // The old file's hidden, system and archive marks carry over to the new one.
  DWORD keep = existing.exists ? (existing.mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                   FILE_ATTRIBUTE_ARCHIVE))
                               : 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "\\" + TemporaryName(base, GetCurrentProcessId());
    std::wstring apiTemp = ApiPath(temp);
    int slot = gPending.Claim(apiTemp);
    if (slot < 0) {
      return Failed(kTooManyOpenFiles, "create", dosPath, nativePath,
                    "too many output files open at once");
    }
    HANDLE h = CreateFileW(apiTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           keep != 0 ? keep : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      gPending.Release(slot);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return Failed(DosErrorFromWindowsOpenError(error), "create", dosPath, nativePath,
                    WindowsReason(error));
    }
    gPending.SetHandle(slot, h);
    temporary.path = temp;
    temporary.pendingSlot = slot;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      gPending.ForgetHandle(slot);
      CloseHandle(h);
      return Failed(kTooManyOpenFiles, "create", dosPath, nativePath, "no descriptor left");
    }
    temporary.fd.reset(fd);
    return {};
  }
  return Failed(kAccessDenied, "create", dosPath, nativePath, WindowsReason(ERROR_FILE_EXISTS));
}

Result<void> WriteWholeAndClose(OutputTemporary& temporary, std::span<const uint8_t> content,
                                const std::string& dosPath, const std::string& nativePath) {
  Result<void> result;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(temporary.fd.get()));
  size_t done = 0;
  while (done < content.size()) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, content.data() + done, want, &n, nullptr)) {
      result = LastErrorFailure("write", dosPath, nativePath, false, true);
      break;
    }
    if (n == 0) {
      result = WrittenShort(dosPath, nativePath, done, content.size());
      break;
    }
    done += n;
  }
  // The content is on the disk before the name shows it.
  if (result.ok() && !FlushFileBuffers(h)) {
    result = LastErrorFailure("write", dosPath, nativePath, false, true);
  }
  gPending.ForgetHandle(temporary.pendingSlot);
  _close(temporary.fd.release());
  return result;
}

Result<void> MoveOverName(const OutputTemporary& temporary, const std::string& dosPath,
                          const std::string& nativePath) {
  std::wstring from = ApiPath(temporary.path), to = ApiPath(nativePath);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    DWORD error = GetLastError();
    if (Busy(error) && attempt < kMoveTries) {
      Sleep(kMovePauseMs);
      continue;
    }
    std::string reason = WindowsReason(error);
    if (Busy(error)) reason += " (another program holds the file open)";
    return Failed(DosErrorFromWindowsOpenError(error), "replace", dosPath, nativePath, reason);
  }
}

}  // namespace platform
