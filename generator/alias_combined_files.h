// ALIAS.BBS and COMBINED.BBS: the caller's alias and the caller's selection of message
// areas, each written as two identical records (numbers 0 and 1; the user record in
// EXITINFO.BBS points at record 1). The selection comes from TAG's MZSCAN.DAT, one
// record of bits per user, which is only read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/byte_record.h"
#include "common/host_records.h"

// One record of ALIAS.BBS, 36 bytes.
namespace AliasRec {
constexpr size_t Size = 36;
//                                   offset  capacity
constexpr StringField Alias           {0,    35};   // USER.LST Alias, first 35 characters
static_assert(FieldEnd(Alias) == Size);
}  // namespace AliasRec

using AliasRecord = std::array<uint8_t, AliasRec::Size>;

// One record of COMBINED.BBS, 200 bytes: byte k - 1 is the switch of message area k,
// 1 for selected. Bytes 0..198 follow bits 0..198 of the caller's MailScanRecord;
// byte 199 (area 200) is always 1.
namespace Combined {
constexpr size_t Size = 200;
//                                   offset  size
constexpr BytesField  ScanSwitches    {0,    199};  // areas 1..199
constexpr ByteField   LastArea        {199};        // area 200: always 1
static_assert(FieldEnd(ScanSwitches) == LastArea.offset && FieldEnd(LastArea) == Size);
}  // namespace Combined

using CombinedRecord = std::array<uint8_t, Combined::Size>;

// One record of MZSCAN.DAT, 128 bytes: 1024 bits, bit n having the value 2^(n mod 8)
// in byte n div 8. The caller's record is number UserNumber (USER.LST offset 464).
namespace MailScan {
constexpr size_t Size = 128;
constexpr size_t BitCount = 1024;
}  // namespace MailScan

using MailScanRecord = std::array<uint8_t, MailScan::Size>;

// True when bit n (0..1023) is set; a number beyond the record is never set.
bool TestScanBit(const MailScanRecord& record, uint16_t n);

// The caller's alias, cut to 35 characters.
void BuildAliasRecord(AliasRecord& record, const HostUserRecord& user);
// All 200 switches 1, then areas 1..199 from bits 0..198 of the scan record.
void BuildCombinedRecord(CombinedRecord& record, const MailScanRecord& scan);

// Reads record `userNumber` of MZSCAN.DAT in the data directory that LocateDataFile
// names. A file that cannot be opened, or ends before the record, takes the run-time
// error stop.
void ReadMailScanRecord(MailScanRecord& record, const HostStatusRecord& status,
                        uint16_t userNumber);

// Create (or empty) dir + "ALIAS.BBS" / dir + "Combined.BBS" and write the record
// twice; each file is built in memory and written in one write at close. An existing
// file of another case ("combined.bbs") keeps its spelling; a new one is spelt as
// given here.
void WriteAliasFile(const AliasRecord& record, std::string_view dir);
void WriteCombinedFile(const CombinedRecord& record, std::string_view dir);
