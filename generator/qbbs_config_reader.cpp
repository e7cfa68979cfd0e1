/*
 * Fills the caller's record from QUICKCFG.DAT in two steps, open then read, and the first failure
 * ends it.
 */
#include "generator/qbbs_config_reader.h"

#include <string>

#include "common/directory_text.h"
#include "platform/dos_file.h"

namespace generator {

using namespace records;
using namespace common;

ErrorOr<void> ReadQbbsConfig(QbbsConfigRecord& record, std::string_view configDir) {
  std::string path = JoinDirectory(configDir, "QUICKCFG.DAT");
  // Open and read carry different fault addresses, so the reported fault tells which step failed.
  const platform::RecordFile file = PETREL_TRY_AT(FaultAddress::kQbbsConfigOpen,
                                                  platform::OpenRecordFile(path, QbbsConfig::Size));
  PETREL_TRY_AT(FaultAddress::kQbbsConfigRead, platform::ReadRecord(file, 0, record));
  return {};
}

}  // namespace generator
