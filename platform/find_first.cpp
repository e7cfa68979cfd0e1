// DOS find-first, the same on both sides: the directory resolved as any DOS path, the
// last component matched against its entries with DOS wildcards.
#include "platform/find_first.h"

#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/dos_wildcard.h"
#include "platform/native_path_internal.h"

namespace platform {

namespace {

// A failure of the search itself: false only where DOS would find nothing there (no
// such path, an invalid drive). A path that cannot be looked at (a directory that
// may not be listed, a name Windows keeps for a device) is not taken for one that is
// not there: the search answers true, and the open that follows stops the run with
// the error and its reason.
bool CannotTell(int dosError) { return dosError != kFileNotFound && dosError != kPathNotFound; }

}  // namespace

bool FindFirst(std::string_view dosPattern) {
  dosPattern = UpToNul(dosPattern);
  // The last component is what is searched for; the rest names the directory.
  std::string_view rest = dosPattern;
  size_t prefix = (rest.size() >= 2 && rest[1] == ':') ? 2 : 0;
  size_t lastSep = rest.find_last_of(kDosSeparators);
  size_t nameStart = lastSep == std::string_view::npos || lastSep < prefix ? prefix : lastSep + 1;
  std::string_view dosName = rest.substr(nameStart);
  if (dosName.empty()) return false;
  // The directory: the current one for a bare name, "X:." for "X:NAME".
  std::string dirText(rest.substr(0, nameStart));
  if (dirText.empty() || (dirText.size() == 2 && dirText[1] == ':')) dirText.push_back('.');

  Result<DosPathDetail> resolved = ResolveDosPathDetail(dirText);
  if (!resolved.ok()) return CannotTell(resolved.failure().dosError);
  const DosPathDetail& dir = resolved.value();
  if (!IsDirectory(dir.nativePath)) return false;
  bool atRoot = dir.components.empty();

  if (dosName == "." || dosName == "..") return !atRoot;
  // A name is looked for as DOS reads it; a pattern as it is given.
  std::string searched = HasWildcard(dosName) ? std::string(dosName) : DosName(dosName);
  if (searched.empty()) return false;
  // A device is no file (the open that follows says so).
  if (!HasWildcard(searched) && IsDosDeviceName(searched)) return true;
  std::optional<std::string> name = NativeSearchName(searched);
  if (!name) return false;
  // "." and ".." are entries of every directory but a drive's root.
  if (HasWildcard(*name) && !atRoot && (WildcardMatch(*name, ".") || WildcardMatch(*name, "..")))
    return true;
  EntryLookup entry = HasWildcard(*name) ? AnyEntryMatches(dir.nativePath, *name)
                                         : MatchEntry(dir.nativePath, *name);
  if (!entry.ok()) return CannotTell(entry.failure().dosError);
  return entry.value().has_value();
}

}  // namespace platform
