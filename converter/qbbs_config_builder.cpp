#include "converter/qbbs_config_builder.h"

#include <string>

#include "common/counted_text.h"
#include "common/directory_text.h"
#include "common/screen.h"
#include "converter/tag_files.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"
#include "records/mboards_dat.h"
#include "records/modem_dat.h"

namespace converter {

using namespace records;
using namespace common;

namespace {

// The long at MODEM.DAT offset 4116 goes into a word. Boards today lock their ports
// at 115200 and more, which the word cannot hold: such a rate is stored as 65535, the
// highest the door can be told, rather than refused or wrapped; a negative value
// (never a rate) is stored as 0.
uint16_t RateWord(int32_t rate) {
  if (rate < 0) return 0;
  if (rate > 65535) return 65535;
  return static_cast<uint16_t>(rate);
}

void FillWordArray(QbbsConfigRecord& record, QbbsConfig::F::WordArray array, uint16_t value) {
  for (size_t i = 0; i < array.count; ++i) Set(record, array.At(i), value);
}

}  // namespace

ErrorOr<void> FillQbbsConfig(QbbsConfigRecord& record, ConverterRun& run) {
  namespace B = QbbsConfig;
  const TagStatusRecord& status = run.status;
  record.fill(0);

  // The board scan: the directory of the last board of type 3.
  std::string typeThreeDir;
  uint64_t boards = PETREL_TRY(CountRecords(run.messageBoardFile));
  TagMessageBoardRecord board;
  for (uint64_t i = 0; i < boards; ++i) {
    PETREL_TRY_AT(FaultAddress::kConfigMessageBoardRead,
                  platform::ReadRecord(run.messageBoardFile, i, board));
    if (Get(board, TagMessageBoard::BoardType) == 3) {
      typeThreeDir = Cut255(Get(board, TagMessageBoard::BoardDir));
    }
  }

  Set(record, B::NetmailBoard, 1);

  PETREL_TRY(ReadSysopAndNewUser(run));
  Set(record, B::SysopName, Get(run.sysop, TagUser::UserName));

  std::string bbsName = Get(status, TagStatus::BbsName);
  Set(record, B::SystemName, bbsName);

  FillWordArray(record, B::NetworkZones, Get(status, TagStatus::AddressZone));
  FillWordArray(record, B::NetworkNets, Get(status, TagStatus::AddressNet));
  FillWordArray(record, B::NetworkNodes, Get(status, TagStatus::AddressNode));
  FillWordArray(record, B::NetworkPoints, Get(status, TagStatus::AddressPoint));

  Set(record, B::Word3, Get(status, TagStatus::Byte3660));

  TagModemRecord modem;
  PETREL_TRY_AT(
      FaultAddress::kConfigModemRead,
      platform::ReadRecord(run.modemFile, Get(status, TagStatus::ModemRecordNumber), modem));
  Set(record, B::LockedPortRate, RateWord(Get(modem, TagModem::LockedPortRate)));
  Set(record, B::Word7, Get(modem, TagModem::Byte66));
  Set(record, B::Word9, 30);
  Set(record, B::Word11, 0);
  Set(record, B::Text13, Get(modem, TagModem::Text3466));
  Set(record, B::Text84, Get(modem, TagModem::Text3596));

  static constexpr const char* kResponses[8] = {
      "OK",           "BUSY",         "CONNECT 300",   "CONNECT 1200",
      "CONNECT 2400", "CONNECT 9600", "CONNECT 19200", "CONNECT 38400"};
  for (size_t k = 0; k < 8; ++k) Set(record, B::ModemResponses.At(k), kResponses[k]);
  Set(record, B::EditorCommand, " ");  // the word 2001h: length 1, a blank

  Set(record, B::MenuPath, Cut255(JoinDirectory(run.startDir, "MENUS\\")));
  Set(record, B::TextFilePath, Cut255(JoinDirectory(run.startDir, "TXTFILES\\")));
  Set(record, B::NetmailPath, typeThreeDir);
  Set(record, B::NodelistPath, Get(status, TagStatus::NodelistDir));
  Set(record, B::MessageBasePath, run.messageBaseDir);
  Set(record, B::SwapPath, Get(status, TagStatus::SwapDir));
  Set(record, B::StartPath, run.startDir);

  Set(record, B::Byte2,
      Get(status, TagStatus::DataDir3Enabled) != 0 ? Get(status, TagStatus::Byte3628) : 1);

  // USER.LST record 0: its own level as the minimum, but level 100 with its letters
  // for new users.
  const TagUserRecord& newUser = run.newUserTemplate;
  Set(record, B::MinimumSecurity, Get(newUser, TagUser::SecurityLevel));
  QbbsAccess access;
  ConvertAccess(access, 100, GetFlagLetters(newUser));
  Set(record, B::NewUserSecurity, access);
  Set(record, B::Word1435, 0);

  ConvertAccess(access, Get(run.sysop, TagUser::SecurityLevel), GetFlagLetters(run.sysop));
  Set(record, B::SysopSecurity, access);

  Set(record, B::Bool1524, true);
  Set(record, B::Bool1525, true);
  Set(record, B::Bool1526, true);
  Set(record, B::Bool1527, true);
  Set(record, B::Bool1528, false);
  Set(record, B::Bool1529, true);
  Set(record, B::Bool1530, false);
  // 0 only under SHARE or DESQview, and neither is ever loaded beneath a program run
  // on Linux or Windows: always 1.
  Set(record, B::Bool1531, true);
  Set(record, B::Bool1532, false);
  Set(record, B::Bool1533, false);
  Fill(record, B::Bools1534, 1);

  Set(record, B::Word1549, 3);
  Set(record, B::Word1551, 20);
  Set(record, B::Word1553, 14);
  Set(record, B::Word1555, 0);
  Set(record, B::Word1557, 3);
  Set(record, B::Byte1559, 0x1F);
  Set(record, B::Byte1560, Get(status, TagStatus::Byte354));
  Set(record, B::Byte1561, Get(status, TagStatus::Byte354));
  Set(record, B::Byte1562, 0x1F);
  Set(record, B::Word1563, 1);
  Set(record, B::Byte1565, 0x1E);

  Set(record, B::Text1566, Get(modem, TagModem::Text3466));
  Set(record, B::DialPrefix, "ATD");
  Set(record, B::Text1618, "");
  Set(record, B::Byte1634, 1);
  Set(record, B::Word1635, 10);
  Set(record, B::Word1637, 100);
  Fill(record, B::Chars1639, '-');
  record[B::Chars1639.offset] = 'X';
  Set(record, B::Word1671, 10);
  Set(record, B::Byte1673, 0);
  Set(record, B::Byte1674, 1);
  Set(record, B::Byte1675, 0);

  Set(record, B::Word0, 3);

  Set(record, B::LoadingMessage, Cut255("Loading " + bbsName + " Please Wait!"));
  Set(record, B::MenuPrompt, "What Ya Wanna Do?");
  Set(record, B::NoMailMessage, "Sorry No Mail Waiting.. Expecting Some?");
  Set(record, B::OriginLine, bbsName);
  Set(record, B::Text1295, "\x01>>");

  Set(record, B::Long1299, 0);
  Set(record, B::Long1303, 0);
  Set(record, B::Long1307, 0);
  Set(record, B::Long1311, 0);
  Set(record, B::Word1315, 3);
  Set(record, B::Word1317, 1);
  Set(record, B::Long1319, 0);
  Set(record, B::Long1323, 0);
  Set(record, B::Word1327, 300);
  Set(record, B::Word1329, 300);
  Set(record, B::Word1331, 300);
  // The registration key (1520 to 1523) stays zero: nothing here reads it, and zero
  // is what a door finds in an unused QuickBBS field.
  return {};
}

ErrorOr<void> BuildQbbsConfig(ConverterRun& run) {
  ScreenWriteLine();
  ScreenWriteLine("Building QUICKCFG.DAT.......");
  QbbsConfigRecord record;
  PETREL_TRY(FillQbbsConfig(record, run));
  platform::OutputFile file =
      PETREL_TRY_AT(FaultAddress::kQbbsConfigCreate,
                    platform::CreateOutputFile("QUICKCFG.DAT", QbbsConfig::Size));
  platform::WriteRecordAt(file, 0, record);
  PETREL_TRY_AT(FaultAddress::kQbbsConfigClose, platform::CloseOutputFile(file));
  return {};
}

}  // namespace converter
