/*
 * Locates TAG's data files and reads from them, working on the run's status record, system
 * directory and user file. The user file must already be open when its two records are read.
 */
#include "converter/tag_files.h"

#include "common/counted_text.h"
#include "common/directory_text.h"
#include "common/file_search.h"

namespace converter {

using namespace records;
using namespace common;

std::string TagFileDosPath(const ConverterRun& run, std::string_view fileName) {
  std::string inSystemDir = Cut255(JoinDirectory(run.systemDir, fileName));
  // The test sees the same cut path that is returned; the fallback path below is returned
  // untested.
  if (FileExists(inSystemDir)) return inSystemDir;
  return Cut255(JoinDirectory(LocateDataFile(run.status, fileName), fileName));
}

ErrorOr<void> ReadSysopAndNewUser(ConverterRun& run) {
  PETREL_TRY_AT(FaultAddress::kSysopRead, platform::ReadRecord(run.userFile, 1, run.sysop));
  PETREL_TRY_AT(FaultAddress::kNewUserTemplateRead,
                platform::ReadRecord(run.userFile, 0, run.newUserTemplate));
  return {};
}

ErrorOr<uint64_t> CountRecords(const platform::RecordFile& file) {
  return PETREL_TRY_AT(FaultAddress::kRecordCount, platform::RecordCount(file));
}

}  // namespace converter
