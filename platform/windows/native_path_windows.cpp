// Windows paths: "\" and "/" separate components, and "X:" begins a path on a drive.
// What the DOS path layer needs of the Windows file system (native_path_internal.h) is
// here; the drive table maps DOS letters to Windows directories ("C=D:\BBS").
//
// Unset or empty, PETREL_DRIVES gives every letter its own Windows drive: "C:" is
// C:\, "D:" is D:\ (the board's DOSBox mounting "mount c c:\").
//
// Windows reads more into a name than DOS does: ":" names a stream of a file, and a
// name Windows would take apart is handed to it with the "\\?\" prefix, which takes
// it as it is. Device names and trailing dots and blanks are the DOS path layer's
// rule, the same on both sides (../dos_path.cpp); here a name with a character that a
// Windows name cannot hold is not found (3). A DOS name's bytes above 127 are code
// page 437, the Windows name's UTF-8.
#include <windows.h>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/dos_wildcard.h"
#include "platform/native_path.h"
#include "platform/native_path_internal.h"
#include "platform/windows/windows_text.h"

namespace platform {

std::string_view NativeFileName(std::string_view nativePath) {
  size_t separator = nativePath.find_last_of("/\\:");
  return separator == std::string_view::npos ? nativePath : nativePath.substr(separator + 1);
}

const std::string_view kNativeSeparators = "\\/";

namespace {

// Windows compares names without regard to case beyond ASCII too.
bool SameWindowsName(std::string_view a, std::string_view b) {
  std::wstring wa = WideFromUtf8(a), wb = WideFromUtf8(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

// A Windows path made full (relative to the current directory, "/" as "\", "." and
// ".." taken out), without a trailing "\" unless it is a drive's root ("D:\").
std::string FullNativePath(std::string_view path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) return std::string();
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::string();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return Utf8FromWide(full);
}

// The current directory Windows gives, made full; empty when it gives none.
std::string WorkingDirectoryText() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return FullNativePath(Utf8FromWide(dir));
}

// A DOS component as a Windows name: trailing dots and blanks cut (as DOS reads
// "NAME."), code page 437 as UTF-8. Empty when no Windows name can be made of it.
std::string WindowsComponent(std::string_view dos, bool wildcardsAllowed) {
  if (dos == "." || dos == "..") return std::string(dos);
  std::string name(dos);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') return std::string();
    if (!wildcardsAllowed && (c == '*' || c == '?')) return std::string();
  }
  return Utf8FromCp437(name);
}

}  // namespace

std::string JoinNative(const std::string& root, const std::vector<std::string>& parts,
                       size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    if (path.empty() || path.back() != '\\') path += '\\';
    path += parts[i];
  }
  return path;
}

namespace {

// A directory's entries could not be read: why, as the look's failure.
Failure CannotList(const std::string& dir, DWORD error) {
  Failure failure;
  failure.dosError = DosErrorFromWindowsOpenError(error);
  failure.nativePath = dir;
  failure.reason = "the directory " + dir + " cannot be listed: " + WindowsReason(error);
  return failure;
}

// Calls `visit` with the name of every entry of `dir` but "." and "..", until it
// answers false; the failure when the directory cannot be read.
template <typename Visit> Result<void> ReadEntries(const std::string& dir, Visit visit) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(ApiPath(JoinNative(dir, {"*"}, 1)).c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};
    return CannotList(dir, error);
  }
  DWORD error = ERROR_NO_MORE_FILES;
  for (;;) {
    std::string candidate = Utf8FromWide(found.cFileName);
    if (candidate != "." && candidate != ".." && !visit(candidate)) break;
    if (!FindNextFileW(h, &found)) {
      error = GetLastError();
      break;
    }
  }
  FindClose(h);
  if (error == ERROR_NO_MORE_FILES) return {};
  return CannotList(dir, error);
}

}  // namespace

// The entry Windows finds by that name (its own spelling); where a directory tells
// case apart and has no entry of exactly that name, the first entry in byte order
// that matches ignoring ASCII case.
EntryLookup MatchEntry(const std::string& dir, const std::string& name) {
  std::wstring exact = ApiPath(JoinNative(dir, {name}, 1));
  WIN32_FIND_DATAW found;
  HANDLE h =
      FindFirstFileExW(exact.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    std::string spelling = Utf8FromWide(found.cFileName);
    // A name found by its short (8.3) form is taken by the name given.
    return EntryLookup(
        std::optional<std::string>(SameWindowsName(spelling, name) ? spelling : name));
  }
  // A directory that may not be listed still opens a name that is there.
  if (GetFileAttributesW(exact.c_str()) != INVALID_FILE_ATTRIBUTES)
    return EntryLookup(std::optional<std::string>(name));
  std::optional<std::string> best;
  Result<void> read = ReadEntries(dir, [&](const std::string& candidate) {
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < *best)) best = candidate;
    return true;
  });
  if (!read.ok()) return std::move(read).TakeFailure();
  return EntryLookup(std::move(best));
}

bool IsDirectory(const std::string& nativePath) {
  DWORD attributes = GetFileAttributesW(ApiPath(nativePath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

EntryLookup AnyEntryMatches(const std::string& dir, const std::string& pattern) {
  std::optional<std::string> found;
  Result<void> read = ReadEntries(dir, [&](const std::string& candidate) {
    if (WildcardMatch(pattern, candidate)) found = candidate;
    return !found;
  });
  if (!found && !read.ok()) return std::move(read).TakeFailure();
  return EntryLookup(std::move(found));
}

std::string NativeCurrentDirectory() {
  std::string cwd = WorkingDirectoryText();
  return !cwd.empty() && IsDirectory(cwd) ? cwd : std::string();
}

std::string GoneNativeCurrentDirectory() {
  std::string cwd = WorkingDirectoryText();
  return cwd.empty() ? std::string("(unknown)") : cwd;
}

std::string NativeDriveRoot(std::string_view dir) { return FullNativePath(dir); }

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }
bool BeginsWithDrive(std::string_view dir) {
  char letter = dir.empty() ? 0 : UpperAscii(dir[0]);
  return dir.size() >= 2 && dir[1] == ':' && letter >= 'A' && letter <= 'Z';
}

}  // namespace

// "E:\BBS" (or "E:/BBS") and a share, "\\server\bbs", are absolute; "E:" and "E:BBS"
// are on the current directory of drive E:, "\BBS" on whichever drive is current.
bool NativeRootIsAbsolute(std::string_view dir) {
  if (BeginsWithDrive(dir)) return dir.size() >= 3 && IsSlash(dir[2]);
  return dir.size() >= 3 && IsSlash(dir[0]) && IsSlash(dir[1]) && !IsSlash(dir[2]);
}

std::string NotAbsoluteRemark(std::string_view dir) {
  if (BeginsWithDrive(dir)) {
    return " (" + std::string(dir.substr(0, 2)) +
           " without a \\ after it is the current directory of that drive)";
  }
  if (!dir.empty() && IsSlash(dir[0]))
    return " (it begins at the root of whichever drive is current)";
  return std::string();
}

const char* ExampleDriveRoot() { return "E:\\BBS"; }

std::optional<std::string> DriveTableVariable() {
  DWORD n = GetEnvironmentVariableW(L"PETREL_DRIVES", nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(L"PETREL_DRIVES", value.data(), n);
  value.resize(n);
  return Utf8FromWide(value);
}

std::vector<DriveEntry> DefaultDriveTable() {
  std::vector<DriveEntry> table;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    table.push_back(DriveEntry{letter, std::string(1, letter) + ":\\"});
  }
  return table;
}

const char* DefaultDriveTableText() { return "each letter its own drive"; }

// Windows paths are compared without regard to case.
bool RootCovers(const std::string& root, const std::string& path) {
  if (path.size() < root.size() || !SameWindowsName(path.substr(0, root.size()), root)) {
    return false;
  }
  return path.size() == root.size() || root.back() == '\\' || path[root.size()] == '\\';
}

Result<std::string> NativeComponentOf(const std::string& dosComponent) {
  std::string name = WindowsComponent(dosComponent, false);
  if (!name.empty()) return name;
  Failure failure;
  failure.dosError = kPathNotFound;
  failure.reason = "\"" + dosComponent + "\" is no name a Windows file can have";
  return failure;
}

std::string DosComponentOf(const std::string& nativeName) { return Cp437FromUtf8(nativeName); }

std::optional<std::string> NativeSearchName(std::string_view dosName) {
  std::string name = WindowsComponent(dosName, true);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace platform
