// MBOARDS.DAT: TAG's message boards, records of 505 bytes, one per board. The
// converter reads every record in file order; the fields below are those read, the
// bytes between them (Unread...) are never looked at.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace TagMessageBoard {
struct Format {
  static constexpr size_t Size = 505;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  room / size
constexpr F::String BoardName         {0,    64};   // may hold colour codes
constexpr F::Byte   BoardType         {65};         // 0..4; 3 gives board config 688
constexpr F::Byte   BaseKind          {66};         // 2: a Hudson message base
constexpr F::Byte   HudsonBoard       {67};         // 1..200
constexpr F::String BoardDir          {68,   64};   // the board's message base directory
constexpr F::String BoardText         {133,  65};   // may hold colour codes
constexpr F::Byte   FirstLetter       {199};        // access letter (a char)
constexpr F::Byte   SecondLetter      {200};
constexpr F::Byte   FirstLevel        {201};
constexpr F::Byte   SecondLevel       {202};
constexpr F::Raw    Unread203         {203,  2};
constexpr F::Word   Word205           {205};        // -> area record 106
constexpr F::Word   Word207           {207};        // -> area record 108 and 110
constexpr F::Raw    Unread209         {209,  19};
constexpr F::Byte   Byte228           {228};        // 0..2 -> area record 44
constexpr F::Raw    Unread229         {229,  56};
constexpr F::Byte   Byte285           {285};        // -> area record 45 when 1 or more
constexpr F::Raw    Unread286         {286,  219};  // to the end of the record
// clang-format on

static_assert(Tiles<Format>(BoardName, BoardType, BaseKind, HudsonBoard, BoardDir, BoardText,
                            FirstLetter, SecondLetter, FirstLevel, SecondLevel, Unread203, Word205,
                            Word207, Unread209, Byte228, Unread229, Byte285, Unread286));
}  // namespace TagMessageBoard

using TagMessageBoardRecord = Record<TagMessageBoard::Format>;

}  // namespace records
