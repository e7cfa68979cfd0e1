// Files named by DOS paths, on Windows. The board's own files are only ever opened
// for reading (sharing reading, writing and deleting with every other program); an
// output is written whole to a new file beside it, flushed to the disk, and moved
// over the name (MoveFileExW, replacing it and writing through).
//
// The descriptors in the records of dos_file.h are C runtime descriptors over the
// Windows handles (_open_osfhandle), closed with them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_file_internal.h"
#include "platform/dos_path.h"
#include "platform/held_files_internal.h"
#include "platform/output_file.h"
#include "platform/output_file_internal.h"
#include "platform/pending_outputs.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

IoResult LastErrorFailure(const char* operation, std::string_view dosPath,
                          const std::string& nativePath, bool open, bool writing) {
  DWORD error = GetLastError();
  int dos = open ? DosErrorFromWindowsOpenError(error) : DosErrorFromWindowsError(error, writing);
  return Failure(dos, operation, dosPath, nativePath, WindowsReason(error));
}

HANDLE HandleOf(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor that owns the handle; -1 (and the handle closed) when none is left.
int DescriptorFor(HANDLE h, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

// The files this run has read, by what they are on the disk (the volume's serial number
// and the file's index on it), so that no output ever replaces one of them, under
// whatever name or link it is reached.
struct FileRead {
  DWORD volume;
  uint64_t index;
  std::string dosPath, nativePath;
};
std::vector<FileRead> gFilesRead;

bool IdentityOf(HANDLE h, DWORD& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// The identity of the file at a Windows path, opened for no access at all (so that
// no program's sharing refuses it).
bool IdentityAt(const std::string& nativePath, DWORD& volume, uint64_t& index) {
  HANDLE h = CreateFileW(ApiPath(nativePath).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileType(h) == FILE_TYPE_DISK && IdentityOf(h, volume, index);
  CloseHandle(h);
  return known;
}

void NoteFileRead(DWORD volume, uint64_t index, std::string_view dosPath,
                  const std::string& nativePath) {
  for (const FileRead& f : gFilesRead)
    if (f.volume == volume && f.index == index) return;
  gFilesRead.push_back({volume, index, std::string(dosPath), nativePath});
}

// The file read that this identity is, if any. One whose name no longer leads to it
// was removed since and is no longer the run's.
const FileRead* FindFileRead(DWORD volume, uint64_t index) {
  for (const FileRead& f : gFilesRead) {
    if (f.volume != volume || f.index != index) continue;
    DWORD nowVolume = 0;
    uint64_t nowIndex = 0;
    if (IdentityAt(f.nativePath, nowVolume, nowIndex) && nowVolume == volume && nowIndex == index)
      return &f;
  }
  return nullptr;
}

}  // namespace

const uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

IoResult OpenResolvedForReading(FileDescriptor& fd, const ResolvedPath& resolved,
                                std::string_view dosPath) {
  const std::string& nativePath = resolved.nativePath;
  HANDLE h = CreateFileW(ApiPath(nativePath).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    int dos = DosErrorFromWindowsOpenError(error);
    if (error == ERROR_FILE_NOT_FOUND && !resolved.parentExists) dos = kPathNotFound;
    return Failure(dos, "open", dosPath, nativePath, WindowsReason(error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return Failure(kAccessDenied, "open", dosPath, nativePath, "not a regular file");
  }
  NoteFileRead(info.dwVolumeSerialNumber,
               (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, dosPath,
               nativePath);
  fd.reset(DescriptorFor(h, _O_RDONLY));
  if (!fd.isOpen())
    return Failure(kTooManyOpenFiles, "open", dosPath, nativePath, "no descriptor left");
  return IoResult{};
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

// Reads out.size() bytes at offset, or what there is; `got` is what was read.
DWORD ReadAt(int fd, uint64_t offset, std::span<uint8_t> out, size_t& got) {
  got = 0;
  HANDLE h = HandleOf(fd);
  while (got < out.size()) {
    DWORD n = 0;
    DWORD error = ReadOnceAt(h, offset + got, out.data() + got, out.size() - got, n);
    if (error != ERROR_SUCCESS) return error;
    if (n == 0) break;
    got += n;
  }
  return ERROR_SUCCESS;
}

}  // namespace

IoResult SizeOf(const FileDescriptor& fd, const std::string& dosPath, const std::string& nativePath,
                uint64_t& size) {
  size = 0;
  if (!fd.isOpen()) return NotOpen("size", dosPath, nativePath);
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(HandleOf(fd.get()), &bytes)) {
    return LastErrorFailure("size", dosPath, nativePath, false, false);
  }
  if (bytes.QuadPart > 0) size = static_cast<uint64_t>(bytes.QuadPart);
  return IoResult{};
}

// A read at an offset reads what there is, as far as the end: the system's reads are
// taken until the span is full.
IoResult ReadFullAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath) {
  DWORD error = ReadAt(fd.get(), offset, out, got);
  if (error != ERROR_SUCCESS) {
    return Failure(DosErrorFromWindowsError(error, false), "read", dosPath, nativePath,
                   WindowsReason(error));
  }
  return IoResult{};
}

IoResult ReadSomeAt(const FileDescriptor& fd, uint64_t offset, std::span<uint8_t> out, size_t& got,
                    const std::string& dosPath, const std::string& nativePath) {
  return ReadFullAt(fd, offset, out, got, dosPath, nativePath);
}

// ---- Output files -----------------------------------------------------------------
//
// The new files of outputs not yet closed are kept in a fixed table, which the exit
// and the console's control handler (a thread of its own) walk without allocating.

namespace {

PendingOutputs<wchar_t, HANDLE, 32768> gPending(INVALID_HANDLE_VALUE);
unsigned gTemporaryCounter = 0;

// Another program that holds the old file open without letting it be deleted keeps
// it from being replaced. Such a hold is mostly brief (a virus scanner, an indexer,
// a door just closing it): the move is tried again for about a second.
constexpr int kMoveTries = 20;
constexpr DWORD kMovePauseMs = 50;

bool Busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

void ReleasePendingSlot(int slot) { gPending.Release(slot); }

void Abandon(OutputFile& file) {
  file.fd.reset();
  gPending.ForgetHandle(file.pendingSlot);
  if (!file.tempPath.empty()) {
    if (file.heldDirectory != nullptr)
      RemoveHeldTemporary(*file.heldDirectory, file.tempPath);
    else
      DeleteFileW(ApiPath(file.tempPath).c_str());
  }
  file.tempPath.clear();
  ReleasePendingSlot(file.pendingSlot);
  file.pendingSlot = -1;
  file.heldDirectory = nullptr;
}

void RemoveUnfinishedOutputs() {
  gPending.RemoveAll([](HANDLE h) { CloseHandle(h); },
                     [](const wchar_t* path) { DeleteFileW(path); });
}

// Nothing is left to sync: each move writes through (MoveOverName), Windows having no
// sync of a directory to gather them in.
void SyncOutputDirectory() {}

IoResult CreateFileBeside(OutputFile& file, const ResolvedPath& resolved) {
  const std::string& dosPath = file.dosPath;
  const std::string& native = resolved.nativePath;
  DWORD attributes = GetFileAttributesW(ApiPath(native).c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Failure(DosErrorFromWindowsOpenError(error), "create", dosPath, native,
                     WindowsReason(error));
    }
    if (!resolved.parentExists) {
      return Failure(kPathNotFound, "create", dosPath, native, WindowsReason(ERROR_PATH_NOT_FOUND));
    }
  } else {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      return Failure(kAccessDenied, "create", dosPath, native, "a directory");
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return Failure(kAccessDenied, "create", dosPath, native,
                     "a symbolic link, which is not written through");
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      return Failure(kAccessDenied, "create", dosPath, native, "the file is read-only");
    }
    // An output never lands on a file the run reads (a directory text that leads to
    // it, a hard link): the board's files stay as they are.
    DWORD volume = 0;
    uint64_t index = 0;
    if (IdentityAt(native, volume, index)) {
      if (const FileRead* read = FindFileRead(volume, index)) {
        return Failure(kAccessDenied, "create", dosPath, native,
                       "it is the file " + read->dosPath + " (host path " + read->nativePath +
                           "), which this run reads; an output never replaces a file read");
      }
    }
    // The existing file must be one this user may write, as an open for writing
    // would find. A program holding it open is met at the replacement.
    HANDLE probe = CreateFileW(ApiPath(native).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION) {
        return Failure(DosErrorFromWindowsOpenError(error), "create", dosPath, native,
                       WindowsReason(error));
      }
    } else {
      CloseHandle(probe);
    }
  }

  size_t slash = native.rfind('\\');
  std::string dir = native.substr(0, slash);
  std::string base = native.substr(slash + 1);
  // The old file's hidden, system and archive marks carry over to the new one.
  DWORD keep =
      exists
          ? (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE))
          : 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "\\.petrel-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++gTemporaryCounter) + "-" + base;
    std::wstring apiTemp = ApiPath(temp);
    int slot = gPending.Claim(apiTemp);
    if (slot < 0) {
      return Failure(kTooManyOpenFiles, "create", dosPath, native,
                     "too many output files open at once");
    }
    HANDLE h = CreateFileW(apiTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           keep != 0 ? keep : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      ReleasePendingSlot(slot);
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return Failure(DosErrorFromWindowsOpenError(error), "create", dosPath, native,
                     WindowsReason(error));
    }
    gPending.SetHandle(slot, h);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      gPending.ForgetHandle(slot);
      CloseHandle(h);
      DeleteFileW(apiTemp.c_str());
      ReleasePendingSlot(slot);
      return Failure(kTooManyOpenFiles, "create", dosPath, native, "no descriptor left");
    }
    file.fd.reset(fd);
    file.tempPath = temp;
    file.pendingSlot = slot;
    return IoResult{};
  }
  return Failure(kAccessDenied, "create", dosPath, native, WindowsReason(ERROR_FILE_EXISTS));
}

void NoteInputFile(std::string_view dosPath) {
  Result<ResolvedPath> resolved = ResolveDosPath(dosPath);
  if (!resolved.ok()) return;
  const std::string& nativePath = resolved.value().nativePath;
  DWORD attributes = GetFileAttributesW(ApiPath(nativePath).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  DWORD volume = 0;
  uint64_t index = 0;
  if (IdentityAt(nativePath, volume, index)) NoteFileRead(volume, index, dosPath, nativePath);
}

void ForgetFilesRead() { gFilesRead.clear(); }

// No bridge runs petrel for other users on Windows: nothing to keep.
void KeepFilesOnDrives() {}

IoResult WriteWholeAndClose(OutputFile& file) {
  IoResult result;
  HANDLE h = HandleOf(file.fd.get());
  size_t done = 0;
  while (done < file.content.size()) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(file.content.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, file.content.data() + done, want, &n, nullptr)) {
      result = LastErrorFailure("write", file.dosPath, file.nativePath, false, true);
      break;
    }
    if (n == 0) {
      result = WrittenShort(file, done);
      break;
    }
    done += n;
  }
  // The content is on the disk before the name shows it.
  if (result.ok() && !FlushFileBuffers(h)) {
    result = LastErrorFailure("write", file.dosPath, file.nativePath, false, true);
  }
  int fd = file.fd.release();
  gPending.ForgetHandle(file.pendingSlot);
  _close(fd);
  return result;
}

IoResult MoveOverName(OutputFile& file) {
  std::wstring from = ApiPath(file.tempPath), to = ApiPath(file.nativePath);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return IoResult{};
    }
    DWORD error = GetLastError();
    if (Busy(error) && attempt < kMoveTries) {
      Sleep(kMovePauseMs);
      continue;
    }
    std::string reason = WindowsReason(error);
    if (Busy(error)) reason += " (another program holds the file open)";
    return Failure(DosErrorFromWindowsOpenError(error), "replace", file.dosPath, file.nativePath,
                   reason);
  }
}

}  // namespace platform
