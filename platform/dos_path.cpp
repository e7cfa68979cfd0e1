// DOS paths on the native file system. A DOS path is taken apart into its drive and
// components; the components are applied to a base (the drive's root, or the current
// directory) with "." and ".." handled as DOS does, and every component that exists
// is then matched on the native file system ignoring ASCII case.
//
// A DOS path never leads outside its drive's native directory: ".." at the drive's
// root stays at the root.
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/ascii_case.h"
#include "platform/dos_path_pieces.h"

namespace platform {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a text into its components at any of `separators`, skipping empty ones:
// a DOS path at "\\" or "/", a native path at "/".
std::vector<std::string> SplitComponents(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    i = text.find_first_not_of(separators, i);
    if (i == std::string_view::npos) break;
    size_t end = text.find_first_of(separators, i);
    if (end == std::string_view::npos) end = text.size();
    parts.emplace_back(text.substr(i, end - i));
    i = end;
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

namespace {
constexpr const char* kNoCurrentDrive = "the current directory is on no drive";
}  // namespace

// DOS reads a path as an ASCIIZ text: it ends at its first NUL. A path text taken
// from a board file (a data directory in STATUS.DAT, the message base path in
// QUICKCFG.DAT) may hold one; cut there, so that a component such as ".." NUL "x" is
// never taken for a name while the host, which also stops at the NUL, reads "..".
std::string_view UpToNul(std::string_view dosPath) { return dosPath.substr(0, dosPath.find('\0')); }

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
  ApplyComponents(stack, SplitComponents(rest, kDosSeparators));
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

}  // namespace platform
