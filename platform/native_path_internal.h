// What the DOS path layer, the drive table and find-first need of the native file
// system, each side for its own (linux/native_path_linux.cpp,
// windows/native_path_windows.cpp): native joins and a case-blind match of an entry,
// the native current directory, the drive table's native roots and PETREL_DRIVES as
// the environment holds it, and how a DOS component becomes a native name and back.
// Used inside platform/ only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_table.h"
#include "platform/result.h"

namespace platform {

// The separators of a native path.
extern const std::string_view kNativeSeparators;
// root + the native separator + the first `count` parts.
std::string JoinNative(const std::string& root, const std::vector<std::string>& parts,
                       size_t count);

// What a look for a name among a directory's entries found: the entry's spelling, or
// nothing when no entry matches. It fails when the directory could not be read
// (listing it was refused), which is never taken for "not there"; the failure's
// reason names the directory.
using EntryLookup = Result<std::optional<std::string>>;
// The spelling of `name` in native directory `dir`: the entry of exactly that name
// when there is one (found without listing the directory), otherwise the first entry
// in byte order that matches ignoring ASCII case.
EntryLookup MatchEntry(const std::string& dir, const std::string& name);
bool IsDirectory(const std::string& nativePath);
// An entry of native directory `dir` (other than "." and "..") that matches the DOS
// wildcard pattern, if any.
EntryLookup AnyEntryMatches(const std::string& dir, const std::string& pattern);

// The native current directory, absolute; empty when the system no longer names it
// or it no longer exists.
std::string NativeCurrentDirectory();
// Where the current directory was when it no longer exists; "(unknown)" when not
// even that is known.
std::string GoneNativeCurrentDirectory();

// A drive's directory as PETREL_DRIVES gives it, made normal (and free of links when
// it exists); empty when no directory can be made of it (the entry is then ignored).
// Given only directories that NativeRootIsAbsolute takes.
std::string NativeDriveRoot(std::string_view dir);
// Whether a drive's directory as PETREL_DRIVES gives it is absolute; one that is not
// would lead elsewhere from each directory a program runs in, and is refused. The
// remark says more of one that is not, when there is more to say (" (...)"), or is
// empty.
bool NativeRootIsAbsolute(std::string_view dir);
std::string NotAbsoluteRemark(std::string_view dir);
// A drive's directory as an example in a diagnostic ("/srv/bbs" on Linux).
const char* ExampleDriveRoot();
// PETREL_DRIVES as the environment holds it, nothing when it is unset: on Windows read
// as UTF-16 and given as UTF-8, so that every Windows name reaches the table as it is.
std::optional<std::string> DriveTableVariable();
// The table when PETREL_DRIVES is unset or empty, and how the start-up check names it
// ("C=/" on Linux).
std::vector<DriveEntry> DefaultDriveTable();
const char* DefaultDriveTableText();
// True when the native path is the drive root or lies below it.
bool RootCovers(const std::string& root, const std::string& nativePath);

// A DOS component as a native name; it fails (3) when none can be made of it.
Result<std::string> NativeComponentOf(const std::string& dosComponent);
// A native name as DOS text.
std::string DosComponentOf(const std::string& nativeName);
// The last component of a find-first pattern as a native pattern; nothing when no
// entry can match it.
std::optional<std::string> NativeSearchName(std::string_view dosName);

}  // namespace platform
