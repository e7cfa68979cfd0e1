// Input files named by DOS paths, on Windows: opening, sizing and reading them (the
// board's own files only ever for reading, sharing reading, writing and deleting with
// every other program), and what stands at a name.
//
// The descriptors of the files are C runtime descriptors over the Windows handles
// (_open_osfhandle), closed with them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_file_internal.h"
#include "platform/dos_path.h"
#include "platform/windows/windows_handles.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

HANDLE HandleOf(const FileDescriptor& fd) {
  if (!fd.isOpen()) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
}

// The identity of the file at a Windows path, opened for no access at all (so that
// no program's sharing refuses it); a directory is not opened so.
std::optional<FileIdentity> IdentityAt(const std::string& nativePath) {
  HANDLE h = CreateFileW(ApiPath(nativePath).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FileIdentity identity;
  bool known = GetFileType(h) == FILE_TYPE_DISK && IdentityOf(h, identity);
  CloseHandle(h);
  if (!known) return std::nullopt;
  return identity;
}

}  // namespace

const uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

std::optional<FileIdentity> RegularFileIdentity(const std::string& nativePath) {
  DWORD attributes = GetFileAttributesW(ApiPath(nativePath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return IdentityAt(nativePath);
}

Result<StandingEntry> LookAtName(const std::string& nativePath, const char* operation,
                                 std::string_view dosPath) {
  StandingEntry entry;
  DWORD attributes = GetFileAttributesW(ApiPath(nativePath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Failed(DosErrorFromWindowsOpenError(error), operation, dosPath, nativePath,
                    WindowsReason(error));
    }
    entry.missingReason = WindowsReason(ERROR_PATH_NOT_FOUND);
    return entry;
  }
  entry.exists = true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    entry.kind = EntryKind::kDirectory;
  else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    entry.kind = EntryKind::kLink;
  else
    entry.kind = EntryKind::kRegular;
  if (entry.kind == EntryKind::kRegular) entry.identity = IdentityAt(nativePath);
  entry.mode = attributes;
  return entry;
}

// No bridge runs petrel for other users on Windows: nothing to keep.
void KeepFilesOnDrives() {}
std::string OffTheDrives(const FileDescriptor&) { return {}; }

Result<OpenedEntry> OpenForReading(const ResolvedPath& resolved, std::string_view dosPath) {
  const std::string& nativePath = resolved.nativePath;
  HANDLE h = CreateFileW(ApiPath(nativePath).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    int dos = DosErrorFromWindowsOpenError(error);
    if (error == ERROR_FILE_NOT_FOUND && !resolved.parentExists) dos = kPathNotFound;
    return Failed(dos, "open", dosPath, nativePath, WindowsReason(error));
  }
  OpenedEntry entry;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE)
    entry.kind = EntryKind::kFifo;
  else if (type == FILE_TYPE_CHAR)
    entry.kind = EntryKind::kDevice;
  else if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
    entry.kind = EntryKind::kUnknown;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    entry.kind = EntryKind::kDirectory;
  else
    entry.kind = EntryKind::kRegular;
  if (entry.kind != EntryKind::kRegular) {
    CloseHandle(h);
    return entry;
  }
  IdentityOf(h, entry.identity);
  // A descriptor that owns the handle; none left, the handle is closed.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return Failed(kTooManyOpenFiles, "open", dosPath, nativePath, "no descriptor left");
  }
  entry.fd.reset(fd);
  return entry;
}

namespace {

// One read of up to `size` bytes at `offset`; the file's position is not used, so
// reads at offsets may run on two threads at once. 0 bytes at or beyond the end.
DWORD ReadOnceAt(HANDLE h, uint64_t offset, uint8_t* data, size_t size, DWORD& got) {
  got = 0;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  at.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (at.hEvent == nullptr) return GetLastError();
  DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD error = ERROR_SUCCESS;
  if (!ReadFile(h, data, want, nullptr, &at)) {
    error = GetLastError();
    if (error == ERROR_IO_PENDING) error = ERROR_SUCCESS;
  }
  if (error == ERROR_SUCCESS && !GetOverlappedResult(h, &at, &got, TRUE)) error = GetLastError();
  CloseHandle(at.hEvent);
  if (error == ERROR_HANDLE_EOF) error = ERROR_SUCCESS;
  return error;
}

}  // namespace

Result<uint64_t> SizeOf(const FileDescriptor& fd, const std::string& dosPath,
                        const std::string& nativePath) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(HandleOf(fd), &bytes)) {
    DWORD error = GetLastError();
    return Failed(DosErrorFromWindowsError(error, false), "size", dosPath, nativePath,
                  WindowsReason(error));
  }
  return bytes.QuadPart > 0 ? static_cast<uint64_t>(bytes.QuadPart) : uint64_t{0};
}

// A read at an offset reads what there is, as far as the end: the system's reads are
// taken until the span is full.
Result<size_t> ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath) {
  HANDLE h = HandleOf(fd);
  size_t got = 0;
  while (got < out.size()) {
    DWORD n = 0;
    DWORD error = ReadOnceAt(h, offset + got, out.data() + got, out.size() - got, n);
    if (error != ERROR_SUCCESS) {
      return Failed(DosErrorFromWindowsError(error, false), "read", dosPath, nativePath,
                    WindowsReason(error));
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

Result<size_t> ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out,
                          const std::string& dosPath, const std::string& nativePath) {
  return ReadFullAt(fd, offset, out, dosPath, nativePath);
}

}  // namespace platform
