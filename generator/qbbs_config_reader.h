// The reader of QUICKCFG.DAT (the table is records/quickcfg_dat.h): petrel reads the
// record petrelset wrote and uses only MessageBasePath.
#pragma once

#include <string_view>

#include "common/error_or.h"
#include "records/quickcfg_dat.h"

namespace generator {

// Reads record 0 of QUICKCFG.DAT in `configDir`; a file shorter than one record or
// one that cannot be opened fails with its run-time error.
common::ErrorOr<void> ReadQbbsConfig(records::QbbsConfigRecord& record, std::string_view configDir);

}  // namespace generator
