/*
 * Compares the board directory after a run with the contents recorded before it, and reports each
 * kind of difference through Finding. The snapshot check walks both maps, since neither alone
 * shows removals and additions. DirectoryOnBoard resolves a DOS directory text to a host path, and
 * for that it changes the process's drive table and, briefly, its current directory.
 */
#include "tests/fuzz/fuzz_program_runs.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz_boards {

void CheckBoardUntouched(const std::string& root,
                         const std::map<std::string, std::string>& before) {
  for (const auto& [name, bytes] : before) {
    bool exists = false;
    std::string now = fuzz_support::ReadBytes(root + "/" + name, &exists);
    if (!exists) fuzz_support::Finding("the board's " + name + " is gone");
    if (now != bytes) fuzz_support::Finding("the board's " + name + " was changed");
  }
}

void CheckOnlyOutputsChanged(const std::string& root,
                             const std::map<std::string, std::string>& before,
                             const std::function<bool(const std::string&)>& isOutput) {
  std::map<std::string, std::string> after = SnapshotTree(root);
  for (const auto& [name, bytes] : before) {
    auto now = after.find(name);
    if (now != after.end() && now->second == bytes) continue;
    // An output may change but not vanish: one present before and gone now is a finding even if
    // isOutput accepts it.
    if (isOutput(root + "/" + name) && now != after.end()) continue;
    fuzz_support::Finding(name + (now == after.end() ? " went away" : " changed") +
                          ", which is no output of the run");
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) != 0) continue;
    if (!isOutput(root + "/" + name))
      fuzz_support::Finding(name + " appeared, which is no output of the run");
  }
}

std::string DirectoryOnBoard(const std::string& root, const std::string& cwd, std::string text) {
  text = text.substr(0, 255);
  text = text.substr(0, text.find('\0'));
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Empty text becomes "\", the drive's root; 254 characters grow to 255, while 255 stay without
  // the backslash.
  if ((text.empty() || text.back() != '\\') && text.size() < 255) text += '\\';
  setenv("PETREL_DRIVES", ("C=" + root).c_str(), 1);
  platform::ReloadDriveTable();
  std::string saved = std::filesystem::current_path().string();
  if (chdir(cwd.c_str()) != 0) fuzz_support::Finding("cannot enter " + cwd);
  // "X" stands in for a file name: "c:\qbbs" is resolved as "C:\QBBS\X", whose parent is the
  // directory wanted.
  platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(text + "X");
  if (chdir(saved.c_str()) != 0) fuzz_support::Finding("cannot go back to " + saved);
  if (!r.ok() || !r.value().parentExists) return {};
  std::string dir = std::filesystem::path(r.value().nativePath).parent_path().string();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return {};
  // Canonical form lets callers compare directories as plain strings.
  return std::filesystem::weakly_canonical(dir, ec).string();
}

}  // namespace fuzz_boards
