// On Windows a file's identity is its volume's serial number and its file index, and
// the path Windows gives an open directory is where it really lies, every link and
// junction on the way followed.
#include "platform/file_identity.h"

#include "platform/drive_table_internal.h"
#include "platform/windows/windows_handles.h"

namespace platform {

namespace {

// The directory at `nativePath` (links followed), opened for its facts; nothing when
// it is no directory.
HANDLE OpenDirectory(const std::string& nativePath) {
  std::wstring wide = FullWidePath(nativePath);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  HANDLE h = OpenForFacts(wide, true);
  if (h == INVALID_HANDLE_VALUE) return h;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

}  // namespace

std::optional<FileIdentity> DirectoryIdentity(const std::string& nativePath) {
  HANDLE h = OpenDirectory(nativePath);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FileIdentity id;
  bool known = IdentityOf(h, id);
  CloseHandle(h);
  if (!known) return std::nullopt;
  return id;
}

std::optional<RealDirectory> RealDirectoryOf(const std::string& nativePath) {
  HANDLE h = OpenDirectory(nativePath);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  RealDirectory real;
  // The path and the identity of the one open directory: what lies there now, and
  // the very place it lies.
  real.nativePath = FinalPathOf(h);
  bool known = IdentityOf(h, real.identity);
  CloseHandle(h);
  if (!known || real.nativePath.empty()) return std::nullopt;
  real.dosPath = DosDirectoryOnDrives(real.nativePath);
  return real;
}

}  // namespace platform
