// COMBINED.BBS: the caller's selection of message areas, written by the generator as
// two identical records (numbers 0 and 1; the user record in EXITINFO.BBS points at
// record 1).
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

// One record of COMBINED.BBS, 200 bytes: byte k - 1 is the switch of message area k,
// 1 for selected. Bytes 0..198 follow bits 0..198 of the caller's TagMailScanRecord;
// byte 199 (area 200) is always 1.
namespace QbbsCombined {
struct Format {
  static constexpr size_t Size = 200;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  size
constexpr F::Raw    ScanSwitches      {0,    199};  // areas 1..199
constexpr F::Byte   LastArea          {199};        // area 200: always 1
// clang-format on

static_assert(Tiles<Format>(ScanSwitches, LastArea));
}  // namespace QbbsCombined

using QbbsCombinedRecord = Record<QbbsCombined::Format>;

}  // namespace records
