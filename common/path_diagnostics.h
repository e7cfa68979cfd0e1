// The lines on standard error that both programs write beside a screen message naming
// a DOS path: where the path led on this system, and what a path of this machine is
// told where a DOS path of the board belongs. The screen keeps its own words; these
// lines say what the screen cannot.
#pragma once

#include <string>
#include <string_view>

namespace common {

// "<program>: <dosPath> leads to host path /srv/bbs/QBBS/QUICKCFG.DAT, which does not
// exist", or "... leads nowhere: invalid drive D: (PETREL_DRIVES C=/srv/bbs)"
// (platform::WhereDosPathLeads).
std::string DosPathLine(std::string_view dosPath);

// A text given where a DOS path of the board belongs that begins with "/" is most
// likely a path of this machine (where the board's drive lies): "<program>:
// /srv/bbs/TAG looks like a path of this machine; <role> is a DOS path of the board,
// such as C:\TAG". Empty for any other text.
std::string NativePathHint(std::string_view given, std::string_view role, std::string_view example);

// What a DOS directory text stored for another run (QUICKCFG.DAT's message base) is
// taken from when that run resolves it: nothing ("C:\QBBS\MB\"), the drive it runs on
// ("\QBBS\MB\", which names no drive; with one drive in the table that is always the
// same one, so it counts as full), or the directory it runs in ("MB\", "C:MB\").
enum class StoredPathBase { kFull, kCurrentDrive, kCurrentDirectory };
StoredPathBase BaseOfStoredPath(std::string_view dir);

// The line for a stored directory text that is not full, or empty: "<program>: MB\ is
// not a full path: petrel takes it from the directory it runs in (from here it is
// C:\QBBS\MB\); ..."; `stored` says what the program did with it.
std::string StoredPathLine(std::string_view dir, std::string_view stored);

}  // namespace common
