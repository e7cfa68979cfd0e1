#include "generator/exit_info_file.h"

#include <cmath>

#include "common/common_routines.h"
#include "platform/output_file.h"

uint16_t StoredConnectSpeed(int32_t speed) {
  if (speed > 65535) return 65535;
  if (speed < -32768) return static_cast<uint16_t>(-32768 & 0xFFFF);
  return static_cast<uint16_t>(static_cast<uint32_t>(speed) & 0xFFFF);
}

uint16_t RoundedWord(double value) {
  double rounded = std::round(value);  // halves away from zero
  if (!(rounded >= 0.0)) return 0;     // negative (NaN cannot come from a 6-byte real)
  if (rounded > 65535.0) return 65535;
  return static_cast<uint16_t>(rounded);
}

uint16_t SignedMinutes(uint16_t word) { return word > 32767 ? 32767 : word; }

void BuildBoardUserRecord(BoardUserRecord& record, const HostUserRecord& user, int32_t connectSpeed,
                          const CallTexts& texts) {
  record.fill(0);
  Set(record, BoardUser::Name, Get(user, HostUser::UserName));
  Set(record, BoardUser::City, texts.city);
  Set(record, BoardUser::Password, Get(user, HostUser::Password));
  Set(record, BoardUser::DataPhone, Get(user, HostUser::DataPhone));
  Set(record, BoardUser::HomePhone, Get(user, HostUser::HomePhone));
  Set(record, BoardUser::LastTimeOn, texts.lastOnTime);
  Set(record, BoardUser::LastDateOn, texts.lastOnDate);

  uint8_t attribute = BoardUser::kAlwaysSet;
  if (HasOption(user, 23)) attribute |= BoardUser::kOption23;
  if (HasOption(user, 16)) attribute |= BoardUser::kOption16;
  if (Get(user, HostUser::Gender) != 'M') attribute |= BoardUser::kNotMale;
  Set(record, BoardUser::Attribute, attribute);

  uint8_t level = Get(user, HostUser::SecurityLevel);
  AccessLevel access;
  ConvertAccess(access, level, GetFlagLetters(user));
  Set(record, BoardUser::Flags, access.Flags);

  Set(record, BoardUser::Credit, Get(user, HostUser::Credit));
  Set(record, BoardUser::Word126, 0);
  Set(record, BoardUser::Word128,
      static_cast<uint16_t>(Get(user, HostUser::Word466) + Get(user, HostUser::Word468) +
                            Get(user, HostUser::Word470)));
  Set(record, BoardUser::Word130, 0);
  Set(record, BoardUser::SecurityLevel, level);
  Set(record, BoardUser::Word134, Get(user, HostUser::Word472));
  Set(record, BoardUser::Word136, Get(user, HostUser::Word474));
  Set(record, BoardUser::Word138, Get(user, HostUser::Word476));
  Set(record, BoardUser::Word140, RoundedWord(DecodeReal6(Get(user, HostUser::Real452))));
  Set(record, BoardUser::Word142, 0);
  Set(record, BoardUser::Word144, 0);
  Set(record, BoardUser::MinutesToday, SignedMinutes(Get(user, HostUser::MinutesToday)));
  Set(record, BoardUser::ScreenLength,
      connectSpeed > 0 ? uint16_t{Get(user, HostUser::ScreenLength)} : uint16_t{14});
  Set(record, BoardUser::CombinedPointer, 1);
  Set(record, BoardUser::AliasPointer, 1);
  Set(record, BoardUser::Long154,
      static_cast<int32_t>(static_cast<uint32_t>(Get(user, HostUser::Word492)) << 16));
}

void BuildExitInfoRecord(ExitInfoRecord& record, const HostStatusRecord& status,
                         const HostUserRecord& user, const BoardUserRecord& boardUser,
                         int32_t connectSpeed, int16_t timeLimit, std::string_view loginDate,
                         std::string_view loginTime) {
  record.fill(0);
  Set(record, ExitInfo::ConnectSpeed, StoredConnectSpeed(connectSpeed));

  BoardSystemInfoRecord system{};
  Set(system, BoardSystemInfo::CallCount, int32_t{Get(status, HostStatus::CallCount)});
  Set(system, BoardSystemInfo::LastCaller, Get(status, HostStatus::LastCallerName));
  Set(record, ExitInfo::SystemInfo, system);

  // The time log's call counts per hour and per day stay zero.
  BoardTimeLogRecord timeLog{};
  Set(timeLog, BoardTimeLog::StartDate, Get(status, HostStatus::StartDate));
  Set(record, ExitInfo::TimeLog, timeLog);

  Set(record, ExitInfo::User, boardUser);
  Set(record, ExitInfo::EventRecord, ConstBytes{});
  Set(record, ExitInfo::Byte418, 0);
  Set(record, ExitInfo::Byte419, 0);
  Set(record, ExitInfo::LoginDate, loginDate);
  Set(record, ExitInfo::LoginTime, loginTime);
  Set(record, ExitInfo::TimeLimit, static_cast<uint16_t>(timeLimit));
  Set(record, ExitInfo::SecurityLevel, int32_t{Get(user, HostUser::SecurityLevel)});
  Set(record, ExitInfo::Credit, int32_t{Get(user, HostUser::Credit)});
  Set(record, ExitInfo::UserNumber, static_cast<uint16_t>(Get(user, HostUser::UserNumber) - 1));
  Set(record, ExitInfo::ReadThroughCount, 32);
  Set(record, ExitInfo::PageCount, 0);
  Set(record, ExitInfo::DownloadLimit, 3);
  Set(record, ExitInfo::WantsChat, 0);
  Set(record, ExitInfo::MenuStackDepth, 1);
  for (size_t k = 0; k < ExitInfo::MenuStack.count; ++k) Set(record, ExitInfo::MenuStack.At(k), "");
  Set(record, ExitInfo::CurrentMenu, "MESSAGE");
}

BoardUserRecord UserPart(const ExitInfoRecord& record) { return Get(record, ExitInfo::User); }

ErrorOr<void> WriteExitInfoFile(const ExitInfoRecord& record, std::string_view dir) {
  platform::OutputFile file;
  PETREL_TRY(platform::CreateOutputFile(file, JoinDirectory(dir, "EXITINFO.BBS"), ExitInfo::Size));
  platform::WriteNextRecord(file, record);
  PETREL_TRY(platform::CloseOutputFile(file));
  return {};
}
