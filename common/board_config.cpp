/*
 * Loads record 0 of the board's QUICKCFG.DAT into the caller's record.
 */
#include "common/board_config.h"

#include <string>

#include "common/common_routines.h"
#include "common/screen.h"
#include "platform/dos_file.h"

void ReadBoardConfig(BoardConfigRecord& record, std::string_view configDir) {
  // The name is joined straight on, so configDir must already end in its separator.
  std::string path = JoinDirectory(configDir, "QUICKCFG.DAT");
  platform::RecordFile file;
  CheckIo(platform::OpenRecordFile(file, path, BoardConfig::Size));
  CheckIo(platform::ReadRecord(file, 0, record));
  platform::CloseRecordFile(file);
}
