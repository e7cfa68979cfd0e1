// The converter's run state: what the dialogue settled, the TAG records read once and
// the TAG files opened. The driver owns it for the whole run and hands it to the four
// builders.
#pragma once

#include <string>

#include "platform/dos_file.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace converter {

struct ConverterRun {
  std::string startDir;        // current directory at start-up, ending in "\"
  std::string systemDir;       // TAG system directory, upper case, ending in "\"
  std::string messageBaseDir;  // Hudson message base directory, upper case, ending in "\"
  records::TagStatusRecord status{};
  // USER.LST records 1 (the sysop) and 0 (the new-user template), read once by
  // ReadSysopAndNewUser when the first builder needs them.
  records::TagUserRecord sysop{};
  records::TagUserRecord newUserTemplate{};
  // TAG's files, opened for reading only and kept open until the run ends.
  platform::RecordFile modemFile;         // MODEM.DAT, 4372-byte records
  platform::RecordFile messageBoardFile;  // MBOARDS.DAT, 505-byte records
  platform::RecordFile userFile;          // USER.LST, 585-byte records
};

}  // namespace converter
