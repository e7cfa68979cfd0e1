/*
 * Turns TAG's status and user records, with the settled connect speed and the texts of the visit,
 * into one fixed-size EXITINFO.BBS record and writes it to a directory. The user record is built
 * first, since the whole record embeds a finished copy of it. Small helpers bring numbers into the
 * range of their 16-bit fields before they are stored. The builders only fill memory and cannot
 * report a failure; the writer alone touches the disk and returns faults to its caller.
 */
#include "generator/exit_info_file.h"

#include <cmath>

#include "common/directory_text.h"
#include "platform/output_file.h"

namespace generator {

using namespace records;
using namespace common;

uint16_t StoredConnectSpeed(int32_t speed) {
  if (speed > 65535) return 65535;
  // The pattern 0x8000: -40000 is stored as 32768 and reads back as -32768 through a signed word.
  if (speed < -32768) return static_cast<uint16_t>(-32768 & 0xFFFF);
  // Going through uint32_t makes the wrap of a negative speed well defined: -1 becomes 65535.
  return static_cast<uint16_t>(static_cast<uint32_t>(speed) & 0xFFFF);
}

uint16_t RoundedWord(double value) {
  double rounded = std::round(value);  // halves away from zero
  // Both range tests come before the cast, because converting a double outside the word's range is
  // undefined. They test the rounded value, so 65535.5 becomes 65536 and is held to 65535.
  if (!(rounded >= 0.0)) return 0;     // negative (NaN cannot come from a 6-byte real)
  if (rounded > 65535.0) return 65535;
  return static_cast<uint16_t>(rounded);
}

uint16_t SignedMinutes(uint16_t word) { return word > 32767 ? 32767 : word; }

void BuildQbbsUserRecord(QbbsUserRecord& record, const TagUserRecord& user, int32_t connectSpeed,
                         const CallTexts& texts) {
  record.fill(0);
  Set(record, QbbsUser::Name, Get(user, TagUser::UserName));
  Set(record, QbbsUser::City, texts.city);
  Set(record, QbbsUser::Password, Get(user, TagUser::Password));
  Set(record, QbbsUser::DataPhone, Get(user, TagUser::DataPhone));
  Set(record, QbbsUser::HomePhone, Get(user, TagUser::HomePhone));
  Set(record, QbbsUser::LastTimeOn, texts.lastOnTime);
  Set(record, QbbsUser::LastDateOn, texts.lastOnDate);

  uint8_t attribute = QbbsUser::kAlwaysSet;
  if (HasOption(user, 23)) attribute |= QbbsUser::kOption23;
  if (HasOption(user, 16)) attribute |= QbbsUser::kOption16;
  // Any value other than a capital 'M', a blank or zero byte included, sets this bit.
  if (Get(user, TagUser::Gender) != 'M') attribute |= QbbsUser::kNotMale;
  Set(record, QbbsUser::Attribute, attribute);

  uint8_t level = Get(user, TagUser::SecurityLevel);
  QbbsAccess access;
  ConvertAccess(access, level, GetFlagLetters(user));
  Set(record, QbbsUser::Flags, access.Flags);

  Set(record, QbbsUser::Credit, Get(user, TagUser::Credit));
  Set(record, QbbsUser::Word126, 0);
  // The addition is done in int and its low 16 bits are kept, so a sum of 65536 is stored as 0.
  Set(record, QbbsUser::Word128,
      static_cast<uint16_t>(Get(user, TagUser::Word466) + Get(user, TagUser::Word468) +
                            Get(user, TagUser::Word470)));
  Set(record, QbbsUser::Word130, 0);
  Set(record, QbbsUser::SecurityLevel, level);
  Set(record, QbbsUser::Word134, Get(user, TagUser::Word472));
  Set(record, QbbsUser::Word136, Get(user, TagUser::Word474));
  Set(record, QbbsUser::Word138, Get(user, TagUser::Word476));
  Set(record, QbbsUser::Word140, RoundedWord(DecodeReal6(Get(user, TagUser::Real452))));
  Set(record, QbbsUser::Word142, 0);
  Set(record, QbbsUser::Word144, 0);
  Set(record, QbbsUser::MinutesToday, SignedMinutes(Get(user, TagUser::MinutesToday)));
  // A speed of zero or below gets 14 lines whatever the user's own setting is.
  Set(record, QbbsUser::ScreenLength,
      connectSpeed > 0 ? uint16_t{Get(user, TagUser::ScreenLength)} : uint16_t{14});
  Set(record, QbbsUser::CombinedPointer, 1);
  Set(record, QbbsUser::AliasPointer, 1);
  // The word fills the upper half of the long, so 1 is stored as 65536. The shift is done unsigned
  // because a word of 0x8000 or more reaches the sign bit.
  Set(record, QbbsUser::Long154,
      static_cast<int32_t>(static_cast<uint32_t>(Get(user, TagUser::Word492)) << 16));
}

void BuildExitInfoRecord(QbbsExitInfoRecord& record, const TagStatusRecord& status,
                         const TagUserRecord& user, const QbbsUserRecord& boardUser,
                         int32_t connectSpeed, int16_t timeLimit, std::string_view loginDate,
                         std::string_view loginTime) {
  record.fill(0);
  Set(record, QbbsExitInfo::ConnectSpeed, StoredConnectSpeed(connectSpeed));

  QbbsSystemInfoRecord system{};
  Set(system, QbbsSystemInfo::CallCount, int32_t{Get(status, TagStatus::CallCount)});
  Set(system, QbbsSystemInfo::LastCaller, Get(status, TagStatus::LastCallerName));
  Set(record, QbbsExitInfo::SystemInfo, system);

  // The time log's call counts per hour and per day stay zero.
  QbbsTimeLogRecord timeLog{};
  Set(timeLog, QbbsTimeLog::StartDate, Get(status, TagStatus::StartDate));
  Set(record, QbbsExitInfo::TimeLog, timeLog);

  Set(record, QbbsExitInfo::User, boardUser);
  Set(record, QbbsExitInfo::EventRecord, ConstBytes{});
  Set(record, QbbsExitInfo::Byte418, 0);
  Set(record, QbbsExitInfo::Byte419, 0);
  Set(record, QbbsExitInfo::LoginDate, loginDate);
  Set(record, QbbsExitInfo::LoginTime, loginTime);
  // A negative limit keeps its bit pattern: -5 is stored as 65531, and the driver casts it back to
  // int16_t for the summary.
  Set(record, QbbsExitInfo::TimeLimit, static_cast<uint16_t>(timeLimit));
  Set(record, QbbsExitInfo::SecurityLevel, int32_t{Get(user, TagUser::SecurityLevel)});
  Set(record, QbbsExitInfo::Credit, int32_t{Get(user, TagUser::Credit)});
  // Stored counting from zero: user 1 becomes 0.
  Set(record, QbbsExitInfo::UserNumber, static_cast<uint16_t>(Get(user, TagUser::UserNumber) - 1));
  Set(record, QbbsExitInfo::ReadThroughCount, 32);
  Set(record, QbbsExitInfo::PageCount, 0);
  Set(record, QbbsExitInfo::DownloadLimit, 3);
  Set(record, QbbsExitInfo::WantsChat, 0);
  Set(record, QbbsExitInfo::MenuStackDepth, 1);
  for (size_t k = 0; k < QbbsExitInfo::MenuStack.count; ++k)
    Set(record, QbbsExitInfo::MenuStack.At(k), "");
  Set(record, QbbsExitInfo::CurrentMenu, "MESSAGE");
}

QbbsUserRecord UserPart(const QbbsExitInfoRecord& record) {
  return Get(record, QbbsExitInfo::User);
}

ErrorOr<void> WriteExitInfoFile(const QbbsExitInfoRecord& record, std::string_view dir) {
  platform::OutputFile file = PETREL_TRY_AT(
      FaultAddress::kExitInfoCreate,
      platform::CreateOutputFile(JoinDirectory(dir, "EXITINFO.BBS"), QbbsExitInfo::Size));
  platform::WriteNextRecord(file, record);
  // The record reaches the disk only here, so a failed write shows in this result and not at the
  // call above.
  PETREL_TRY_AT(FaultAddress::kExitInfoClose, platform::CloseOutputFile(file));
  return {};
}

}  // namespace generator
