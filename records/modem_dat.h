// MODEM.DAT: TAG's modem set-up, records of 4372 bytes; the converter reads only the
// record that STATUS.DAT's ModemRecordNumber names. The fields below are those read;
// the bytes between them (Unread...) are never looked at.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace TagModem {
struct Format {
  static constexpr size_t Size = 4372;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  room / size
constexpr F::Raw    Unread0           {0,    66};
constexpr F::Byte   Byte66            {66};         // -> board config 7
constexpr F::Raw    Unread67          {67,   3399};
constexpr F::String Text3466          {3466, 129};  // -> board config 13 and 1566
constexpr F::String Text3596          {3596, 255};  // -> board config 84
constexpr F::Raw    Unread3852        {3852, 264};
constexpr F::Long   LockedPortRate    {4116};       // the locked port rate; -> board config 5 (a word)
constexpr F::Raw    Unread4120        {4120, 252};  // to the end of the record
// clang-format on

static_assert(Tiles<Format>(Unread0, Byte66, Unread67, Text3466, Text3596, Unread3852,
                            LockedPortRate, Unread4120));
}  // namespace TagModem

using TagModemRecord = Record<TagModem::Format>;

}  // namespace records
