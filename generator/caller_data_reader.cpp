/*
 * Loads two records as a chain: the system directory leads to the status record, its data
 * directories lead to the user list, and the record number picks the caller there. Each file is
 * tested for existence before it is opened, so an absent file gives false with a reason, while a
 * failed open, read or count becomes a fault. The status record may already be filled when the
 * answer is false.
 */
#include "generator/caller_data_reader.h"

#include <string>

#include "common/directory_text.h"
#include "common/file_search.h"
#include "common/run_time_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/dos_text.h"

namespace generator {

using namespace records;
using namespace common;

namespace {

// The data directories STATUS.DAT names, as LocateDataFile looks in them, for a line.
std::string DataDirectoriesText(const TagStatusRecord& status) {
  // Each directory is taken only up to a NUL, so nothing stored after it reaches the diagnostic
  // line.
  std::string text(platform::UpToNul(Get(status, TagStatus::DataDir1)));
  text += ", " + std::string(platform::UpToNul(Get(status, TagStatus::DataDir2)));
  // The third directory is listed only when its switch is nonzero.
  if (Get(status, TagStatus::DataDir3Enabled) != 0)
    text += ", " + std::string(platform::UpToNul(Get(status, TagStatus::DataDir3)));
  return text;
}

}  // namespace

ErrorOr<bool> ReadCallerData(TagStatusRecord& status, TagUserRecord& user,
                             std::string_view systemDir, int32_t recordNumber,
                             std::string* whyNot) {
  std::string ignored;
  // With no string from the caller, reasons go to a local one, so the code below can assign them
  // without testing the pointer.
  std::string& why = whyNot != nullptr ? *whyNot : ignored;
  std::string dir = WithTrailingBackslash(systemDir);

  std::string statusPath = JoinDirectory(dir, "STATUS.DAT");
  if (!FileExists(statusPath)) {
    why = statusPath + " " + platform::WhereDosPathLeads(statusPath);
    return false;
  }
  const platform::RecordFile statusFile = PETREL_TRY_AT(
      FaultAddress::kCallerStatusOpen, platform::OpenRecordFile(statusPath, TagStatus::Size));
  // This read must come before LocateDataFile, which takes its directories from the record filled
  // here.
  PETREL_TRY_AT(FaultAddress::kCallerStatusRead, platform::ReadRecord(statusFile, 0, status));

  // USER.LST lies in the data directories, not in the system directory as such; an
  // empty answer means the current directory.
  std::string userPath = JoinDirectory(LocateDataFile(status, "USER.LST"), "USER.LST");
  if (!FileExists(userPath)) {
    why = "USER.LST is in none of the data directories of " + statusPath + " (" +
          DataDirectoriesText(status) + "), and " + userPath + " " +
          platform::WhereDosPathLeads(userPath);
    return false;
  }
  const platform::RecordFile userFile = PETREL_TRY_AT(
      FaultAddress::kCallerUserListOpen, platform::OpenRecordFile(userPath, TagUser::Size));
  const uint64_t count =
      PETREL_TRY_AT(FaultAddress::kCallerUserListCount, platform::RecordCount(userFile));
  // The count does not fit its 16-bit signed number.
  if (count > 32767) {
    // This comes before the record number is looked at, so a list of 32768 records is a fault even
    // when record 0 is asked for.
    return RunTimeFault::Code(201, FaultAddress::kCallerUserListTooLong,
                              ProgramName() + ": " + userPath + " " +
                                  platform::WhereDosPathLeads(userPath) + " and holds " +
                                  std::to_string(count) +
                                  " records, more than the 32767 its record numbers reach");
  }
  // With 8 records, 7 is the last number accepted; an empty list refuses them all. Negative
  // numbers are caught before the cast to unsigned.
  if (recordNumber < 0 || recordNumber > 32767 || static_cast<uint64_t>(recordNumber) >= count) {
    why = "record " + std::to_string(recordNumber) + " is none of the " + std::to_string(count) +
          " records, counted from 0, of " + userPath + ", which " +
          platform::WhereDosPathLeads(userPath);
    return false;
  }
  // The user record is first touched here, after the checks, so a false answer leaves it as the
  // caller passed it.
  PETREL_TRY_AT(FaultAddress::kCallerUserRead,
                platform::ReadRecord(userFile, static_cast<uint64_t>(recordNumber), user));
  return true;
}

}  // namespace generator
