// FBOARDS.DAT: TAG's file boards, records of 132 bytes, one per board. The converter
// reads every record in file order; the fields below are those read, the byte between
// them (Unread129) is never looked at.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace TagFileBoard {
struct Format {
  static constexpr size_t Size = 132;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  room
constexpr F::String BoardName         {0,    48};   // may hold colour codes
constexpr F::String BoardDir          {49,   77};
constexpr F::Byte   OptionSet         {127};        // set of 8; element 0 -> file area 201
constexpr F::Byte   SecurityLevel     {128};        // with AccessLetter: who may use the board
constexpr F::Byte   Unread129         {129};
constexpr F::Byte   AccessLetter      {130};        // a char
constexpr F::Byte   Byte131           {131};        // bit 0 -> file area 202 and 203
// clang-format on

static_assert(Tiles<Format>(BoardName, BoardDir, OptionSet, SecurityLevel, Unread129, AccessLetter,
                            Byte131));
}  // namespace TagFileBoard

using TagFileBoardRecord = Record<TagFileBoard::Format>;

}  // namespace records
