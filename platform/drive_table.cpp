// The drive table and the current place on it.
#include "platform/drive_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/dos_errors.h"
#include "platform/dos_path_pieces.h"

namespace platform {

namespace {

// A host directory made absolute (relative to the current directory), with "." and
// ".." and doubled "/" taken out, and without a trailing "/" unless it is "/". When
// the directory exists, symbolic links are resolved too, so that the current
// directory the host reports (always free of links) is found below it.
std::string NormalNativeRoot(std::string_view dir) {
  std::string absolute(dir);
  if (absolute.empty() || absolute[0] != '/') {
    std::string cwd = NativeCurrentDirectory();
    absolute = (cwd.empty() ? std::string("/") : cwd) + "/" + absolute;
  }
  if (char* real = realpath(absolute.c_str(), nullptr)) {
    std::string result(real);
    std::free(real);
    return result;
  }
  std::vector<std::string> stack;
  ApplyComponents(stack, SplitComponents(absolute, kNativeSeparators));
  return JoinNative("/", stack, stack.size());
}

std::vector<DriveEntry> ParseDriveTable(const char* text) {
  std::vector<DriveEntry> table;
  std::string_view rest = text != nullptr ? text : "";
  bool anyEntryText = false;
  while (!rest.empty() || !anyEntryText) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    anyEntryText = true;
    // "X=HOSTDIR"; anything else is ignored.
    if (entry.size() >= 3 && entry[1] == '=') {
      char letter = UpperAscii(entry[0]);
      bool known = false;
      for (const DriveEntry& e : table) known = known || e.letter == letter;
      // The first entry of a letter counts; a repeated letter is ignored.
      if (letter >= 'A' && letter <= 'Z' && !known) {
        table.push_back(DriveEntry{letter, NormalNativeRoot(entry.substr(2))});
      }
    }
    if (end == std::string_view::npos) break;
  }
  return table;
}

std::vector<DriveEntry>& TableStorage() {
  static std::vector<DriveEntry> table;
  return table;
}
bool gTableLoaded = false;

}  // namespace

std::string NativeCurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

const DriveEntry* FindDrive(char letter) {
  letter = UpperAscii(letter);
  for (const DriveEntry& e : DriveTable()) {
    if (e.letter == letter) return &e;
  }
  return nullptr;
}

bool RootCovers(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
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

CurrentPlace FindCurrentPlace() {
  CurrentPlace place;
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty() || cwd[0] != '/') return place;
  const DriveEntry* best = DriveCovering(cwd);
  if (best == nullptr) return place;
  place.known = true;
  place.letter = best->letter;
  place.root = best->root;
  size_t skip = place.root == "/" ? 0 : place.root.size();
  std::string_view rest = std::string_view(cwd).substr(skip);
  place.below = SplitComponents(rest, kNativeSeparators);
  return place;
}

const std::vector<DriveEntry>& DriveTable() {
  if (!gTableLoaded) ReloadDriveTable();
  return TableStorage();
}

void ReloadDriveTable() {
  const char* text = std::getenv("PETREL_DRIVES");
  if (text == nullptr || text[0] == '\0') text = "C=/";
  TableStorage() = ParseDriveTable(text);
  gTableLoaded = true;
}

std::string CurrentDosDirectory() {
  CurrentPlace place = FindCurrentPlace();
  if (!place.known) return std::string();
  std::string text;
  text += place.letter;
  text += ":\\";
  for (size_t i = 0; i < place.below.size(); ++i) {
    if (i > 0) text += '\\';
    text += place.below[i];
  }
  return text;
}

std::string CurrentDirectoryProblem() {
  if (FindCurrentPlace().known) return std::string();
  const char* table = std::getenv("PETREL_DRIVES");
  std::string tableText =
      table == nullptr || table[0] == '\0' ? std::string("unset, C=/") : std::string(table);
  std::string cwd = NativeCurrentDirectory();
  if (cwd.empty() || cwd[0] != '/') {
    // The host no longer names it; the process's own link still tells where it was.
    std::string was;
    char buffer[4096];
    ssize_t n = readlink("/proc/self/cwd", buffer, sizeof buffer - 1);
    if (n > 0) was.assign(buffer, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (was.size() > deleted.size() &&
        was.compare(was.size() - deleted.size(), deleted.size(), deleted) == 0) {
      was.resize(was.size() - deleted.size());
    }
    if (was.empty() || was[0] != '/') was = "(unknown)";
    return "the current directory " + was + " no longer exists (PETREL_DRIVES " + tableText + ")";
  }
  return "the current directory " + cwd + " is on no drive of PETREL_DRIVES (" + tableText + ")";
}

}  // namespace platform
