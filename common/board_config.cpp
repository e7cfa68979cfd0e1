#include "common/board_config.h"

#include <string>

#include "common/screen.h"
#include "platform/dos_file.h"

void ReadBoardConfig(BoardConfigRecord& record, std::string_view configDir) {
  std::string path = std::string(configDir) + "QUICKCFG.DAT";
  host::RecordFile file;
  CheckIo(host::OpenRecordFile(file, path, BoardConfig::Size));
  CheckIo(host::ReadRecord(file, 0, record));
  host::CloseRecordFile(file);
}
