// DOS paths on the native file system, the same on both sides. A DOS path is taken
// apart into its drive and components; each component becomes a native name by the
// side's own rule; the components are applied to a base (the drive's root, or the
// current directory) with "." and ".." handled as DOS does, and every component that
// exists is then matched on the native file system ignoring ASCII case.
//
// A DOS path never leads outside its drive's native directory: ".." at the drive's
// root stays at the root.
#include "platform/dos_path.h"

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/drive_table_internal.h"
#include "platform/find_first.h"
#include "platform/native_path_internal.h"
#include "platform/pinned_directory_internal.h"

namespace platform {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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

std::string DosName(std::string_view component) {
  if (component == "." || component == "..") return std::string(component);
  size_t end = component.find_last_not_of(". ");
  return std::string(component.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

bool IsDosDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = UpperAscii(c);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0)) {
    // COM1 to COM9, and with the digit as a superscript (FDh, code page 437's "²"), which
    // Windows takes for a device too.
    return (base[3] >= '1' && base[3] <= '9') || static_cast<unsigned char>(base[3]) == 0xFD;
  }
  return false;
}

namespace {

constexpr const char* kNoCurrentDrive = "the current directory is on no drive";

// A resolution that leads nowhere: the error, the path as given, and why.
Failure PathFailure(int dosError, std::string_view dosPath, std::string reason,
                    std::string nativePath = std::string()) {
  return Failure{dosError, std::string(), std::string(dosPath), std::move(nativePath),
                 std::move(reason)};
}

// The components of a DOS text as native names, in order; the failure of the first
// that cannot be one: a component that is nothing but dots and blanks names no file
// (3), a device name no file either (5).
Result<std::vector<std::string>> NativeComponents(std::string_view dosText) {
  std::vector<std::string> names;
  for (const std::string& given : SplitComponents(dosText, kDosSeparators)) {
    std::string part = DosName(given);
    if (part.empty())
      return PathFailure(kPathNotFound, dosText, "\"" + given + "\" is no file name");
    if (part != "." && part != ".." && IsDosDeviceName(part)) {
      return PathFailure(kAccessDenied, dosText,
                         "\"" + given + "\" names a device in DOS, not a file");
    }
    Result<std::string> native = NativeComponentOf(part);
    if (!native.ok()) return std::move(native).TakeFailure();
    names.push_back(std::move(native).value());
  }
  return names;
}

// A current drive and directory as a path is resolved against it: the process's own,
// or one given as DOS text, whose components may be no native names (the failure,
// which only a path that starts there meets).
struct Place {
  char letter = 0;
  std::string root;
  Result<std::vector<std::string>> below = std::vector<std::string>();
};

std::optional<Place> ProcessPlace() {
  std::optional<CurrentPlace> current = FindCurrentPlace();
  if (!current) return std::nullopt;
  return Place{current->letter, std::move(current->root), std::move(current->below)};
}

// The place a DOS directory text names: its drive, and its components as native names
// below the drive's root; nothing when it names no drive of the table.
std::optional<Place> PlaceOfDosDirectory(std::string_view dosDirectory) {
  dosDirectory = UpToNul(dosDirectory);
  if (dosDirectory.size() < 2 || dosDirectory[1] != ':') return std::nullopt;
  const DriveEntry* drive = FindDrive(dosDirectory[0]);
  if (drive == nullptr) return std::nullopt;
  Place place{drive->letter, drive->root, NativeComponents(dosDirectory.substr(2))};
  if (place.below.ok()) {
    std::vector<std::string> below;
    ApplyComponents(below, place.below.value());
    place.below = std::move(below);
  }
  return place;
}

// The path made absolute as DOS text against the current directory's text (see
// AbsoluteDosPath).
std::string AbsoluteDosText(std::string_view dosPath, std::string_view current) {
  dosPath = UpToNul(dosPath);
  current = UpToNul(current);
  char currentDrive = current.size() >= 2 && current[1] == ':' ? UpperAscii(current[0]) : 0;
  char drive = currentDrive;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    drive = UpperAscii(dosPath[0]);
    dosPath.remove_prefix(2);
  }
  bool absolute = !dosPath.empty() && IsSeparator(dosPath[0]);
  // Without a current drive only "X:\..." is complete as given.
  if (currentDrive == 0 && (drive == 0 || !absolute)) return std::string();
  std::string text{drive, ':'};
  if (!absolute) {
    std::string base(drive == currentDrive ? current.substr(2) : std::string_view());
    if (base.empty() || base.back() != '\\') base += '\\';
    text += base;
  }
  text += dosPath;
  return text;
}

// `placeOf` gives the current place; it is asked only when the path needs it (one
// without a drive, or "X:NAME").
template <typename PlaceOf>
Result<DosPathDetail> ResolveAgainst(std::string_view given, const PlaceOf& placeOf) {
  std::string_view dosPath = UpToNul(given);
  // The pinned directory and its files are reached through the directory held.
  if (std::optional<Result<DosPathDetail>> pinned = ResolveThroughPin(dosPath))
    return std::move(*pinned);
  std::string_view rest = dosPath;
  bool hasDrive = rest.size() >= 2 && rest[1] == ':';
  if (hasDrive) rest = rest.substr(2);
  bool absolute = !rest.empty() && IsSeparator(rest[0]);
  const DriveEntry* drive = nullptr;
  if (hasDrive) {
    drive = FindDrive(dosPath[0]);
    if (drive == nullptr) {
      return PathFailure(kPathNotFound, given,
                         std::string("invalid drive ") + UpperAscii(dosPath[0]) +
                             ": (PETREL_DRIVES " + DriveTableText() + ")");
    }
  }
  std::optional<Place> place;
  // A path without a drive, and "X:NAME", need the current drive.
  if (!hasDrive || !absolute) {
    place = placeOf();
    if (!place) {
      return PathFailure(
          kPathNotFound, given,
          std::string(kNoCurrentDrive) + " (PETREL_DRIVES " + DriveTableText() + ")");
    }
  }
  DosPathDetail detail;
  std::string root = hasDrive ? drive->root : place->root;
  std::vector<std::string> stack;
  // "NAME", and "X:NAME" when X is the current drive, start in the current directory.
  bool fromCurrent =
      !absolute && (!hasDrive || (place->letter == drive->letter && place->root == drive->root));
  if (fromCurrent) {
    if (!place->below.ok()) {
      Failure failure = place->below.failure();
      failure.dosPath = std::string(given);
      return failure;
    }
    stack = place->below.value();
  }
  Result<std::vector<std::string>> names = NativeComponents(rest);
  if (!names.ok()) {
    Failure failure = std::move(names).TakeFailure();
    failure.dosPath = std::string(given);
    return failure;
  }
  ApplyComponents(stack, names.value());
  detail.root = root;

  // Every component is matched on the file system; those of the process's current
  // directory exist as the system spells them and so keep their spelling.
  std::string current = root;
  bool exists = IsDirectory(current);
  for (size_t i = 0; i < stack.size(); ++i) {
    bool last = i + 1 == stack.size();
    if (last) detail.parentExists = exists && IsDirectory(current);
    if (exists) {
      EntryLookup match = MatchEntry(current, stack[i]);
      if (!match.ok()) {
        // A directory that cannot be listed may hold the name in another case: the
        // path is not known, and neither "there" nor "not there" would be true.
        const Failure& why = match.failure();
        return PathFailure(why.dosError, given, why.reason, JoinNative(current, {stack[i]}, 1));
      }
      if (match.value()) {
        stack[i] = *match.value();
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

Result<ResolvedPath> Resolved(Result<DosPathDetail> detail) {
  if (!detail.ok()) return std::move(detail).TakeFailure();
  return ResolvedPath{std::move(detail.value().nativePath), detail.value().parentExists};
}

}  // namespace

Result<DosPathDetail> ResolveDosPathDetail(std::string_view dosPath) {
  return ResolveAgainst(dosPath, [] { return ProcessPlace(); });
}

Result<DosPathDetail> ResolveDosPathDetail(std::string_view dosPath,
                                           std::string_view currentDosDirectory) {
  return ResolveAgainst(dosPath, [&] { return PlaceOfDosDirectory(currentDosDirectory); });
}

Result<ResolvedPath> ResolveDosPath(std::string_view dosPath) {
  return Resolved(ResolveDosPathDetail(dosPath));
}

Result<ResolvedPath> ResolveDosPath(std::string_view dosPath,
                                    std::string_view currentDosDirectory) {
  return Resolved(ResolveDosPathDetail(dosPath, currentDosDirectory));
}

std::string AbsoluteDosPath(std::string_view dosPath) {
  Result<std::string> current = CurrentDosDirectory();
  return AbsoluteDosText(dosPath, current.ok() ? std::string_view(current.value()) : "");
}

std::string AbsoluteDosPath(std::string_view dosPath, std::string_view currentDosDirectory) {
  return AbsoluteDosText(dosPath, currentDosDirectory);
}

std::string WhereDosPathLeads(std::string_view dosPath) {
  Result<DosPathDetail> resolved = ResolveDosPathDetail(dosPath);
  if (!resolved.ok()) return "leads nowhere: " + resolved.failure().reason;
  const DosPathDetail& detail = resolved.value();
  std::string where = "leads to host path " + ShownNativePath(detail.nativePath);
  if (IsDirectory(detail.nativePath)) {
    EntryLookup any = AnyEntryMatches(detail.nativePath, "*.*");
    if (!any.ok()) {
      where += "; " + any.failure().reason;
    } else if (!any.value()) {
      where += ", an empty directory";
    }
  } else if (!detail.parentExists) {
    // The first directory on the way that is missing.
    size_t k = 0;
    while (k < detail.components.size() &&
           IsDirectory(JoinNative(detail.root, detail.components, k)))
      ++k;
    where += ", and there is no directory " + JoinNative(detail.root, detail.components, k);
  } else if (!FindFirst(dosPath)) {
    where += ", which does not exist";
  }
  return where;
}

}  // namespace platform
