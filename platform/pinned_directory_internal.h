// The pinned directory (pinned_directory.h) as the DOS path layer and the diagnostics
// use it (pinned_directory.cpp), and what each side does to hold a directory open for
// the run (linux/pinned_directory_linux.cpp, windows/pinned_directory_windows.cpp).
// Used inside platform/ only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path_internal.h"
#include "platform/file_identity.h"
#include "platform/result.h"

namespace platform {

struct PinnedDirectory {
  std::string dosText;  // the DOS directory text as it was pinned ("C:\QBBS\NODE1\")
  // The native path that reaches the directory held, whatever its name leads to now
  // ("/proc/self/fd/N" on Linux, the directory's final path on Windows).
  std::string reaching;
  std::string shown;     // the directory's own path when it was pinned, for diagnostics
  DosPathDetail detail;  // the text's resolution when it was pinned
};

// The directory pinned; null when none is.
const PinnedDirectory* Pinned();

// A DOS path made of the pinned text and at most one file name, resolved through the
// directory held (it fails when the directory held cannot be listed); nothing for any
// other path.
std::optional<Result<DosPathDetail>> ResolveThroughPin(std::string_view dosPath);

// A native path as a diagnostic names it: one through the directory held shows the
// directory's own path.
std::string ShownNativePath(const std::string& nativePath);

// ---- Each side's own ----

// A directory opened for the run: the native path that reaches it from then on, and
// what it is.
struct DirectoryHeldForRun {
  std::string reaching;
  FileIdentity identity;
};
// Opens the directory at `nativePath` (links followed) and keeps it open until the
// process ends; the failure has the DOS error number and the reason.
Result<DirectoryHeldForRun> HoldDirectoryForRun(const std::string& nativePath);

}  // namespace platform
