/*
 * Turns the caller's user record and mail-scan record into the contents of two drop files. The
 * scan record has to be read before the combined record is built from it. Both file writers share
 * one helper that creates the file, adds the record twice and closes it.
 */
#include "generator/alias_combined_files.h"

#include <string>

#include "common/directory_text.h"
#include "common/file_search.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"

namespace generator {

using namespace records;
using namespace common;

void BuildAliasRecord(QbbsAliasRecord& record, const TagUserRecord& user) {
  record.fill(0);
  Set(record, QbbsAlias::Alias, Get(user, TagUser::Alias));
}

void BuildCombinedRecord(QbbsCombinedRecord& record, const TagMailScanRecord& scan) {
  record.fill(1);
  // Switch k takes scan bit k - 1 and lies k - 1 bytes into the field: k = 5 sets the byte at
  // offset + 4 from bit 4.
  for (uint16_t k = 1; k <= QbbsCombined::ScanSwitches.size; ++k)
    record[QbbsCombined::ScanSwitches.offset + k - 1] = TestScanBit(scan, k - 1) ? 1 : 0;
  // No scan bit feeds this field, so it is 1 for every caller.
  Set(record, QbbsCombined::LastArea, 1);
}

ErrorOr<void> ReadMailScanRecord(TagMailScanRecord& record, const TagStatusRecord& status,
                                 uint16_t userNumber) {
  std::string path = JoinDirectory(LocateDataFile(status, "MZSCAN.DAT"), "MZSCAN.DAT");
  const platform::RecordFile file =
      PETREL_TRY_AT(FaultAddress::kMailScanOpen, platform::OpenRecordFile(path, TagMailScan::Size));
  // The user number is the record index as it stands, with no adjustment.
  PETREL_TRY_AT(FaultAddress::kMailScanRead, platform::ReadRecord(file, userNumber, record));
  return {};
}

namespace {
ErrorOr<void> WriteTwice(std::span<const uint8_t> record, std::string_view dir,
                         std::string_view name) {
  platform::OutputFile file =
      PETREL_TRY_AT(FaultAddress::kDropFileCreate,
                    platform::CreateOutputFile(JoinDirectory(dir, name), record.size()));
  platform::WriteNextRecord(file, record);
  platform::WriteNextRecord(file, record);
  // The disk write happens at this close, so its result must be checked.
  PETREL_TRY_AT(FaultAddress::kDropFileClose, platform::CloseOutputFile(file));
  return {};
}
}  // namespace

ErrorOr<void> WriteAliasFile(const QbbsAliasRecord& record, std::string_view dir) {
  return WriteTwice(record, dir, "ALIAS.BBS");
}

ErrorOr<void> WriteCombinedFile(const QbbsCombinedRecord& record, std::string_view dir) {
  return WriteTwice(record, dir, "COMBINED.BBS");
}

}  // namespace generator
