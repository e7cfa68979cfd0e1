// Where a file is: the existence test both programs make before they open a file, and
// the search of the data directories STATUS.DAT names for one of TAG's data files.
#pragma once

#include <string>
#include <string_view>

#include "records/status_dat.h"

namespace common {

// DOS find-first with attribute mask 3Fh: true when anything matches the name
// (a directory counts; wildcards match any entry); false for every failure.
bool FileExists(std::string_view name);
// The last of DataDir1, DataDir2 and (when enabled) DataDir3 that holds the file,
// as stored up to its first NUL; empty when none does.
std::string LocateDataFile(const records::TagStatusRecord& status, std::string_view fileName);

}  // namespace common
