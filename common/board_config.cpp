#include "common/board_config.h"

#include <string>

#include "common/screen.h"
#include "platform/dos_file.h"

void ReadBoardConfig(BoardConfigRecord& record, std::string_view configDir) {
  std::string path = std::string(configDir) + "QUICKCFG.DAT";
  platform::RecordFile file;
  CheckIo(platform::OpenRecordFile(file, path, BoardConfig::Size));
  CheckIo(platform::ReadRecord(file, 0, record));
  platform::CloseRecordFile(file);
}
