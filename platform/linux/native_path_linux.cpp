// Linux paths: "/" is the one separator ("\" is a character of a name), and names
// are bytes, told apart by case; a DOS component is a Linux name as it is. What the
// DOS path layer needs of the Linux file system (native_path_internal.h) is here.
#include "platform/native_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/dos_wildcard.h"
#include "platform/native_path_internal.h"
#include "platform/retry_interrupted.h"

namespace platform {

std::string_view NativeFileName(std::string_view nativePath) {
  size_t slash = nativePath.find_last_of('/');
  return slash == std::string_view::npos ? nativePath : nativePath.substr(slash + 1);
}

const std::string_view kNativeSeparators = "/";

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

namespace {

// Calls `visit` with the name of every entry of `dir` but "." and "..", until it
// answers false; the failure when the directory cannot be read to its end (opendir or
// readdir refused: a directory that may be written but not listed).
template <typename Visit> Result<void> ReadEntries(const std::string& dir, Visit visit) {
  DIR* d = RetryInterrupted([&] { return opendir(dir.c_str()); });
  int err = d == nullptr ? errno : 0;
  while (d != nullptr) {
    errno = 0;
    dirent* entry = readdir(d);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!visit(candidate)) break;
  }
  if (d != nullptr) closedir(d);
  if (err == 0) return {};
  Failure failure;
  failure.dosError = DosErrorFromOpenErrno(err);
  failure.nativePath = dir;
  failure.reason = "the directory " + dir + " cannot be listed: " + NativeReason(err);
  return failure;
}

}  // namespace

EntryLookup MatchEntry(const std::string& dir, const std::string& name) {
  // A name that exists as spelled is that entry, listed or not.
  struct stat st;
  std::string exact = JoinNative(dir, {name}, 1);
  if (RetryInterrupted([&] { return lstat(exact.c_str(), &st); }) == 0)
    return EntryLookup(std::optional<std::string>(name));
  std::optional<std::string> best;
  Result<void> read = ReadEntries(dir, [&](std::string_view candidate) {
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < std::string_view(*best)))
      best = std::string(candidate);
    return true;
  });
  if (!read.ok()) return std::move(read).TakeFailure();
  return EntryLookup(std::move(best));
}

bool IsDirectory(const std::string& nativePath) {
  struct stat st;
  return RetryInterrupted([&] { return stat(nativePath.c_str(), &st); }) == 0 &&
         S_ISDIR(st.st_mode);
}

EntryLookup AnyEntryMatches(const std::string& dir, const std::string& pattern) {
  std::optional<std::string> found;
  Result<void> read = ReadEntries(dir, [&](std::string_view candidate) {
    if (WildcardMatch(pattern, candidate)) found = std::string(candidate);
    return !found;
  });
  if (!found && !read.ok()) return std::move(read).TakeFailure();
  return EntryLookup(std::move(found));
}

namespace {

// What getcwd gives: empty when it fails (the directory was removed), a text not
// beginning with "/" when the directory is out of the process's reach.
std::string WorkingDirectoryText() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string NativeCurrentDirectory() {
  std::string cwd = WorkingDirectoryText();
  return !cwd.empty() && cwd[0] == '/' ? cwd : std::string();
}

std::string GoneNativeCurrentDirectory() {
  // The system no longer names it; the process's own link still tells where it was.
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
  return was;
}

// An absolute directory with "." and ".." and doubled "/" taken out, and without a
// trailing "/" unless it is "/". When the directory exists, symbolic links are
// resolved too, so that the current directory the system reports (always free of
// links) is found below it.
std::string NativeDriveRoot(std::string_view dir) {
  std::string absolute(dir);
  if (char* real = realpath(absolute.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    return result;
  }
  std::vector<std::string> stack;
  ApplyComponents(stack, SplitComponents(absolute, kNativeSeparators));
  return JoinNative("/", stack, stack.size());
}

// A Linux directory is absolute when it begins with "/".
bool NativeRootIsAbsolute(std::string_view dir) { return !dir.empty() && dir[0] == '/'; }

// "E:" or "E:\BBS" is the drive of a DOS or Windows machine, which has no place here.
std::string NotAbsoluteRemark(std::string_view dir) {
  char letter = dir.empty() ? 0 : UpperAscii(dir[0]);
  if (dir.size() >= 2 && dir[1] == ':' && letter >= 'A' && letter <= 'Z') {
    return " (a drive of DOS or Windows names no directory of Linux)";
  }
  return std::string();
}

const char* ExampleDriveRoot() { return "/srv/bbs"; }

std::optional<std::string> DriveTableVariable() {
  const char* text = std::getenv("PETREL_DRIVES");
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

std::vector<DriveEntry> DefaultDriveTable() { return {DriveEntry{'C', "/"}}; }
const char* DefaultDriveTableText() { return "C=/"; }

bool RootCovers(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

Result<std::string> NativeComponentOf(const std::string& dosComponent) { return dosComponent; }

std::string DosComponentOf(const std::string& nativeName) { return nativeName; }

std::optional<std::string> NativeSearchName(std::string_view dosName) {
  return std::string(dosName);
}

}  // namespace platform
