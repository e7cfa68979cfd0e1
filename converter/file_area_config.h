// The third builder: FILECFG.DAT, the QuickBBS file areas (the table is
// records/filecfg_dat.h). One record per FBOARDS.DAT board, in file order, then
// empty records up to 200 in all.
#pragma once

#include <array>
#include <cstdint>

#include "common/error_or.h"
#include "converter/converter_run.h"
#include "records/fboards_dat.h"
#include "records/filecfg_dat.h"
#include "records/user_lst.h"

namespace converter {

// Fills every field of the file area from one board (nothing carries over).
void FillFileArea(records::QbbsFileAreaRecord& area, const records::TagFileBoardRecord& board,
                  const records::TagUserRecord& userZero, const records::TagUserRecord& userOne);

// Creates FILECFG.DAT in the start directory, opens FBOARDS.DAT through TagFileDosPath, writes
// the progress line, the file areas and the empty records, and closes both files.
common::ErrorOr<void> BuildFileAreaConfig(ConverterRun& run);

}  // namespace converter
