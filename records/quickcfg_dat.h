// QUICKCFG.DAT: the QuickBBS 2.75 system configuration, one record of 2084 bytes.
// The converter writes it; the generator reads it and uses only MessageBasePath.
// Fields are named for what QuickBBS keeps in them where that is known; the others are
// named after their offset. The comment gives the value the converter puts there.
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

namespace QbbsConfig {
struct Format {
  static constexpr size_t Size = 2084;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                       offset capacity / count
constexpr F::Word   Word0                {0};           // 3
constexpr F::Byte   Byte2                {2};           // STATUS 3628 if DataDir3Enabled, else 1
constexpr F::Word   Word3                {3};           // STATUS byte 3660
constexpr F::Word   LockedPortRate       {5};           // MODEM.DAT LockedPortRate, saturated
constexpr F::Word   Word7                {7};           // MODEM byte 66
constexpr F::Word   Word9                {9};           // 30
constexpr F::Word   Word11               {11};          // 0
constexpr F::String Text13               {13,   70};    // MODEM text 3466
constexpr F::String Text84               {84,   70};    // MODEM text 3596
constexpr F::StringArray ModemResponses  {155,  8, 40}; // "OK" .. "CONNECT 38400"
constexpr F::String EditorCommand        {483,  70};    // " " (the word 2001h)
constexpr F::String MenuPath             {554,  66};    // StartDir + "MENUS\"
constexpr F::String TextFilePath         {621,  66};    // StartDir + "TXTFILES\"
constexpr F::String NetmailPath          {688,  66};    // last type-3 message board's directory
constexpr F::String NodelistPath         {755,  66};    // STATUS text 1025
constexpr F::String MessageBasePath      {822,  66};    // the Hudson message base directory
constexpr F::String SwapPath             {889,  66};    // STATUS text 946
constexpr F::String StartPath            {956,  66};    // StartDir (the overlay path)
constexpr F::String LoadingMessage       {1023, 70};    // "Loading " + BbsName + " Please Wait!"
constexpr F::String MenuPrompt           {1094, 70};    // "What Ya Wanna Do?"
constexpr F::String NoMailMessage        {1165, 70};    // "Sorry No Mail Waiting.. Expecting Some?"
constexpr F::String OriginLine           {1236, 58};    // BbsName
constexpr F::String Text1295             {1295, 3};     // code 1, ">>"
constexpr F::Long   Long1299             {1299};        // 0
constexpr F::Long   Long1303             {1303};        // 0
constexpr F::Long   Long1307             {1307};        // 0
constexpr F::Long   Long1311             {1311};        // 0
constexpr F::Word   Word1315             {1315};        // 3
constexpr F::Word   Word1317             {1317};        // 1
constexpr F::Long   Long1319             {1319};        // 0
constexpr F::Long   Long1323             {1323};        // 0
constexpr F::Word   Word1327             {1327};        // 300
constexpr F::Word   Word1329             {1329};        // 300
constexpr F::Word   Word1331             {1331};        // 300
constexpr F::WordArray NetworkZones      {1333, 11};    // each: STATUS byte 372
constexpr F::WordArray NetworkNets       {1355, 11};    // each: STATUS word 373
constexpr F::WordArray NetworkNodes      {1377, 11};    // each: STATUS word 375
constexpr F::WordArray NetworkPoints     {1399, 11};    // each: STATUS word 377
constexpr F::Word   NetmailBoard         {1421};        // 1
constexpr F::Access NewUserSecurity      {1423};        // 100, letters of USER.LST record 0
constexpr F::Word   MinimumSecurity      {1429};        // SecurityLevel of USER.LST record 0
constexpr F::Raw    Reserved1431         {1431, 4};     // zero
constexpr F::Word   Word1435             {1435};        // 0
constexpr F::Access SysopSecurity        {1437};        // USER.LST record 1 level and letters
constexpr F::String SysopName            {1443, 35};    // UserName of USER.LST record 1
constexpr F::String SystemName           {1479, 40};    // BbsName
constexpr F::Long   RegistrationKey      {1520};        // zero
constexpr F::Bool   Bool1524             {1524};        // 1
constexpr F::Bool   Bool1525             {1525};        // 1
constexpr F::Bool   Bool1526             {1526};        // 1
constexpr F::Bool   Bool1527             {1527};        // 1
constexpr F::Bool   Bool1528             {1528};        // 0
constexpr F::Bool   Bool1529             {1529};        // 1
constexpr F::Bool   Bool1530             {1530};        // 0
constexpr F::Bool   Bool1531             {1531};        // 0 with SHARE or DESQview, else 1
constexpr F::Bool   Bool1532             {1532};        // 0
constexpr F::Bool   Bool1533             {1533};        // 0
constexpr F::Raw    Bools1534            {1534, 15};    // 15 booleans, each 1
constexpr F::Word   Word1549             {1549};        // 3
constexpr F::Word   Word1551             {1551};        // 20
constexpr F::Word   Word1553             {1553};        // 14
constexpr F::Word   Word1555             {1555};        // 0
constexpr F::Word   Word1557             {1557};        // 3
constexpr F::Byte   Byte1559             {1559};        // 1Fh
constexpr F::Byte   Byte1560             {1560};        // STATUS byte 354
constexpr F::Byte   Byte1561             {1561};        // STATUS byte 354
constexpr F::Byte   Byte1562             {1562};        // 1Fh
constexpr F::Word   Word1563             {1563};        // 1
constexpr F::Byte   Byte1565             {1565};        // 1Eh
constexpr F::String Text1566             {1566, 35};    // MODEM text 3466
constexpr F::String DialPrefix           {1602, 15};    // "ATD"
constexpr F::String Text1618             {1618, 15};    // empty
constexpr F::Byte   Byte1634             {1634};        // 1
constexpr F::Word   Word1635             {1635};        // 10
constexpr F::Word   Word1637             {1637};        // 100
constexpr F::Raw    Chars1639            {1639, 32};    // 4 rows of 8: "X-------", "--------" x 3
constexpr F::Word   Word1671             {1671};        // 10
constexpr F::Byte   Byte1673             {1673};        // 0
constexpr F::Byte   Byte1674             {1674};        // 1
constexpr F::Byte   Byte1675             {1675};        // 0
constexpr F::Raw    Reserved1676         {1676, 408};   // zero, to the end of the record
// clang-format on

static_assert(Tiles<Format>(
    Word0, Byte2, Word3, LockedPortRate, Word7, Word9, Word11, Text13, Text84, ModemResponses,
    EditorCommand, MenuPath, TextFilePath, NetmailPath, NodelistPath, MessageBasePath, SwapPath,
    StartPath, LoadingMessage, MenuPrompt, NoMailMessage, OriginLine, Text1295, Long1299, Long1303,
    Long1307, Long1311, Word1315, Word1317, Long1319, Long1323, Word1327, Word1329, Word1331,
    NetworkZones, NetworkNets, NetworkNodes, NetworkPoints, NetmailBoard, NewUserSecurity,
    MinimumSecurity, Reserved1431, Word1435, SysopSecurity, SysopName, SystemName, RegistrationKey,
    Bool1524, Bool1525, Bool1526, Bool1527, Bool1528, Bool1529, Bool1530, Bool1531, Bool1532,
    Bool1533, Bools1534, Word1549, Word1551, Word1553, Word1555, Word1557, Byte1559, Byte1560,
    Byte1561, Byte1562, Word1563, Byte1565, Text1566, DialPrefix, Text1618, Byte1634, Word1635,
    Word1637, Chars1639, Word1671, Byte1673, Byte1674, Byte1675, Reserved1676));
}  // namespace QbbsConfig

using QbbsConfigRecord = Record<QbbsConfig::Format>;

}  // namespace records
