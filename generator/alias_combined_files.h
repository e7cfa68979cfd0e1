// The builders of ALIAS.BBS and COMBINED.BBS (the tables are records/alias_bbs.h and
// records/combined_bbs.h): the caller's alias and the caller's selection of message
// areas, each written as two identical records. The selection comes from TAG's
// MZSCAN.DAT (records/mzscan_dat.h), which is only read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/error_or.h"
#include "records/alias_bbs.h"
#include "records/combined_bbs.h"
#include "records/mzscan_dat.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace generator {

// The caller's alias, cut to 35 characters.
void BuildAliasRecord(records::QbbsAliasRecord& record, const records::TagUserRecord& user);
// All 200 switches 1, then areas 1..199 from bits 0..198 of the scan record.
void BuildCombinedRecord(records::QbbsCombinedRecord& record,
                         const records::TagMailScanRecord& scan);

// Reads record `userNumber` of MZSCAN.DAT in the data directory that LocateDataFile
// names. A file that cannot be opened, or ends before the record, fails with its DOS
// number.
common::ErrorOr<void> ReadMailScanRecord(records::TagMailScanRecord& record,
                                         const records::TagStatusRecord& status,
                                         uint16_t userNumber);

// Create (or empty) ALIAS.BBS / COMBINED.BBS in `dir` and write the record
// twice; each file is built in memory and written in one write at close. An existing
// file of another case ("combined.bbs") keeps its spelling; a new one is spelt as
// given here.
common::ErrorOr<void> WriteAliasFile(const records::QbbsAliasRecord& record, std::string_view dir);
common::ErrorOr<void> WriteCombinedFile(const records::QbbsCombinedRecord& record,
                                        std::string_view dir);

}  // namespace generator
