// The second builder: MSGCFG.DAT, the QuickBBS message areas (the table is
// records/msgcfg_dat.h). Exactly 200 records, record k for Hudson board k + 1; every
// TAG board kept in the Hudson base the sysop named fills the record of its Hudson
// board number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "converter/converter_run.h"
#include "records/mboards_dat.h"
#include "records/msgcfg_dat.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace converter {

// Fills the working record from one board. The record is not cleared: a board type or
// byte 228 outside the known codes keeps the previous board's value. `firstRecord`
// (MBOARDS.DAT record 0) always gets AreaKind 2.
void FillMessageArea(records::QbbsMessageAreaRecord& working,
                     const records::TagMessageBoardRecord& board, bool firstRecord,
                     const records::TagStatusRecord& status, const records::TagUserRecord& userOne);
// The comparison key of a message base directory: blanks and NULs removed, upper case.
std::string MessageBaseKey(std::string_view dir);
// True when the board lives in the Hudson base whose key is `baseKey`.
bool InHudsonBase(const records::TagMessageBoardRecord& board, std::string_view baseKey);

// Creates MSGCFG.DAT in the start directory, writes the progress line, 200 empty areas and the
// converted boards, and closes the file.
common::ErrorOr<void> BuildMessageAreaConfig(ConverterRun& run);

}  // namespace converter
