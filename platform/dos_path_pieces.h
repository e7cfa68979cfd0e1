// The pieces the files of the DOS path layer share (dos_path, drive_table, find_first,
// file_identity), on both sides: the separators, the component splitter, the current
// place on the drive table; and what each side fills for its own file system
// (native_path.cpp on Linux, windows/native_path_windows.cpp on Windows): native
// joins and matches, the native current directory, the drive table's native roots,
// and how a DOS component becomes a native name and back. Used inside platform/ only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path_internal.h"
#include "platform/dos_text.h"
#include "platform/drive_table.h"

namespace platform {

// ---- Shared by both sides (dos_path.cpp, drive_table.cpp) ----

// DOS takes "\\" and "/" alike between components.
constexpr std::string_view kDosSeparators = "\\/";
bool IsSeparator(char c);  // a DOS separator

// Splits a text into its components at any of `separators`, skipping empty ones:
// a DOS path at kDosSeparators, a native path at kNativeSeparators.
std::vector<std::string> SplitComponents(std::string_view text, std::string_view separators);
// Applies components to a stack of components below a root: "." stays, ".." goes up
// but never above the root.
void ApplyComponents(std::vector<std::string>& stack, const std::vector<std::string>& parts);
// A component as DOS reads a file name: without its trailing dots and blanks ("NAME."
// and "NAME " are "NAME"); "." and ".." as they are. Empty for one made only of dots
// and blanks, which names no file.
std::string DosName(std::string_view component);
// True for a name DOS (and Windows) keeps for a device in every directory, with any
// extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, and
// COM and LPT with the superscript digit FDh ("²"), which Windows takes for one too.
bool IsDosDeviceName(std::string_view name);

// The drive of a letter (either case) in the table; null when the table lacks it.
const DriveEntry* FindDrive(char letter);
// The drive whose root is the longest that covers the native path; null when none does.
const DriveEntry* DriveCovering(const std::string& nativePath);

// A current drive and directory: the process's own (FindCurrentPlace) or one given
// as DOS text. `letter` is 0 when there is no current drive; `known` is false then,
// and also when the directory's components cannot be native names (dosError and
// reason say why).
struct CurrentPlace {
  bool known = false;
  int dosError = 0;
  std::string reason;
  char letter = 0;
  std::string root;
  std::vector<std::string> below;  // native components below root
  std::string dosText;             // the directory as DOS text ("C:\QBBS")
};
CurrentPlace FindCurrentPlace();

// "X:\" and the native components as DOS text, joined with "\".
std::string DosDirectoryText(char letter, const std::vector<std::string>& below);
// A native directory (absolute, free of links) as DOS text on the drive whose root is
// the longest that covers it ("C:\QBBS"); empty when it lies on no drive.
std::string DosDirectoryOnDrives(const std::string& nativePath);

// ---- Filled by each side for its own file system ----

// The separators of a native path.
extern const std::string_view kNativeSeparators;
// root + the native separator + the first `count` parts.
std::string JoinNative(const std::string& root, const std::vector<std::string>& parts,
                       size_t count);
// What a look for a name among a directory's entries found: the entry's spelling, or
// nothing when no entry matches; or, when the directory could not be read
// (listing it was refused), the failure, which is never taken for "not there".
struct EntryLookup {
  std::optional<std::string> spelling;
  int dosError = 0;
  std::string reason;
};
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
// Given only directories that NativeRootProblem takes.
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

// A DOS component as a native name; when none can be made of it, dosError and reason.
struct NativeComponent {
  int dosError = 0;
  std::string reason;
  std::string name;
};
NativeComponent NativeComponentOf(const std::string& dosComponent);
// A native name as DOS text.
std::string DosComponentOf(const std::string& nativeName);
// The last component of a find-first pattern as a native pattern; nothing when no
// entry can match it.
std::optional<std::string> NativeSearchName(std::string_view dosName);

}  // namespace platform
