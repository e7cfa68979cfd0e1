// The drive table and the current place on it, the same on both sides; the native
// roots, the default table and the native current directory are each side's
// (native_path.cpp, windows/native_path_windows.cpp).
#include "platform/drive_table.h"

#include <cstdlib>
#include <string_view>

#include "platform/dos_path_pieces.h"

namespace platform {

namespace {

// Entries keep the order of the text. In "c=/srv;C=/tmp;D=" the first gives letter C, the second
// is dropped as a repeat, and "D=" is dropped because it has under three characters.
std::vector<DriveEntry> ParseDriveTable(std::string_view text) {
  std::vector<DriveEntry> table;
  std::string_view rest = text;
  for (;;) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    // "X=DIRECTORY"; anything else is ignored.
    if (entry.size() >= 3 && entry[1] == '=') {
      char letter = UpperAscii(entry[0]);
      bool known = false;
      for (const DriveEntry& e : table) known = known || e.letter == letter;
      // The first entry of a letter counts; a repeated letter is ignored.
      if (letter >= 'A' && letter <= 'Z' && !known) {
        std::string root = NativeDriveRoot(entry.substr(2));
        // An entry whose root comes back empty leaves no trace, so a later entry of the same
        // letter can still count.
        if (!root.empty()) table.push_back(DriveEntry{letter, root});
      }
    }
    // This test has to come before the next step: npos + 1 wraps to 0, which would leave the text
    // as it was and loop forever.
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return table;
}

std::vector<DriveEntry>& TableStorage() {
  static std::vector<DriveEntry> table;
  return table;
}
// A flag of its own, because a table read from a text without one usable entry is empty and would
// otherwise be read again at every call.
bool gTableLoaded = false;

}  // namespace

const std::vector<DriveEntry>& DriveTable() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage();
}

void ReloadDriveTable() {
  const char* text = std::getenv("PETREL_DRIVES");
  // The assignment replaces the entries in place, so pointers that FindDrive or DriveCovering gave
  // out earlier must not be used after a reload.
  TableStorage() = text == nullptr || text[0] == '\0' ? DefaultDriveTable() : ParseDriveTable(text);
  gTableLoaded = true;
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
    // The longest root wins: with C=/srv and D=/srv/bbs, the path /srv/bbs/x lies on D. Of two
    // letters with the same root, the strict comparison keeps the one earlier in the table.
    if (RootCovers(e.root, nativePath) && (best == nullptr || e.root.size() > best->root.size())) {
      best = &e;
    }
  }
  return best;
}

std::string DosDirectoryText(char letter, const std::vector<std::string>& below) {
  std::string text{letter, ':', '\\'};
  for (size_t i = 0; i < below.size(); ++i) {
    // The text already ends in a separator after the colon, so one is added only between
    // components: C with A and B gives "C:\A\B", and C with none gives "C:\".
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
  const char* table = std::getenv("PETREL_DRIVES");
  std::string tableText = table == nullptr || table[0] == '\0'
                              ? std::string("unset, ") + DefaultDriveTableText()
                              : std::string(table);
  // An empty result here means the directory has no usable path, so its former name has to come
  // from GoneNativeCurrentDirectory.
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty()) {
    return "the current directory " + GoneNativeCurrentDirectory() +
           " no longer exists (PETREL_DRIVES " + tableText + ")";
  }
  return "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
}

}  // namespace platform
