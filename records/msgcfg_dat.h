// MSGCFG.DAT: the QuickBBS message areas, exactly 200 records of 148 bytes, record k
// for Hudson board k + 1. The converter writes it.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace QbbsMessageArea {
struct Format {
  static constexpr size_t Size = 148;
};
constexpr size_t Size = Format::Size;
constexpr size_t Count = 200;  // Hudson boards 1..200
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity
constexpr F::String AreaName          {0,    40};   // board name without colour codes
constexpr F::Byte   AreaKind          {41};         // from the board type
constexpr F::Bool   Bool42            {42};         // AreaKind is 2
constexpr F::Bool   Bool43            {43};         // 1
constexpr F::Byte   Byte44            {44};         // from board byte 228
constexpr F::Byte   Byte45            {45};         // board byte 285, or STATUS byte 372
constexpr F::String Text46            {46,   58};   // board text without colour codes
constexpr F::Bool   Bool105           {105};        // 0
constexpr F::Word   Word106           {106};        // board word 205
constexpr F::Word   Word108           {108};        // board word 207
constexpr F::Word   Word110           {110};        // board word 207
constexpr F::Access Access112         {112};        // first level and letter
constexpr F::Access Access118         {118};        // second level and letter
constexpr F::Access Access124         {124};        // USER.LST record 1
constexpr F::Access Access130         {130};        // USER.LST record 1
constexpr F::Raw    Reserved136       {136,  12};   // zero
// clang-format on

static_assert(Tiles<Format>(AreaName, AreaKind, Bool42, Bool43, Byte44, Byte45, Text46, Bool105,
                            Word106, Word108, Word110, Access112, Access118, Access124, Access130,
                            Reserved136));
}  // namespace QbbsMessageArea

using QbbsMessageAreaRecord = Record<QbbsMessageArea::Format>;

}  // namespace records
