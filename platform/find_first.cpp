// DOS find-first: the directory resolved as any DOS path, the last component matched
// against its entries with DOS wildcards.
#include "platform/find_first.h"

#include <dirent.h>

#include <string>

#include "platform/dos_path_pieces.h"

namespace platform {

bool FindFirst(std::string_view dosPattern) {
  dosPattern = UpToNul(dosPattern);
  // The last component is what is searched for; the rest names the directory.
  std::string_view rest = dosPattern;
  size_t prefix = (rest.size() >= 2 && rest[1] == ':') ? 2 : 0;
  size_t lastSep = rest.find_last_of(kDosSeparators);
  size_t nameStart = lastSep == std::string_view::npos || lastSep < prefix ? prefix : lastSep + 1;
  std::string_view name = rest.substr(nameStart);
  if (name.empty()) return false;
  // The directory: the current one for a bare name, "X:." for "X:NAME".
  std::string dirText(rest.substr(0, nameStart));
  if (dirText.empty() || (dirText.size() == 2 && dirText[1] == ':')) dirText.push_back('.');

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
