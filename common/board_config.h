// The reader of QUICKCFG.DAT (the table is records/quickcfg_dat.h): the generator
// reads the record the converter wrote and uses only MessageBasePath.
#pragma once

#include <string_view>

#include "common/error_or.h"
#include "records/quickcfg_dat.h"

namespace common {

// Reads record 0 of `configDir` + "QUICKCFG.DAT"; a file shorter than one record or
// one that cannot be opened fails with its run-time error.
ErrorOr<void> ReadQbbsConfig(records::QbbsConfigRecord& record, std::string_view configDir);

}  // namespace common
