/*
 * Builds one-line explanations of DOS paths, headed by the program's name, and returns them
 * without writing them. NativePathHint and StoredPathLine answer an empty string when there is
 * nothing to explain, so a caller can tell that no line is due. StoredPathLine first lets
 * BaseOfStoredPath class the text, then resolves it from the current run's position to suggest a
 * full path.
 */
#include "common/path_diagnostics.h"

#include <optional>

#include "common/directory_text.h"
#include "common/run_time_error.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"

namespace common {

std::string DosPathLine(std::string_view dosPath) {
  return ProgramName() + ": " + std::string(dosPath) + " " + platform::WhereDosPathLeads(dosPath);
}

std::string NativePathHint(std::string_view given, std::string_view role,
                           std::string_view example) {
  if (given.empty() || given[0] != '/') return {};
  return ProgramName() + ": " + std::string(given) + " looks like a path of this machine; " +
         std::string(role) + " is a DOS path of the board, such as " + std::string(example);
}

StoredPathBase BaseOfStoredPath(std::string_view dir) {
  dir = platform::UpToNul(dir);
  bool hasDrive = dir.size() >= 2 && dir[1] == ':';
  std::string_view rest = hasDrive ? dir.substr(2) : dir;
  bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // An empty text and a bare "C:" both leave rest empty, so they count as taken from the current
  // directory, as "C:MB\" does.
  if (!rooted) return StoredPathBase::kCurrentDirectory;
  if (hasDrive || platform::DriveTable().size() <= 1) return StoredPathBase::kFull;
  return StoredPathBase::kCurrentDrive;
}

std::string StoredPathLine(std::string_view dir, std::string_view stored) {
  StoredPathBase base = BaseOfStoredPath(dir);
  if (base == StoredPathBase::kFull) return {};
  // Where it leads from here, as a full path, when it leads to a directory of the drives.
  std::string here(platform::UpToNul(dir));
  // Resolving may fail, or lead to no directory that has a DOS path; here then keeps the text as
  // stored, up to its NUL, and the line shows that instead of a full path.
  platform::Result<platform::ResolvedPath> resolved = platform::ResolveDosPath(here);
  std::optional<platform::RealDirectory> real;
  if (resolved.ok()) real = platform::RealDirectoryOf(resolved.value().nativePath);
  if (real && !real->dosPath.empty()) here = WithTrailingBackslash(real->dosPath);
  return ProgramName() + ": " + std::string(platform::UpToNul(dir)) +
         (base == StoredPathBase::kCurrentDrive
              ? " names no drive" + std::string(stored) +
                    ": petrel takes it on the drive it runs on"
              : " is not a full path" + std::string(stored) +
                    ": petrel takes it from the directory it runs in") +
         " (from here it is " + here + "); give " + here +
         " for that directory wherever petrel runs";
}

}  // namespace common
