// MZSCAN.DAT: TAG's mail-scan selections, one record of 128 bytes per user: 1024 bits,
// bit n having the value 2^(n mod 8) in byte n div 8. The caller's record is number
// UserNumber (USER.LST offset 464). The generator only reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/byte_record.h"

namespace records {

namespace TagMailScan {
struct Format {
  static constexpr size_t Size = 128;
};
constexpr size_t Size = Format::Size;
constexpr size_t BitCount = 1024;
using F = Fields<Format>;
// clang-format off
//                                    offset  size
constexpr F::Raw    ScanBits          {0,    128};  // bits 0..1023
// clang-format on

static_assert(Tiles<Format>(ScanBits));
}  // namespace TagMailScan

using TagMailScanRecord = Record<TagMailScan::Format>;

// True when bit n (0..1023) is set; a number beyond the record is never set.
inline bool TestScanBit(const TagMailScanRecord& record, uint16_t n) {
  if (n >= TagMailScan::BitCount) return false;
  return (record[n / 8] >> (n % 8)) & 1u;
}

}  // namespace records
