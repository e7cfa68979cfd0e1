// The drive table and the current place on it, the same on both sides; the native
// roots, the default table and the native current directory are each side's
// (native_path.cpp, windows/native_path_windows.cpp).
#include "platform/drive_table.h"

#include <string_view>

#include "platform/ascii_case.h"
#include "platform/dos_errors.h"
#include "platform/dos_path_internal.h"
#include "platform/drive_table_internal.h"
#include "platform/native_path_internal.h"

namespace platform {

namespace {

// Turns the text of PETREL_DRIVES into a list of drives and a list of problems, and translates
// native directories into drive letters and DOS text. Both lists come from one parse, kept in one
// static object that is filled on first access and replaced as a whole on reload. Lookups by
// letter and by covering root read that object. The current directory is found by asking the
// system for the native one, picking the drive that covers it and splitting what lies below the
// root.
struct ParsedTable {
  std::vector<DriveEntry> drives;
  std::vector<DriveEntryProblem> problems;
};

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The same native directory: each covers the other (on Windows, ignoring case).
bool SameRoot(const std::string& a, const std::string& b) {
  return RootCovers(a, b) && RootCovers(b, a);
}

// What the words of an entry's problem are made of: the entry, its letter (upper
// case) and directory, and the directory its letter was given before.
struct EntryParts {
  // The views point into the text being parsed and hold only as long as it does; ProblemOf copies
  // what it keeps into strings.
  std::string_view entry;
  char letter;
  std::string_view dir;
  std::string_view earlier;
};

// Each fault of an entry: whether a program runs with it, and its words.
struct FaultWords {
  DriveEntryFault fault;
  bool refused;
  // Plain function pointers, which lambdas without captures convert to, so the table below can be
  // constexpr.
  std::string (*reason)(const EntryParts&);
};
constexpr FaultWords kFaultWords[] = {
    {DriveEntryFault::kMalformed, false,
     [](const EntryParts&) {
       return std::string("not X=DIRECTORY with X a drive letter, such as C=") + ExampleDriveRoot();
     }},
    {DriveEntryFault::kNoDirectory, false,
     [](const EntryParts& p) { return std::string("no directory after ") + p.letter + "="; }},
    {DriveEntryFault::kUnusable, false,
     [](const EntryParts&) { return std::string("no directory can be made of it"); }},
    {DriveEntryFault::kRepeated, false,
     [](const EntryParts& p) {
       return std::string("drive ") + p.letter + ": is given that directory already";
     }},
    {DriveEntryFault::kSecondRoot, true,
     [](const EntryParts& p) {
       return std::string("drive ") + p.letter + ": is given " + std::string(p.earlier) +
              " already, and which of the two is meant is not known";
     }},
    {DriveEntryFault::kQuoted, true,
     [](const EntryParts& p) {
       // Quotes of a shell or a settings file that were taken as part of the text.
       std::string bare;
       // Drops quotes anywhere in the entry, not only at its ends: C="/srv/bbs" is shown as
       // C=/srv/bbs.
       for (char c : p.entry)
         if (!IsQuote(c)) bare += c;
       return "the quotes are part of the text; write " + bare;
     }},
    {DriveEntryFault::kNotAbsolute, true,
     [](const EntryParts& p) {
       return "its directory " + std::string(p.dir) + " is not absolute" +
              NotAbsoluteRemark(p.dir) +
              ", so it would lead elsewhere from each directory a program runs in; give the "
              "full path, such as " +
              std::string(1, p.letter) + "=" + ExampleDriveRoot();
     }},
};

DriveEntryProblem ProblemOf(DriveEntryFault fault, const EntryParts& parts) {
  for (const FaultWords& words : kFaultWords) {
    if (words.fault == fault)
      return DriveEntryProblem{std::string(parts.entry), fault, words.refused, words.reason(parts)};
  }
  // Reached only by a fault that has no row in the table; it then counts as refused, with an empty
  // reason.
  return DriveEntryProblem{std::string(parts.entry), fault, true, std::string()};
}

ParsedTable ParseDriveTable(std::string_view text) {
  ParsedTable parsed;
  // The letters given so far, refused or not: the directory as given, and as taken
  // (empty when refused).
  struct Given {
    // One record at most for each letter, since records are added only when no earlier one was
    // found. That also keeps the `earlier` pointer below valid while it is used.
    char letter;
    std::string_view dir;
    std::string root;
  };
  std::vector<Given> given;
  auto problem = [&](DriveEntryFault fault, const EntryParts& parts) {
    parsed.problems.push_back(ProblemOf(fault, parts));
  };
  std::string_view rest = text;
  for (;;) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    char letter = entry.empty() ? 0 : UpperAscii(entry[0]);
    // The size test comes first because substr(2) throws on a one-character entry.
    std::string_view dir = entry.size() >= 2 ? entry.substr(2) : std::string_view();
    bool wellFormed = letter >= 'A' && letter <= 'Z' && entry.size() >= 2 && entry[1] == '=';
    EntryParts parts{entry, letter, dir, std::string_view()};
    if (entry.empty()) {
      // ";;" and a ";" at the end separate nothing.
    } else if (IsQuote(entry.front()) || IsQuote(entry.back()) ||
               (wellFormed && !dir.empty() && IsQuote(dir.front()))) {
      // Tested before the form: an entry quoted as a whole starts with a quote instead of a
      // letter, and would otherwise count as malformed, which is ignored rather than refused.
      problem(DriveEntryFault::kQuoted, parts);
    } else if (!wellFormed) {
      problem(DriveEntryFault::kMalformed, parts);
    } else if (dir.empty()) {
      problem(DriveEntryFault::kNoDirectory, parts);
    } else {
      const Given* earlier = nullptr;
      for (const Given& g : given)
        if (g.letter == letter && earlier == nullptr) earlier = &g;
      // An empty root stands for a directory that was not taken, whether it is not absolute or
      // nothing could be made of it.
      std::string root = NativeRootIsAbsolute(dir) ? NativeDriveRoot(dir) : std::string();
      if (earlier != nullptr) {
        // Equal text is enough, so "C=.;C=." is one refusal and one repeat although neither has a
        // root. Differently spelled directories are the same only when both have roots and these
        // cover each other.
        bool same = dir == earlier->dir ||
                    (!root.empty() && !earlier->root.empty() && SameRoot(root, earlier->root));
        parts.earlier = earlier->dir;
        problem(same ? DriveEntryFault::kRepeated : DriveEntryFault::kSecondRoot, parts);
      } else if (!NativeRootIsAbsolute(dir)) {
        problem(DriveEntryFault::kNotAbsolute, parts);
        // The letter is recorded even though no drive is added, so a later entry for it is judged
        // against this one and never quietly takes its place.
        given.push_back(Given{letter, dir, std::string()});
      } else if (root.empty()) {
        problem(DriveEntryFault::kUnusable, parts);
        given.push_back(Given{letter, dir, std::string()});
      } else {
        parsed.drives.push_back(DriveEntry{letter, root});
        given.push_back(Given{letter, dir, root});
      }
    }
    // Must come before the next line: npos + 1 wraps to 0, and the last entry would be parsed
    // again without end.
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return parsed;
}

// Built on the first call, so it exists even for a caller that runs during static initialisation.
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

// Replaces drives and problems together, so the two lists always belong to the same text. Pointers
// to entries obtained earlier, as from FindDrive, do not survive this.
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

// Reads the variable anew rather than the loaded table, and treats empty like unset, as the reload
// does.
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
    // With "C=/;D=/srv/bbs", the path /srv/bbs/TAG is covered by both and goes to D, whose root is
    // longer. The strict comparison leaves drives with equally long roots to the earlier entry.
    if (RootCovers(e.root, nativePath) && (best == nullptr || e.root.size() > best->root.size())) {
      best = &e;
    }
  }
  return best;
}

std::string DosDirectoryText(char letter, const std::vector<std::string>& below) {
  std::string text{letter, ':', '\\'};
  for (size_t i = 0; i < below.size(); ++i) {
    // The drive part already ends in "\", so the first component gets none: QBBS and TAG give
    // "C:\QBBS\TAG", and an empty list gives "C:\".
    if (i > 0) text += '\\';
    text += DosComponentOf(below[i]);
  }
  return text;
}

std::string DosDirectoryOnDrives(const std::string& nativePath) {
  const DriveEntry* best = DriveCovering(nativePath);
  if (best == nullptr) return std::string();
  // What is left may begin with a separator ("/QBBS" below /srv/bbs) or not ("srv" below "/"); the
  // splitter skips empty components, so both come out alike.
  std::string_view below = std::string_view(nativePath).substr(best->root.size());
  return DosDirectoryText(best->letter, SplitComponents(below, kNativeSeparators));
}

std::optional<CurrentPlace> FindCurrentPlace() {
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty()) return std::nullopt;
  const DriveEntry* best = DriveCovering(cwd);
  if (best == nullptr) return std::nullopt;
  return CurrentPlace{
      best->letter, best->root,
      SplitComponents(std::string_view(cwd).substr(best->root.size()), kNativeSeparators)};
}

Result<std::string> CurrentDosDirectory() {
  if (std::optional<CurrentPlace> place = FindCurrentPlace())
    return DosDirectoryText(place->letter, place->below);
  std::string tableText = DriveTableText();
  // FindCurrentPlace gives nothing both for a vanished directory and for one on no drive; asking
  // again tells which reason to report.
  std::string cwd = NativeCurrentDirectory();
  Failure failure;
  failure.dosError = kPathNotFound;
  if (cwd.empty()) {
    failure.reason = "the current directory " + GoneNativeCurrentDirectory() +
                     " no longer exists (PETREL_DRIVES " + tableText + ")";
  } else {
    failure.reason =
        "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
  }
  return failure;
}

}  // namespace platform
