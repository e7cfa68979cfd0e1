#include "generator/alias_combined_files.h"

#include <string>

#include "common/common_routines.h"
#include "common/screen.h"
#include "platform/dos_file.h"

void BuildAliasRecord(AliasRecord& record, const HostUserRecord& user) {
  record.fill(0);
  Set(record, AliasRec::Alias, Get(user, HostUser::Alias));
}

void BuildCombinedRecord(CombinedRecord& record, const MailScanRecord& scan) {
  record.fill(1);
  for (uint16_t k = 1; k <= Combined::ScanSwitches.size; ++k)
    record[Combined::ScanSwitches.offset + k - 1] = TestScanBit(scan, k - 1) ? 1 : 0;
  Set(record, Combined::LastArea, 1);
}

void ReadMailScanRecord(MailScanRecord& record, const HostStatusRecord& status,
                        uint16_t userNumber) {
  std::string path = JoinDirectory(LocateDataFile(status, "MZSCAN.DAT"), "MZSCAN.DAT");
  platform::RecordFile file;
  CheckIo(platform::OpenRecordFile(file, path, MailScan::Size));
  CheckIo(platform::ReadRecord(file, userNumber, record));
  platform::CloseRecordFile(file);
}

namespace {
void WriteTwice(std::span<const uint8_t> record, std::string_view dir, std::string_view name) {
  platform::OutputFile file;
  CheckIo(platform::CreateOutputFile(file, JoinDirectory(dir, name), record.size()));
  platform::WriteNextRecord(file, record);
  platform::WriteNextRecord(file, record);
  CheckIo(platform::CloseOutputFile(file));
}
}  // namespace

void WriteAliasFile(const AliasRecord& record, std::string_view dir) {
  WriteTwice(record, dir, "ALIAS.BBS");
}

void WriteCombinedFile(const CombinedRecord& record, std::string_view dir) {
  WriteTwice(record, dir, "Combined.BBS");
}
