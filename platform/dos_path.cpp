// DOS paths on the host. A DOS path is taken apart into its drive and components;
// the components are applied to a base (the drive's root, or the host's current
// directory) with "." and ".." handled as DOS does, and every component that exists
// is then matched on the host ignoring ASCII case.
//
// A DOS path never leads outside its drive's host directory: ".." at the drive's root
// stays at the root.
#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/dos_path_internal.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Splits at "/" or "\", skipping empty components.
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

// Applies components to a stack of components below a root: "." stays, ".." goes up
// but never above the root.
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
    if (path.empty() || path.back() != '/') path += '/';
    path += parts[i];
  }
  if (path.empty()) path = "/";
  return path;
}

std::string NativeCurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

// A host directory made absolute (relative to the current directory), with "." and
// ".." and doubled "/" taken out, and without a trailing "/" unless it is "/". When
// the directory exists, symbolic links are resolved too, so that the current
// directory the host reports (always free of links) is found below it.
std::string NormalNativeRoot(std::string_view dir) {
  std::string absolute(dir);
  if (absolute.empty() || absolute[0] != '/') {
    std::string cwd = NativeCurrentDirectory();
    absolute = (cwd.empty() ? std::string("/") : cwd) + "/" + absolute;
  }
  if (char* real = realpath(absolute.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    return result;
  }
  std::vector<std::string> stack;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < absolute.size()) {
    while (i < absolute.size() && absolute[i] == '/') ++i;
    size_t start = i;
    while (i < absolute.size() && absolute[i] != '/') ++i;
    if (i > start) parts.push_back(absolute.substr(start, i - start));
  }
  ApplyComponents(stack, parts);
  return JoinNative("/", stack, stack.size());
}

std::vector<DriveEntry> ParseDriveTable(const char* text) {
  std::vector<DriveEntry> table;
  std::string_view rest = text != nullptr ? text : "";
  bool anyEntryText = false;
  while (!rest.empty() || !anyEntryText) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    anyEntryText = true;
    // "X=HOSTDIR"; anything else is ignored.
    if (entry.size() >= 3 && entry[1] == '=') {
      char letter = UpperAscii(entry[0]);
      bool known = false;
      for (const DriveEntry& e : table) known = known || e.letter == letter;
      // The first entry of a letter counts; a repeated letter is ignored.
      if (letter >= 'A' && letter <= 'Z' && !known) {
        table.push_back(DriveEntry{letter, NormalNativeRoot(entry.substr(2))});
      }
    }
    if (end == std::string_view::npos) break;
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

bool RootCovers(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

// The current drive and the current directory below its root. `known` is false when
// no drive covers the host's current directory or it no longer exists.
struct CurrentPlace {
  bool known = false;
  char letter = 0;
  std::string root;
  std::vector<std::string> below;  // host components below root
};

CurrentPlace FindCurrentPlace() {
  CurrentPlace place;
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty() || cwd[0] != '/') return place;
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
  size_t skip = place.root == "/" ? 0 : place.root.size();
  std::string_view rest = std::string_view(cwd).substr(skip);
  // Components of the host path are split at "/" only.
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '/') ++i;
    size_t start = i;
    while (i < rest.size() && rest[i] != '/') ++i;
    if (i > start) place.below.emplace_back(rest.substr(start, i - start));
  }
  return place;
}

constexpr const char* kNoCurrentDrive = "the current directory is on no drive";

// The spelling of `name` in host directory `dir`: the exact name when that entry
// exists, otherwise the first entry in byte order that matches ignoring ASCII case.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = JoinNative(dir, {name}, 1);
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(d)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!EqualIgnoringCase(candidate, name)) continue;
    if (!best || candidate < std::string_view(*best)) best = std::string(candidate);
  }
  closedir(d);
  return best;
}

bool IsDirectory(const std::string& nativePath) {
  struct stat st;
  return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<DriveEntry>& DriveTable() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage();
}

void ReloadDriveTable() {
  const char* text = std::getenv("PETREL_DRIVES");
  if (text == nullptr || text[0] == '\0') text = "C=/";
  TableStorage() = ParseDriveTable(text);
  gTableLoaded = true;
}

char CurrentDrive() { return FindCurrentPlace().letter; }

std::string CurrentDosDirectory() {
  CurrentPlace place = FindCurrentPlace();
  if (!place.known) return std::string();
  std::string text;
  text += place.letter;
  text += ":\\";
  for (size_t i = 0; i < place.below.size(); ++i) {
    if (i > 0) text += '\\';
    text += place.below[i];
  }
  return text;
}

std::string CurrentDirectoryProblem() {
  if (FindCurrentPlace().known) return std::string();
  const char* table = std::getenv("PETREL_DRIVES");
  std::string tableText =
      table == nullptr || table[0] == '\0' ? std::string("unset, C=/") : std::string(table);
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty() || cwd[0] != '/') {
    // The host no longer names it; the process's own link still tells where it was.
    std::string was;
    char buffer[4096];
    ssize_t n = readlink("/proc/self/cwd", buffer, sizeof buffer - 1);
    if (n > 0) was.assign(buffer, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (was.size() > deleted.size() &&
        was.compare(was.size() - deleted.size(), deleted.size(), deleted) == 0) {
      was.resize(was.size() - deleted.size());
    }
    if (was.empty() || was[0] != '/') was = "(unknown)";
    return "the current directory " + was + " no longer exists (PETREL_DRIVES " + tableText + ")";
  }
  return "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
}

// DOS reads a path as an ASCIIZ text: it ends at its first NUL. A path text taken
// from a board file (a data directory in STATUS.DAT, the message base path in
// QUICKCFG.DAT) may hold one; cut there, so that a component such as ".." NUL "x" is
// never taken for a name while the host, which also stops at the NUL, reads "..".
namespace {
std::string_view UpToNul(std::string_view dosPath) { return dosPath.substr(0, dosPath.find('\0')); }
}  // namespace

DosPathDetail ResolveDosPathDetail(std::string_view dosPath) {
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
      // "X:NAME": relative to the current directory when X is the current drive.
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
  ApplyComponents(stack, SplitComponents(rest));
  detail.root = root;
  detail.components = stack;

  // Every component is matched on the host; those of the current directory exist as
  // the host spells them and so keep their spelling.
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

ResolvedPath ResolveDosPath(std::string_view dosPath) {
  DosPathDetail detail = ResolveDosPathDetail(dosPath);
  ResolvedPath resolved;
  resolved.dosError = detail.dosError;
  resolved.reason = detail.reason;
  resolved.nativePath = detail.nativePath;
  resolved.parentExists = detail.parentExists;
  return resolved;
}

namespace {

bool HasWildcard(std::string_view s) {
  return s.find('*') != std::string_view::npos || s.find('?') != std::string_view::npos;
}

}  // namespace

bool FindFirst(std::string_view dosPattern) {
  dosPattern = UpToNul(dosPattern);
  // The last component is what is searched for; the rest names the directory.
  std::string_view rest = dosPattern;
  size_t prefix = (rest.size() >= 2 && rest[1] == ':') ? 2 : 0;
  size_t lastSep = std::string_view::npos;
  for (size_t i = prefix; i < rest.size(); ++i) {
    if (IsSeparator(rest[i])) lastSep = i;
  }
  size_t nameStart = lastSep == std::string_view::npos ? prefix : lastSep + 1;
  std::string_view name = rest.substr(nameStart);
  if (name.empty()) return false;
  std::string dirText(rest.substr(0, nameStart));
  if (dirText.empty())
    dirText = ".";
  else if (dirText.size() == 2 && dirText[1] == ':')
    dirText += ".";

  DosPathDetail dir = ResolveDosPathDetail(dirText);
  if (dir.dosError != 0 || !IsDirectory(dir.nativePath)) return false;
  bool atRoot = dir.components.empty();

  if (name == "." || name == "..") return !atRoot;
  if (!HasWildcard(name)) {
    return MatchEntry(dir.nativePath, std::string(name)).has_value();
  }
  // "." and ".." are entries of every directory but a drive's root.
  if (!atRoot && (WildcardMatch(name, ".") || WildcardMatch(name, ".."))) return true;
  DIR* d = opendir(dir.nativePath.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(d)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (WildcardMatch(name, candidate)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace platform
