/*
 * Holds the text, access and date conversions, the data-file search and the start-up check of the
 * drives. Directory texts are ended at their first NUL before a name or a backslash is added, and
 * DirectoryText chains the upper-casing, the cut to 255 characters and the backslash rule.
 * Routines that can fail return a RunTimeFault for the caller to act on.
 */
#include "common/common_routines.h"

#include <cmath>

#include "common/run_time_error.h"
#include "platform/ascii_case.h"
#include "platform/console.h"
#include "platform/drive_table.h"
#include "platform/find_first.h"

namespace common {

using namespace records;

std::string Cut255(std::string_view text) { return std::string(text.substr(0, kMaxText)); }

std::string UpCaseStr(std::string_view text) {
  std::string out = Cut255(text);
  for (char& c : out) c = platform::UpperAscii(c);
  return out;
}

bool FileExists(std::string_view name) { return platform::FindFirst(name); }

void ConvertAccess(QbbsAccess& access, uint8_t level, const FlagLetters& letters) {
  access.Security = level;
  // Cleared first, so that no flag from the record's earlier contents survives.
  access.Flags = SecurityFlags{};
  access.Flags[0] = 0x01;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!HasLetter(letters, letter)) continue;
    // Letters start at bit 1 and so never touch the bit set above. 'A' is bit 1 (byte 0, mask
    // 02h), 'H' is bit 8 (byte 1, mask 01h) and 'Z' is bit 26 (byte 3, mask 04h).
    unsigned bit = static_cast<unsigned>(letter - 'A' + 1);
    access.Flags[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}

std::string LocateDataFile(const TagStatusRecord& status, std::string_view fileName) {
  std::string result;
  // DirectoryUpToNul answers a view into the temporary string from Get, so the text is copied
  // within the same statement.
  std::string dir1(DirectoryUpToNul(Get(status, TagStatus::DataDir1)));
  std::string dir2(DirectoryUpToNul(Get(status, TagStatus::DataDir2)));
  // There is no early return: each later hit overwrites the one before, which gives the third
  // directory precedence over the second and the second over the first. The cut applies only to
  // the path tested, not to the directory returned.
  if (FileExists(Cut255(JoinDirectory(dir1, fileName)))) result = dir1;
  if (FileExists(Cut255(JoinDirectory(dir2, fileName)))) result = dir2;
  if (Get(status, TagStatus::DataDir3Enabled) != 0) {
    std::string dir3(DirectoryUpToNul(Get(status, TagStatus::DataDir3)));
    if (FileExists(Cut255(JoinDirectory(dir3, fileName)))) result = dir3;
  }
  return result;
}

ErrorOr<std::string> IntText(double value) {
  double rounded = std::round(value);  // halves away from zero
  // The test is made on the rounded value: 2147483647.4 passes, while 2147483647.5 rounds up and
  // fails. Written as a negated range it also catches NaN, for which both comparisons are false.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    return RunTimeFault::Code(201, FaultAddress::kRoundedNumberOutOfRange,
                              ProgramName() + ": the number " + std::to_string(value) +
                                  " is out of the range of a 32-bit whole number");
  // The cast gives digits without a decimal part, and turns the negative zero that -0.4 rounds to
  // into "0".
  return std::to_string(static_cast<long long>(rounded));
}

std::string TwoDigitText(unsigned value) {
  std::string t = std::to_string(value);
  return t.size() == 1 ? "0" + t : t;
}

std::string DateText(uint16_t date) {
  return TwoDigitText(PackedMonth(date)) + "/" + TwoDigitText(PackedDay(date)) + "/" +
         std::to_string(PackedYear(date));
}

std::string TimeText(uint16_t time) {
  return TwoDigitText(PackedHours(time)) + ":" + TwoDigitText(PackedMinutes(time)) + ":" +
         TwoDigitText(PackedSeconds(time));
}

std::string Squeeze(std::string_view text) {
  // Removing every blank and NUL leaves the same text as the repeated passes that
  // each delete the first blank and the first NUL still present.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\0') out.push_back(c);
  return out;
}

std::string LastChar(std::string_view text) {
  return text.empty() ? std::string(1, '\0') : std::string(1, text.back());
}

bool DesqviewPresent() { return false; }

bool SharePresent() { return false; }

// Without a NUL, find answers npos and the whole text is kept. The result points into the caller's
// characters and must not outlive them.
std::string_view DirectoryUpToNul(std::string_view dir) { return dir.substr(0, dir.find('\0')); }

std::string JoinDirectory(std::string_view dir, std::string_view name) {
  std::string path(DirectoryUpToNul(dir));
  path += name;
  return path;
}

std::string Backslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string WithTrailingBackslash(std::string_view dir) {
  std::string text(DirectoryUpToNul(dir));
  // LastChar answers a NUL for an empty text, so that case needs no test of its own and also gets
  // the backslash.
  if (LastChar(text) != "\\") text += '\\';
  return text;
}

std::string WithTrailingBackslash255(std::string_view dir) {
  return Cut255(WithTrailingBackslash(Cut255(dir)));
}

std::string DirectoryText(std::string_view text) {
  return WithTrailingBackslash255(UpCaseStr(text));
}

ErrorOr<void> RequireCurrentDrive(std::string_view programName) {
  bool refused = false;
  // The loop runs to its end before the program is stopped, so one start names all the faulty
  // entries. An entry that is merely ignored gets its line but does not stop the start.
  for (const platform::DriveEntryProblem& p : platform::DriveTableProblems()) {
    platform::WriteStderrLine(std::string(programName) + ": " + platform::DriveEntryProblemLine(p));
    refused = refused || p.refused;
  }
  // Each refused entry has its line: the stop adds none.
  if (refused) return RunTimeFault::Code(3, FaultAddress::kDriveTableRefused);
  platform::Result<std::string> current = platform::CurrentDosDirectory();
  if (current.ok()) return {};
  return RunTimeFault::Code(3, FaultAddress::kNoCurrentDrive,
                            std::string(programName) + ": " + current.failure().reason + "; run " +
                                std::string(programName) + " from the board's tree");
}

}  // namespace common
