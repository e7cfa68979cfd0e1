// DOS paths on Windows. The drive table maps DOS letters to Windows directories
// ("C=D:\BBS"); a DOS path is taken apart into its drive and components, applied to
// a base (the drive's directory, or the current directory) with "." and ".." handled
// as DOS does, and every component that exists is then matched without regard to
// case, as Windows itself matches names.
//
// Unset or empty, PETREL_DRIVES gives every letter its own Windows drive: "C:" is
// C:\, "D:" is D:\ (the board's DOSBox mounting "mount c c:\").
//
// Windows reads more into a name than DOS does: a device name (CON, NUL, AUX, PRN,
// COM1..9, LPT1..9, with any extension) opens a device in any directory, ":" names
// a stream of a file, and trailing dots and blanks are dropped. The components are
// therefore checked here and handed to Windows with the "\\?\" prefix, which takes
// them as they are: a device name is refused (5), a name with a character that a
// Windows name cannot hold is not found (3), trailing dots and blanks are cut as DOS
// cuts them ("NAME." is "NAME").
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"
#include "platform/dos_path_internal.h"
#include "platform/drive_table.h"
#include "platform/find_first.h"
#include "platform/windows/windows_text.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Windows compares names without regard to case beyond ASCII too.
bool SameWindowsName(std::string_view a, std::string_view b) {
  std::wstring wa = WideFromUtf8(a), wb = WideFromUtf8(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
  }
  return parts;
}

void ApplyComponents(std::vector<std::string>& stack, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(part);
  }
}

std::string JoinNative(const std::string& root, const std::vector<std::string>& parts,
                       size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    if (path.empty() || path.back() != '\\') path += '\\';
    path += parts[i];
  }
  return path;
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

std::string NativeCurrentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return std::string();
  std::wstring dir(n, L'\0');
  n = GetCurrentDirectoryW(n, dir.data());
  dir.resize(n);
  return FullNativePath(Utf8FromWide(dir));
}

bool IsDirectory(const std::string& nativePath) {
  DWORD attributes = GetFileAttributesW(ApiPath(nativePath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<DriveEntry> ParseDriveTable(const char* text) {
  std::vector<DriveEntry> table;
  std::string_view rest = text != nullptr ? text : "";
  for (;;) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    if (entry.size() >= 3 && entry[1] == '=') {
      char letter = UpperAscii(entry[0]);
      bool known = false;
      for (const DriveEntry& e : table) known = known || e.letter == letter;
      std::string root = FullNativePath(entry.substr(2));
      if (letter >= 'A' && letter <= 'Z' && !known && !root.empty()) {
        table.push_back(DriveEntry{letter, root});
      }
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return table;
}

// Unset: each letter is the Windows drive of that letter.
std::vector<DriveEntry> DriveByDrive() {
  std::vector<DriveEntry> table;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    table.push_back(DriveEntry{letter, std::string(1, letter) + ":\\"});
  }
  return table;
}

std::vector<DriveEntry>& TableStorage() {
  static std::vector<DriveEntry> table;
  return table;
}
bool gTableLoaded = false;

const DriveEntry* FindDrive(char letter) {
  letter = UpperAscii(letter);
  for (const DriveEntry& e : DriveTable()) {
    if (e.letter == letter) return &e;
  }
  return nullptr;
}

// Windows paths are compared without regard to case.
bool RootCovers(const std::string& root, const std::string& path) {
  if (path.size() < root.size() || !SameWindowsName(path.substr(0, root.size()), root)) {
    return false;
  }
  return path.size() == root.size() || root.back() == '\\' || path[root.size()] == '\\';
}

struct CurrentPlace {
  bool known = false;
  char letter = 0;
  std::string root;
  std::vector<std::string> below;  // Windows components below root
};

CurrentPlace FindCurrentPlace() {
  CurrentPlace place;
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty() || !IsDirectory(cwd)) return place;
  const DriveEntry* best = nullptr;
  for (const DriveEntry& e : DriveTable()) {
    if (RootCovers(e.root, cwd) && (best == nullptr || e.root.size() > best->root.size())) {
      best = &e;
    }
  }
  if (best == nullptr) return place;
  place.known = true;
  place.letter = best->letter;
  place.root = best->root;
  for (std::string& part : SplitComponents(std::string_view(cwd).substr(place.root.size()))) {
    place.below.push_back(std::move(part));
  }
  return place;
}

constexpr const char* kNoCurrentDrive = "the current directory is on no drive";

// The spelling of `name` in Windows directory `dir`: the entry Windows finds by that
// name (its own spelling); where a directory tells case apart and has no entry of
// exactly that name, the first entry in byte order that matches ignoring ASCII case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(ApiPath(JoinNative(dir, {name}, 1)).c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    std::string spelling = Utf8FromWide(found.cFileName);
    // A name found by its short (8.3) form is taken by the name given.
    if (SameWindowsName(spelling, name)) return spelling;
    return name;
  }
  h = FindFirstFileExW(ApiPath(JoinNative(dir, {"*"}, 1)).c_str(), FindExInfoBasic, &found,
                       FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> best;
  do {
    std::string candidate = Utf8FromWide(found.cFileName);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = candidate;
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return best;
}

bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = UpperAscii(c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0)) {
    return base[3] >= '1' && base[3] <= '9';
  }
  return false;
}

// A DOS component as a Windows name: trailing dots and blanks cut (as DOS reads
// "NAME."), code page 437 as UTF-8. Empty when no Windows name can be made of it.
std::string WindowsComponent(const std::string& dos, bool wildcardsAllowed) {
  if (dos == "." || dos == "..") return dos;
  std::string name = dos;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|') return std::string();
    if (!wildcardsAllowed && (c == '*' || c == '?')) return std::string();
  }
  return Utf8FromCp437(name);
}

}  // namespace

const std::vector<DriveEntry>& DriveTable() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage();
}

void ReloadDriveTable() {
  const char* text = std::getenv("PETREL_DRIVES");
  TableStorage() = (text == nullptr || text[0] == '\0') ? DriveByDrive() : ParseDriveTable(text);
  gTableLoaded = true;
}

std::string CurrentDosDirectory() {
  CurrentPlace place = FindCurrentPlace();
  if (!place.known) return std::string();
  std::string text;
  text += place.letter;
  text += ":\\";
  for (size_t i = 0; i < place.below.size(); ++i) {
    if (i > 0) text += '\\';
    text += Cp437FromUtf8(place.below[i]);
  }
  return text;
}

std::string CurrentDirectoryProblem() {
  if (FindCurrentPlace().known) return std::string();
  const char* table = std::getenv("PETREL_DRIVES");
  std::string tableText = table == nullptr || table[0] == '\0'
                              ? std::string("unset, each letter its own drive")
                              : std::string(table);
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty()) cwd = "(unknown)";
  if (!IsDirectory(cwd)) {
    return "the current directory " + cwd + " no longer exists (PETREL_DRIVES " + tableText + ")";
  }
  return "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
}

namespace {
std::string_view UpToNul(std::string_view dosPath) { return dosPath.substr(0, dosPath.find('\0')); }

DosPathDetail ResolveDetail(std::string_view dosPath) {
  dosPath = UpToNul(dosPath);
  DosPathDetail detail;
  std::string_view rest = dosPath;
  std::string root;
  std::vector<std::string> stack;
  bool hasDrive = rest.size() >= 2 && rest[1] == ':';
  if (hasDrive) {
    const DriveEntry* drive = FindDrive(rest[0]);
    if (drive == nullptr) {
      detail.dosError = kPathNotFound;
      detail.reason = "invalid drive";
      return detail;
    }
    rest = rest.substr(2);
    root = drive->root;
    bool absolute = !rest.empty() && IsSeparator(rest[0]);
    if (!absolute) {
      CurrentPlace place = FindCurrentPlace();
      if (!place.known) {
        detail.dosError = kPathNotFound;
        detail.reason = kNoCurrentDrive;
        return detail;
      }
      if (place.letter == drive->letter && place.root == drive->root) stack = place.below;
    }
  } else {
    CurrentPlace place = FindCurrentPlace();
    if (!place.known) {
      detail.dosError = kPathNotFound;
      detail.reason = kNoCurrentDrive;
      return detail;
    }
    root = place.root;
    bool absolute = !rest.empty() && IsSeparator(rest[0]);
    if (!absolute) stack = place.below;
  }
  std::vector<std::string> parts = SplitComponents(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = WindowsComponent(parts[i], false);
    if (name.empty()) {
      detail.dosError = kPathNotFound;
      detail.reason = "\"" + parts[i] + "\" is no name a Windows file can have";
      return detail;
    }
    if (name != "." && name != ".." && IsDeviceName(name)) {
      detail.dosError = kAccessDenied;
      detail.reason = "\"" + parts[i] + "\" names a device on Windows, not a file";
      return detail;
    }
    parts[i] = name;
  }
  ApplyComponents(stack, parts);
  detail.root = root;

  std::string current = root;
  bool exists = IsDirectory(current);
  for (size_t i = 0; i < stack.size(); ++i) {
    bool last = i + 1 == stack.size();
    if (last) detail.parentExists = exists && IsDirectory(current);
    if (exists) {
      std::optional<std::string> match = MatchEntry(current, stack[i]);
      if (match) {
        stack[i] = *match;
      } else {
        exists = false;
      }
    }
    current = JoinNative(current, {stack[i]}, 1);
    if (exists && !last && !IsDirectory(current)) exists = false;
  }
  if (stack.empty()) detail.parentExists = exists;
  detail.components = stack;
  detail.nativePath = current;
  return detail;
}

}  // namespace

DosPathDetail ResolveDosPathDetail(std::string_view dosPath) { return ResolveDetail(dosPath); }

ResolvedPath ResolveDosPath(std::string_view dosPath) {
  DosPathDetail detail = ResolveDosPathDetail(dosPath);
  ResolvedPath resolved;
  resolved.dosError = detail.dosError;
  resolved.reason = detail.reason;
  resolved.nativePath = detail.nativePath;
  resolved.parentExists = detail.parentExists;
  return resolved;
}

bool FindFirst(std::string_view dosPattern) {
  dosPattern = UpToNul(dosPattern);
  std::string_view rest = dosPattern;
  size_t prefix = (rest.size() >= 2 && rest[1] == ':') ? 2 : 0;
  size_t lastSep = std::string_view::npos;
  for (size_t i = prefix; i < rest.size(); ++i) {
    if (IsSeparator(rest[i])) lastSep = i;
  }
  size_t nameStart = lastSep == std::string_view::npos ? prefix : lastSep + 1;
  std::string_view dosName = rest.substr(nameStart);
  if (dosName.empty()) return false;
  std::string dirText(rest.substr(0, nameStart));
  if (dirText.empty())
    dirText = ".";
  else if (dirText.size() == 2 && dirText[1] == ':')
    dirText += ".";

  DosPathDetail dir = ResolveDosPathDetail(dirText);
  if (dir.dosError != 0 || !IsDirectory(dir.nativePath)) return false;
  bool atRoot = dir.components.empty();

  if (dosName == "." || dosName == "..") return !atRoot;
  std::string name = WindowsComponent(std::string(dosName), true);
  if (name.empty()) return false;
  if (!HasWildcard(name)) {
    if (IsDeviceName(name)) return false;
    return MatchEntry(dir.nativePath, name).has_value();
  }
  if (!atRoot && (WildcardMatch(name, ".") || WildcardMatch(name, ".."))) return true;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(ApiPath(JoinNative(dir.nativePath, {"*"}, 1)).c_str(),
                              FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    std::string candidate = Utf8FromWide(found.cFileName);
    if (candidate == "." || candidate == "..") continue;
    if (WildcardMatch(name, candidate)) {
      any = true;
      break;
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return any;
}

}  // namespace platform
