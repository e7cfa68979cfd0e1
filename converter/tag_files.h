// How the converter finds TAG's files and reads their records: the helpers that the
// driver and the builders share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "converter/converter_run.h"
#include "platform/dos_file.h"

namespace converter {

// The DOS path a TAG data file is taken from: the name in the system directory when
// that holds it, otherwise in the data directory the status record names for it (the
// bare name, relative to the current directory, when none does).
std::string TagFileDosPath(const ConverterRun& run, std::string_view fileName);

// Reads USER.LST records 1 and 0, in that order, into run.sysop and
// run.newUserTemplate; a record not there in full fails with error 100.
common::ErrorOr<void> ReadSysopAndNewUser(ConverterRun& run);

// The number of whole records of an open file (a trailing partial record is not one).
common::ErrorOr<uint64_t> CountRecords(const platform::RecordFile& file);

}  // namespace converter
