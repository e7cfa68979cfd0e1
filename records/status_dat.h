// STATUS.DAT: TAG's record of the board's state, one record of 6253 bytes read as
// record 0. Both programs only read it. The fields below are those read; the bytes
// between them (Unread...) are carried along unread. Text rooms reach up to the next
// field read; a stored length byte is honoured as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/byte_record.h"

namespace records {

namespace TagStatus {
struct Format {
  static constexpr size_t Size = 6253;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  room / size / count
constexpr F::String DataDir2          {0,    255};   // second candidate of the data-file search
constexpr F::Raw    Unread256         {256,  4};
constexpr F::String LastCallerName    {260,  93};    // the board's last caller
constexpr F::Byte   Byte354           {354};         // -> board config 1560 and 1561
constexpr F::Raw    Unread355         {355,  8};
constexpr F::String StartDate         {363,  8};     // the board's start date as text
constexpr F::Byte   AddressZone       {372};         // -> board config network zones (1333)
constexpr F::Word   AddressNet        {373};         // -> board config network nets (1355)
constexpr F::Word   AddressNode       {375};         // -> board config network nodes (1377)
constexpr F::Word   AddressPoint      {377};         // -> board config network points (1399)
constexpr F::Raw    Unread379         {379,  382};
constexpr F::Byte   ModemRecordNumber {761};         // record of MODEM.DAT the converter reads
constexpr F::String DataDir3          {762,  51};    // third candidate, when DataDir3Enabled
constexpr F::String DataDir1          {814,  43};    // first candidate of the data-file search
constexpr F::String BbsName           {858,  87};    // the board's name
constexpr F::String SwapDir           {946,  78};    // -> board config swap path (889)
constexpr F::String NodelistDir       {1025, 255};   // -> board config nodelist path (755)
constexpr F::Raw    Unread1281        {1281, 2304};
constexpr F::Word   CallCount         {3585};        // -> drop file system information, widened
constexpr F::Raw    Unread3587        {3587, 41};
constexpr F::Byte   Byte3628          {3628};        // -> board config 2 when DataDir3Enabled
constexpr F::Raw    Unread3629        {3629, 7};
constexpr F::Byte   DataDir3Enabled   {3636};        // non-zero enables DataDir3
constexpr F::Raw    Unread3637        {3637, 23};
constexpr F::Byte   Byte3660          {3660};        // -> board config 3, widened
constexpr F::Raw    Unread3661        {3661, 24};
constexpr F::WordArray LevelLimits    {3685, 256};   // one word per security level 0..255
constexpr F::Raw    Unread4197        {4197, 2056};  // to the end of the record
// clang-format on

static_assert(Tiles<Format>(DataDir2, Unread256, LastCallerName, Byte354, Unread355, StartDate,
                            AddressZone, AddressNet, AddressNode, AddressPoint, Unread379,
                            ModemRecordNumber, DataDir3, DataDir1, BbsName, SwapDir, NodelistDir,
                            Unread1281, CallCount, Unread3587, Byte3628, Unread3629,
                            DataDir3Enabled, Unread3637, Byte3660, Unread3661, LevelLimits,
                            Unread4197));
}  // namespace TagStatus

using TagStatusRecord = Record<TagStatus::Format>;

}  // namespace records
