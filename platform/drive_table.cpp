// The drive table and the current place on it, the same on both sides; the native
// roots, the default table and the native current directory are each side's
// (native_path.cpp, windows/native_path_windows.cpp).
#include "platform/drive_table.h"

#include <string_view>

#include "platform/dos_path_pieces.h"

namespace platform {

namespace {

struct ParsedTable {
  std::vector<DriveEntry> drives;
  std::vector<DriveEntryProblem> problems;
};

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The same native directory: each covers the other (on Windows, ignoring case).
bool SameRoot(const std::string& a, const std::string& b) {
  return RootCovers(a, b) && RootCovers(b, a);
}

ParsedTable ParseDriveTable(std::string_view text) {
  ParsedTable parsed;
  // The letters given so far, refused or not: the directory as given, and as taken
  // (empty when refused).
  struct Given {
    char letter;
    std::string_view dir;
    std::string root;
  };
  std::vector<Given> given;
  auto problem = [&](std::string_view entry, DriveEntryFault fault, std::string reason) {
    bool refused = fault != DriveEntryFault::kMalformed && fault != DriveEntryFault::kRepeated;
    parsed.problems.push_back(DriveEntryProblem{std::string(entry), fault, refused, reason});
  };
  std::string_view rest = text;
  for (;;) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    char letter = entry.empty() ? 0 : UpperAscii(entry[0]);
    std::string_view dir = entry.size() >= 2 ? entry.substr(2) : std::string_view();
    bool wellFormed = letter >= 'A' && letter <= 'Z' && entry.size() >= 2 && entry[1] == '=';
    if (entry.empty()) {
      // ";;" and a ";" at the end separate nothing.
    } else if (IsQuote(entry.front()) || IsQuote(entry.back()) ||
               (wellFormed && !dir.empty() && IsQuote(dir.front()))) {
      // Quotes of a shell or a settings file that were taken as part of the text.
      std::string bare;
      for (char c : entry)
        if (!IsQuote(c)) bare += c;
      problem(entry, DriveEntryFault::kQuoted, "the quotes are part of the text; write " + bare);
    } else if (!wellFormed) {
      problem(
          entry, DriveEntryFault::kMalformed,
          std::string("not X=DIRECTORY with X a drive letter, such as C=") + ExampleDriveRoot());
    } else if (dir.empty()) {
      problem(entry, DriveEntryFault::kMalformed,
              std::string("no directory after ") + letter + "=");
    } else {
      const Given* earlier = nullptr;
      for (const Given& g : given)
        if (g.letter == letter && earlier == nullptr) earlier = &g;
      std::string root = NativeRootIsAbsolute(dir) ? NativeDriveRoot(dir) : std::string();
      if (earlier != nullptr) {
        bool same = dir == earlier->dir ||
                    (!root.empty() && !earlier->root.empty() && SameRoot(root, earlier->root));
        if (same) {
          problem(entry, DriveEntryFault::kRepeated,
                  std::string("drive ") + letter + ": is given that directory already");
        } else {
          problem(entry, DriveEntryFault::kSecondRoot,
                  std::string("drive ") + letter + ": is given " + std::string(earlier->dir) +
                      " already, and which of the two is meant is not known");
        }
      } else if (!NativeRootIsAbsolute(dir)) {
        problem(entry, DriveEntryFault::kNotAbsolute,
                "its directory " + std::string(dir) + " is not absolute" + NotAbsoluteRemark(dir) +
                    ", so it would lead elsewhere from each directory a program runs in; give "
                    "the full path, such as " +
                    std::string(1, letter) + "=" + ExampleDriveRoot());
        given.push_back(Given{letter, dir, std::string()});
      } else if (root.empty()) {
        problem(entry, DriveEntryFault::kMalformed, "no directory can be made of it");
        given.push_back(Given{letter, dir, std::string()});
      } else {
        parsed.drives.push_back(DriveEntry{letter, root});
        given.push_back(Given{letter, dir, root});
      }
    }
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return parsed;
}

ParsedTable& TableStorage() {
  static ParsedTable table;
  return table;
}
bool gTableLoaded = false;

}  // namespace

const std::vector<DriveEntry>& DriveTable() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage().drives;
}

const std::vector<DriveEntryProblem>& DriveTableProblems() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage().problems;
}

void ReloadDriveTable() {
  std::optional<std::string> text = DriveTableVariable();
  if (!text || text->empty()) {
    TableStorage() = ParsedTable{DefaultDriveTable(), {}};
  } else {
    TableStorage() = ParseDriveTable(*text);
  }
  gTableLoaded = true;
}

std::string DriveEntryProblemLine(const DriveEntryProblem& problem) {
  return "PETREL_DRIVES entry '" + problem.entry + "' " +
         (problem.refused ? "refused: " : "ignored: ") + problem.reason;
}

std::string DriveTableText() {
  std::optional<std::string> table = DriveTableVariable();
  return !table || table->empty() ? std::string("unset, ") + DefaultDriveTableText() : *table;
}

const DriveEntry* FindDrive(char letter) {
  letter = UpperAscii(letter);
  for (const DriveEntry& e : DriveTable()) {
    if (e.letter == letter) return &e;
  }
  return nullptr;
}

const DriveEntry* DriveCovering(const std::string& nativePath) {
  const DriveEntry* best = nullptr;
  for (const DriveEntry& e : DriveTable()) {
    if (RootCovers(e.root, nativePath) && (best == nullptr || e.root.size() > best->root.size())) {
      best = &e;
    }
  }
  return best;
}

std::string DosDirectoryText(char letter, const std::vector<std::string>& below) {
  std::string text{letter, ':', '\\'};
  for (size_t i = 0; i < below.size(); ++i) {
    if (i > 0) text += '\\';
    text += DosComponentOf(below[i]);
  }
  return text;
}

std::string DosDirectoryOnDrives(const std::string& nativePath) {
  const DriveEntry* best = DriveCovering(nativePath);
  if (best == nullptr) return std::string();
  std::string_view below = std::string_view(nativePath).substr(best->root.size());
  return DosDirectoryText(best->letter, SplitComponents(below, kNativeSeparators));
}

CurrentPlace FindCurrentPlace() {
  CurrentPlace place;
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty()) return place;
  const DriveEntry* best = DriveCovering(cwd);
  if (best == nullptr) return place;
  place.known = true;
  place.letter = best->letter;
  place.root = best->root;
  place.below = SplitComponents(std::string_view(cwd).substr(place.root.size()), kNativeSeparators);
  place.dosText = DosDirectoryText(place.letter, place.below);
  return place;
}

std::string CurrentDosDirectory() {
  CurrentPlace place = FindCurrentPlace();
  return place.known ? place.dosText : std::string();
}

std::string CurrentDirectoryProblem() {
  if (FindCurrentPlace().known) return std::string();
  std::string tableText = DriveTableText();
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty()) {
    return "the current directory " + GoneNativeCurrentDirectory() +
           " no longer exists (PETREL_DRIVES " + tableText + ")";
  }
  return "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
}

}  // namespace platform
