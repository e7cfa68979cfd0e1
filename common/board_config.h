// QUICKCFG.DAT: the QuickBBS 2.75 system configuration, one record of 2084 bytes.
// The converter writes it; the generator reads it and uses only MessageBasePath.
// Fields without a QuickBBS name are named after their offset; the comment gives the
// value the converter puts there.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/byte_record.h"

namespace BoardConfig {
constexpr size_t Size = 2084;
//                                         offset  capacity / count
constexpr WordField   Word0                {0};             // 3
constexpr ByteField   Byte2                {2};             // STATUS 3628 if DataDir3Enabled, else 1
constexpr WordField   Word3                {3};             // STATUS byte 3660
constexpr WordField   Word5                {5};             // MODEM long 4116, saturated to a word
constexpr WordField   Word7                {7};             // MODEM byte 66
constexpr WordField   Word9                {9};             // 30
constexpr WordField   Word11               {11};            // 0
constexpr StringField Text13               {13,   70};      // MODEM text 3466
constexpr StringField Text84               {84,   70};      // MODEM text 3596
constexpr StringArrayField ModemResponses  {155,  8, 40};   // "OK" .. "CONNECT 38400"
constexpr WordField   Word483              {483};           // 2001h
constexpr BytesField  Reserved485          {485,  69};      // zero
constexpr StringField MenuPath             {554,  66};      // StartDir + "MENUS\"
constexpr StringField TextFilePath         {621,  66};      // StartDir + "TXTFILES\"
constexpr StringField Dir688               {688,  66};      // last type-3 message board's directory
constexpr StringField Dir755               {755,  66};      // STATUS text 1025
constexpr StringField MessageBasePath      {822,  66};      // the Hudson message base directory
constexpr StringField Dir889               {889,  66};      // STATUS text 946
constexpr StringField StartPath            {956,  66};      // StartDir
constexpr StringField LoadingMessage       {1023, 70};      // "Loading " + BbsName + " Please Wait!"
constexpr StringField MenuPrompt           {1094, 70};      // "What Ya Wanna Do?"
constexpr StringField NoMailMessage        {1165, 70};      // "Sorry No Mail Waiting.. Expecting Some?"
constexpr StringField Text1236             {1236, 58};      // BbsName
constexpr StringField Text1295             {1295, 3};       // code 1, ">>"
constexpr LongField   Long1299             {1299};          // 0
constexpr LongField   Long1303             {1303};          // 0
constexpr LongField   Long1307             {1307};          // 0
constexpr LongField   Long1311             {1311};          // 0
constexpr WordField   Word1315             {1315};          // 3
constexpr WordField   Word1317             {1317};          // 1
constexpr LongField   Long1319             {1319};          // 0
constexpr LongField   Long1323             {1323};          // 0
constexpr WordField   Word1327             {1327};          // 300
constexpr WordField   Word1329             {1329};          // 300
constexpr WordField   Word1331             {1331};          // 300
constexpr WordArrayField Array1333         {1333, 11};      // each: STATUS byte 372
constexpr WordArrayField Array1355         {1355, 11};      // each: STATUS word 373
constexpr WordArrayField Array1377         {1377, 11};      // each: STATUS word 375
constexpr WordArrayField Array1399         {1399, 11};      // each: STATUS word 377
constexpr WordField   Word1421             {1421};          // 1
constexpr AccessField Access1423           {1423};          // 100, letters of USER.LST record 0
constexpr WordField   Word1429             {1429};          // SecurityLevel of USER.LST record 0
constexpr BytesField  Reserved1431         {1431, 4};       // zero
constexpr WordField   Word1435             {1435};          // 0
constexpr AccessField Access1437           {1437};          // USER.LST record 1 level and letters
constexpr StringField Text1443             {1443, 35};      // UserName of USER.LST record 1
constexpr StringField SystemName           {1479, 40};      // BbsName
constexpr BytesField  Reserved1520         {1520, 4};       // zero
constexpr BoolField   Bool1524             {1524};          // 1
constexpr BoolField   Bool1525             {1525};          // 1
constexpr BoolField   Bool1526             {1526};          // 1
constexpr BoolField   Bool1527             {1527};          // 1
constexpr BoolField   Bool1528             {1528};          // 0
constexpr BoolField   Bool1529             {1529};          // 1
constexpr BoolField   Bool1530             {1530};          // 0
constexpr BoolField   Bool1531             {1531};          // 0 with SHARE or DESQview, else 1
constexpr BoolField   Bool1532             {1532};          // 0
constexpr BoolField   Bool1533             {1533};          // 0
constexpr BytesField  Bools1534            {1534, 15};      // 15 booleans, each 1
constexpr WordField   Word1549             {1549};          // 3
constexpr WordField   Word1551             {1551};          // 20
constexpr WordField   Word1553             {1553};          // 14
constexpr WordField   Word1555             {1555};          // 0
constexpr WordField   Word1557             {1557};          // 3
constexpr ByteField   Byte1559             {1559};          // 1Fh
constexpr ByteField   Byte1560             {1560};          // STATUS byte 354
constexpr ByteField   Byte1561             {1561};          // STATUS byte 354
constexpr ByteField   Byte1562             {1562};          // 1Fh
constexpr WordField   Word1563             {1563};          // 1
constexpr ByteField   Byte1565             {1565};          // 1Eh
constexpr StringField Text1566             {1566, 35};      // MODEM text 3466
constexpr StringField DialPrefix           {1602, 15};      // "ATD"
constexpr StringField Text1618             {1618, 15};      // empty
constexpr ByteField   Byte1634             {1634};          // 1
constexpr WordField   Word1635             {1635};          // 10
constexpr WordField   Word1637             {1637};          // 100
constexpr BytesField  Chars1639            {1639, 32};      // 4 rows of 8 chars: "X-------", "--------" x 3
constexpr WordField   Word1671             {1671};          // 10
constexpr ByteField   Byte1673             {1673};          // 0
constexpr ByteField   Byte1674             {1674};          // 1
constexpr ByteField   Byte1675             {1675};          // 0
constexpr BytesField  Reserved1676         {1676, 408};     // zero, to the end of the record

// The table is contiguous: each field ends where the next begins.
static_assert(FieldEnd(Text13) == Text84.offset && FieldEnd(Text84) == ModemResponses.offset);
static_assert(FieldEnd(ModemResponses) == Word483.offset);
static_assert(FieldEnd(Reserved485) == MenuPath.offset);
static_assert(FieldEnd(StartPath) == LoadingMessage.offset);
static_assert(FieldEnd(Text1295) == Long1299.offset);
static_assert(FieldEnd(Word1331) == Array1333.offset && FieldEnd(Array1399) == Word1421.offset);
static_assert(FieldEnd(Text1443) == SystemName.offset && FieldEnd(SystemName) == Reserved1520.offset);
static_assert(FieldEnd(Reserved1520) == Bool1524.offset && FieldEnd(Bools1534) == Word1549.offset);
static_assert(FieldEnd(Byte1565) == Text1566.offset && FieldEnd(Text1618) == Byte1634.offset);
static_assert(FieldEnd(Chars1639) == Word1671.offset && FieldEnd(Byte1675) == Reserved1676.offset);
static_assert(FieldEnd(Reserved1676) == Size);
}  // namespace BoardConfig

using BoardConfigRecord = std::array<uint8_t, BoardConfig::Size>;

// Reads record 0 of `configDir` + "QUICKCFG.DAT"; a file shorter than one record or
// one that cannot be opened stops the program with its run-time error.
void ReadBoardConfig(BoardConfigRecord& record, std::string_view configDir);
