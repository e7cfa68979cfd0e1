// A directory held for the rest of the run by what it is on disk, for a run whose
// starter checked it (petrel started by petrel-bridge): the directory that a DOS
// directory text leads to is opened once and must be the one expected. From then on a
// DOS path made of that very text and a file name, as the programs join them
// ("C:\QBBS\NODE1\" + "EXITINFO.BBS"), and the text itself, are reached through the
// directory opened, whatever the text's names lead to later (a link swapped, a
// directory renamed or put in its place): every file looked for, read or written
// there lies in the directory checked.
#pragma once

#include <string_view>

#include "platform/file_identity.h"
#include "platform/result.h"

namespace platform {

// Fails with 3 when the text leads to no directory, 5 when the directory it leads to
// is not `expected` (or cannot be opened); the failure's operation is "check", and
// its reason says which and why.
Result<void> PinDirectory(std::string_view dosDirectory, const FileIdentity& expected);

}  // namespace platform
