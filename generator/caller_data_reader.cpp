/*
 * Loads the status record, then the caller's user record; the order is fixed, because the status
 * record names the directories where USER.LST is looked for. False can come back after status has
 * been filled, so both records are meant for use only on true.
 */
#include "generator/caller_data_reader.h"

#include <string>

#include "common/common_routines.h"
#include "platform/dos_file.h"

namespace generator {

using namespace records;
using namespace common;

ErrorOr<bool> ReadCallerData(TagStatusRecord& status, TagUserRecord& user,
                             std::string_view systemDir, int32_t recordNumber) {
  std::string dir = WithTrailingBackslash(systemDir);

  std::string statusPath = dir + "STATUS.DAT";
  // Tested before opening, so that a missing file answers false instead of raising the open fault.
  if (!FileExists(statusPath)) return false;
  platform::RecordFile statusFile;
  PETREL_TRY_AT(FaultAddress::kCallerStatusOpen,
                platform::OpenRecordFile(statusFile, statusPath, TagStatus::Size));
  PETREL_TRY_AT(FaultAddress::kCallerStatusRead, platform::ReadRecord(statusFile, 0, status));
  platform::CloseRecordFile(statusFile);

  // USER.LST lies in the data directories, not in the system directory as such; an
  // empty answer means the current directory.
  std::string userPath = JoinDirectory(LocateDataFile(status, "USER.LST"), "USER.LST");
  if (!FileExists(userPath)) return false;
  platform::RecordFile userFile;
  PETREL_TRY_AT(FaultAddress::kCallerUserListOpen,
                platform::OpenRecordFile(userFile, userPath, TagUser::Size));
  uint64_t count = 0;
  PETREL_TRY_AT(FaultAddress::kCallerUserListCount, platform::RecordCount(userFile, count));
  // The count does not fit its 16-bit signed number.
  if (count > 32767) return RunTimeFault::Code(201, FaultAddress::kCallerUserListTooLong);
  // Record numbers start at 0: with 10 records, 9 is the last one accepted. The full 32-bit value
  // is compared, so 65537 is refused and not taken as record 1.
  if (recordNumber < 0 || recordNumber > 32767 || static_cast<uint64_t>(recordNumber) >= count) {
    return false;
  }
  PETREL_TRY_AT(FaultAddress::kCallerUserRead,
                platform::ReadRecord(userFile, static_cast<uint64_t>(recordNumber), user));
  return true;
}

}  // namespace generator
