// FILECFG.DAT: the QuickBBS file areas, records of 234 bytes: one per FBOARDS.DAT
// board in file order, then empty records up to 200 in all. The converter writes it.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace QbbsFileArea {
struct Format {
  static constexpr size_t Size = 234;
};
constexpr size_t Size = Format::Size;
constexpr size_t MinimumCount = 200;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity
constexpr F::String FileAreaName      {0,    66};   // board name without colour codes
constexpr F::String Dir67             {67,   66};   // board directory
constexpr F::String Dir134            {134,  66};   // board directory
constexpr F::Bool   Bool201           {201};        // 0 when board set 127 holds element 0
constexpr F::Bool   Bool202           {202};        // bit 0 of board byte 131
constexpr F::Bool   Bool203           {203};        // bit 0 of board byte 131
constexpr F::Access Access204         {204};        // board level and letter
constexpr F::Access Access210         {210};        // USER.LST record 0
constexpr F::Access Access216         {216};        // USER.LST record 1
constexpr F::Raw    Reserved222       {222,  12};   // zero
// clang-format on

static_assert(Tiles<Format>(FileAreaName, Dir67, Dir134, Bool201, Bool202, Bool203, Access204,
                            Access210, Access216, Reserved222));
}  // namespace QbbsFileArea

using QbbsFileAreaRecord = Record<QbbsFileArea::Format>;

}  // namespace records
