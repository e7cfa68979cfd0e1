/*
 * Builds the sentences that tell a sysop how to put the drive table or a node directory right. The
 * texts are drawn from the platform's drive table, from PETREL_DRIVES as the environment holds it
 * at the call, and from a look at which host directories exist. Nothing is printed or changed
 * here: the caller gets the finished text and decides what to do with it.
 */
#include "bridge/setup_advice.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"

namespace bridge {

using platform::Printable;

std::vector<DriveTableLine> DriveTableAdvice() {
  std::vector<DriveTableLine> lines;
  const char* text = std::getenv("PETREL_DRIVES");
  // A variable set to an empty text counts as unset, here and in MissingNodeAdvice.
  if (text == nullptr || text[0] == '\0') {
    DriveTableLine line;
    std::string table = platform::DriveTableText();
    // The sentence below already says the variable is not set, so the seven characters of "unset,
    // " are dropped when the table's text starts with them.
    if (table.rfind("unset, ", 0) == 0) table.erase(0, 7);
    line.text = "PETREL_DRIVES is not set, so the drive table is " + table +
                "; set it to the drives as the emulator mounts them, such as "
                "PETREL_DRIVES=C=/srv/bbs for \"mount c /srv/bbs\" (for the service, in "
                "/etc/default/petrel-bridge-USER)";
    line.unset = true;
    lines.push_back(line);
    return lines;
  }
  // With the variable set and no entry at fault the answer is an empty list.
  for (const platform::DriveEntryProblem& p : platform::DriveTableProblems())
    lines.push_back({Printable(platform::DriveEntryProblemLine(p)), p.refused, false});
  return lines;
}

namespace {

// The drive of the table that the DOS path's letter names.
const platform::DriveEntry* DriveOf(const std::string& dos) {
  // The letters are compared exactly, without folding case, and an empty path matches no drive.
  for (const platform::DriveEntry& d : platform::DriveTable())
    if (!dos.empty() && d.letter == dos[0]) return &d;
  return nullptr;
}

bool IsDirectory(const std::string& native) {
  return platform::DirectoryIdentity(native).has_value();
}

}  // namespace

std::string MissingNodeAdvice(const std::string& dos, const std::string& native) {
  const platform::DriveEntry* drive = DriveOf(dos);
  if (drive == nullptr) return "no such directory";
  // The braces make a text of the two characters, "C:"; parentheses would choose the constructor
  // that repeats a character.
  std::string letter{drive->letter, ':'};
  std::string entry = std::string{drive->letter, '='} + drive->root;
  const char* table = std::getenv("PETREL_DRIVES");
  std::string by =
      "drive " + letter + " is " + drive->root +
      (table == nullptr || table[0] == '\0' ? " (PETREL_DRIVES is not set)"
                                            : " (the entry " + entry + " of PETREL_DRIVES)");
  std::string mount =
      "the emulator must mount " + drive->root + " as its drive " + letter + " (in DOSBox: mount " +
      std::string(1, static_cast<char>(drive->letter | 0x20)) + " " + drive->root + ")";
  // The root is tested before the walk below, which takes it as existing and looks only at the
  // names after it.
  if (!IsDirectory(drive->root))
    return Printable("no such directory: " + by + ", which is no directory; give PETREL_DRIVES " +
                     "the directory the emulator mounts as " + letter);
  // How far the host path exists below the drive's root.
  std::string have = drive->root;
  std::string missing;
  // Index of the first name below the root. "/" ends in its own separator, so the name starts at
  // 1; for "/srv/bbs", 8 characters long, it starts at 9, past the next "/".
  size_t at = drive->root == "/" ? 1 : drive->root.size() + 1;
  // Each turn tests the path one name longer. For "/srv/bbs/node1/in" the first turn has at 9 and
  // end 14 and tests "/srv/bbs/node1"; if that is no directory, missing is "node1" and have stays
  // "/srv/bbs". A native path equal to the root skips the loop.
  while (at <= native.size()) {
    size_t end = native.find('/', at);
    if (end == std::string::npos) end = native.size();
    std::string next = native.substr(0, end);
    if (!IsDirectory(next)) {
      missing = native.substr(at, end - at);
      break;
    }
    have = next;
    at = end + 1;
  }
  // missing stays empty when the walk met no gap, and the bracketed part is then left out.
  std::string where = missing.empty() ? "" : " (" + have + " holds no directory " + missing + ")";
  return Printable("no such directory" + where + "; " + by + ": " + mount +
                   " for the board's door step to name " + dos +
                   " as parameter 8; if it mounts another directory as " + letter +
                   ", set PETREL_DRIVES to that one");
}

// `others` is set in as a clause of its own between a semicolon and a colon, so it has to read as
// one.
std::string RootRefusal(const std::string& native, const std::string& others) {
  return Printable(
      "run as root, the bridge serves no directory that another user may write, "
      "as it would read and write for that user there; " +
      others + ": run the bridge as the board's user (petrel-bridge@USER), or make " + native +
      " root's alone (chown root, chmod go-w)");
}

}  // namespace bridge
