// The small routines both programs share: text tidying, the existence test, access
// conversion, the data-file search, decimal, date and time text, and the two probes
// of the DOS environment. All are stateless; texts are counted strings of capacity 255
// (longer results are cut to 255 characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "records/byte_record.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace common {

// Capacity of the routines' string arguments and results.
constexpr size_t kMaxText = 255;

// Cuts a text to its first 255 characters, as a string[255] assignment does.
std::string Cut255(std::string_view text);

// a..z become A..Z; every other code, those above 127 included, stays.
std::string UpCaseStr(std::string_view text);
// DOS find-first with attribute mask 3Fh: true when anything matches the name
// (a directory counts; wildcards match any entry); false for every failure.
bool FileExists(std::string_view name);
// Security := level; flag bit 0 always set; letter L sets flag bit (L - 'A' + 1).
void ConvertAccess(records::QbbsAccess& access, uint8_t level, const records::FlagLetters& letters);
// The last of DataDir1, DataDir2 and (when enabled) DataDir3 that holds the file,
// as stored up to its first NUL; empty when none does.
std::string LocateDataFile(const records::TagStatusRecord& status, std::string_view fileName);
// Rounded to the nearest whole number (halves away from zero), in decimal.
// A value outside the 32-bit signed range fails with run-time error 201.
ErrorOr<std::string> IntText(double value);
// The decimal text with a "0" in front of a one-character result ("07", "12", "100").
// Its callers give the fields of packed date and time words, far inside IntText's
// range.
std::string TwoDigitText(unsigned value);
// MM/DD/YYYY from a packed date word (year 1900 + field, not padded).
std::string DateText(uint16_t date);
// HH:MM:SS from a packed time word.
std::string TimeText(uint16_t time);
// Removes every blank and every NUL.
std::string Squeeze(std::string_view text);
// The last character as a one-character string; NUL for an empty text.
std::string LastChar(std::string_view text);
// There is no DESQview on this host: always false, and the system date is untouched.
bool DesqviewPresent();
// There is no SHARE on this host: always false.
bool SharePresent();

// A directory text ends at its first NUL, as DOS reads a path: what follows it in a
// fixed-width field (the NULs a tool pads it with, or what the field held before)
// never becomes part of a name. Every directory text read from a file (QUICKCFG.DAT's
// message base path, STATUS.DAT's data directories) is taken this way before a name
// is joined to it or a trailing "\" is added.
std::string_view DirectoryUpToNul(std::string_view dir);
// The one join of a directory text and a file name: the name straight after the text
// up to its first NUL ("C:\TAG\DATA\", a NUL, "ZZ" and "USER.LST" give
// "C:\TAG\DATA\USER.LST"). Nothing is cut: an input's path is cut to 255 characters by
// its caller, an output's never is.
std::string JoinDirectory(std::string_view dir, std::string_view name);
// A "/" in a directory text is a "\": DOS takes either as a separator, and TAG's
// board editor lets a sysop type either.
std::string Backslashes(std::string_view text);

// The directory rule: file names are joined straight after a directory text, so it
// ends in "\". A text whose last character is another gets one added; an empty text
// becomes "\". The text ends at its first NUL (DirectoryUpToNul) before the rule.
std::string WithTrailingBackslash(std::string_view dir);
// The same rule for a string[255]: the text is first cut to 255 characters, and one
// of 255 characters has no room left and stays as it is.
std::string WithTrailingBackslash255(std::string_view dir);
// Upper-cases a directory text and applies the string[255] directory rule, as both
// programs do with typed and passed directories.
std::string DirectoryText(std::string_view text);

// The start-up check of both programs. Each entry of PETREL_DRIVES that the table
// ignores or refuses is named on standard error, one line each; when one is refused,
// or when the host's current directory lies on no drive of PETREL_DRIVES or no longer
// exists (one line names the directory and the table: the fault carries it), the
// program stops with run-time error 3 before it reads or writes anything.
ErrorOr<void> RequireCurrentDrive(std::string_view programName);

}  // namespace common
