#include "converter/tag_files.h"

#include "common/common_routines.h"
#include "common/screen.h"

std::string TagFileDosPath(const ConverterRun& run, std::string_view fileName) {
  std::string inSystemDir = Cut255(run.SystemDir + std::string(fileName));
  if (FileExists(inSystemDir)) return inSystemDir;
  return Cut255(JoinDirectory(LocateDataFile(run.Status, fileName), fileName));
}

void ReadBoardUsers(ConverterRun& run) {
  CheckIo(platform::ReadRecord(run.UserFile, 1, run.Sysop));
  CheckIo(platform::ReadRecord(run.UserFile, 0, run.NewUserTemplate));
}

uint64_t CountRecords(platform::RecordFile& file) {
  uint64_t count = 0;
  CheckIo(platform::RecordCount(file, count));
  return count;
}
