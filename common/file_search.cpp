/*
 * Looks names up through find-first and, for a data file, tries the status record's directories in
 * a fixed order.
 */
#include "common/file_search.h"

#include "common/counted_text.h"
#include "common/directory_text.h"
#include "platform/dos_text.h"
#include "platform/find_first.h"

namespace common {

using namespace records;

bool FileExists(std::string_view name) { return platform::FindFirst(name); }

std::string LocateDataFile(const TagStatusRecord& status, std::string_view fileName) {
  std::string result;
  std::string dir1(platform::UpToNul(Get(status, TagStatus::DataDir1)));
  std::string dir2(platform::UpToNul(Get(status, TagStatus::DataDir2)));
  // A later hit overwrites an earlier one: a file in both the first and third directories gives
  // the third, if enabled. The 255-character cut shapes only the path tested, not the directory
  // returned.
  if (FileExists(Cut255(JoinDirectory(dir1, fileName)))) result = dir1;
  if (FileExists(Cut255(JoinDirectory(dir2, fileName)))) result = dir2;
  if (Get(status, TagStatus::DataDir3Enabled) != 0) {
    std::string dir3(platform::UpToNul(Get(status, TagStatus::DataDir3)));
    if (FileExists(Cut255(JoinDirectory(dir3, fileName)))) result = dir3;
  }
  return result;
}

}  // namespace common
