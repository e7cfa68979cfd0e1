// The first builder: QUICKCFG.DAT, the board configuration record, from the status
// record, the MODEM.DAT record the status record names, all MBOARDS.DAT records and
// USER.LST records 0 and 1.
#pragma once

#include "common/error_or.h"
#include "converter/converter_run.h"
#include "records/quickcfg_dat.h"

namespace converter {

// Fills `record` (which it first clears) from the run's inputs. It is the first to
// need USER.LST records 0 and 1 and reads them into the run (ReadSysopAndNewUser), for the
// builders after it.
common::ErrorOr<void> FillQbbsConfig(records::QbbsConfigRecord& record, ConverterRun& run);
// Writes the progress line, fills the record and writes QUICKCFG.DAT under its bare
// name in the current directory (the start directory); the file is closed when done.
common::ErrorOr<void> BuildQbbsConfig(ConverterRun& run);

}  // namespace converter
